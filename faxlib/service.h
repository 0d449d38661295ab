// The simulated fax service behind the stand-in's entry points: one session
// at a time per process, jobs delivered on a worker thread that lives while a
// session is bound, state kept in the state directory's store, which several
// processes may share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The module's header names the codes; the stand-in needs nothing of
// <windows.h> from it.
#ifndef RAVOFAX_NO_WINDOWS_H
#define RAVOFAX_NO_WINDOWS_H
#endif
#include "RavoFax.h"
#include "interface/lumio_api.h"
#include "faxlib/conf.h"
#include "faxlib/os.h"
#include "faxlib/file_server.h"
#include "faxlib/state.h"

namespace lumio {

// Result codes of the service, from the module's error table.
enum Code : int {
    kOk = 0,
    kBindOpen = RAVOFAX_ERR_SERVER_LINK,
    kDataLength = RAVOFAX_ERR_DATA_LENGTH,
    kAttachment = RAVOFAX_ERR_ATTACHMENT,
    kDataCheck = RAVOFAX_ERR_DATA_CHECK,
    kNoCreditCode = RAVOFAX_ERR_BALANCE,
    kSuspended = RAVOFAX_ERR_SUSPENDED,
    kOtherError = RAVOFAX_ERR_OTHER,
    kWrongSession = RAVOFAX_ERR_PASSWORD,
    kNoData = RAVOFAX_ERR_NO_DATA,
    kNoFile = RAVOFAX_ERR_FILE_NOT_EXIST,
    kNotConnected = RAVOFAX_ERR_NOT_CONNECTED,
    kResources = RAVOFAX_ERR_RESOURCES,
    kUnknownUser = RAVOFAX_ERR_AUTH,
    kFormat = RAVOFAX_ERR_CUSTOMER_FORMAT,
    kDate = RAVOFAX_ERR_DATE,
};

struct SubmitRequest {
    int msgId = 0;
    int jobType = 0;
    const char* userId = nullptr;
    const char* sessionId = nullptr;
    const char* subject = nullptr;
    int kind = 1;
    const char* time = nullptr;
    int destCount = 0;
    const char* destinations = nullptr;
    const char* filePath = nullptr;
    int feeType = 0;
};

class Service {
public:
    // The one service of the process, made on first use.
    static Service& Get();
    // Stops the worker and frees the service (the library is being unloaded or the process ends).
    static void Shutdown();

    int Bind(const char* userId, const char* sessionId, FaxSendDetailCallbackFn send, FaxRecvDetailCallbackFn recv);
    int Unbind(const char* userId);
    tag_FAX_SUBMIT_RESULT Submit(const SubmitRequest& req);
    tag_FAX_SUBMIT_RESULT Resubmit(const char* userId, int jobId, int subJobId);
    int Cancel(int jobId, int subJobId);
    tag_FAX_LIST_RESULT JobList(const char* start, const char* end, int pageLines, int pageIndex);
    tag_FAX_LIST_RESULT MbnNew(const char* start, const char* end, int pageLines, int pageIndex);
    tag_FAX_LIST_RESULT MbnList(int start, int end, int pageLines, int pageIndex);
    // subJobId 0 asks about the whole job.
    tag_FAX_JOBINFO_RESULT JobInfo(const char* userId, int jobId, int subJobId);
    int MbnInfo(int msgId);
    int Config(int useMail, const char* mail, int useSms, const char* sms, int useMobile, const char* mobile);

    // The stored document or received fax that a download address names by
    // its DOWN_FILE, while a session is bound.
    bool FindDownload(const std::string& downFile, StoredFile& out);

private:
    Service() = default;
    ~Service();

    int CheckSession(const char* userId, const char* sessionId) const;
    // The state directory of the conf: its own, or the per-user one where the
    // stand-in's folder cannot be written. `note` says so once.
    bool ResolveStateDir(const lumio::Config& conf, std::string& dir, std::string& note) const;
    // Writes a failure of the store to lumio.log; answers 22.
    int StoreFailed(const char* what);
    // Seconds a transmission of that many pages takes.
    int Duration(int pages) const;
    using DestinationsFn = std::function<int(Store&, Job&, int64_t due, std::string& path)>;
    tag_FAX_SUBMIT_RESULT Accept(Job job, int64_t destinations, const std::string& documentBytes,
                                 const DestinationsFn& store, int64_t due);

    // One page of the mailbox, all of it or only the unopened, with the lock held.
    tag_FAX_LIST_RESULT MailList(bool onlyNew, const std::string& from, const std::string& to, int pageLines,
                                 int pageIndex);

    void StartWorker();
    void EndSession(std::unique_lock<std::mutex>& lock);
    void Run();
    void Round(std::unique_lock<std::mutex>& lock);
    void Trouble(const char* what, int64_t now);
    bool DeliverDue(int64_t now);
    bool Deliver(DueSubJob& due, int64_t now, Store::Transaction& tx);
    void ScanInbox(std::unique_lock<std::mutex>& lock, uint64_t session);
    void Refuse(const std::string& inbox, const std::string& name, const char* why);
    void Fire(const std::vector<StoredEvent>& events, FaxSendDetailCallbackFn send, FaxRecvDetailCallbackFn recv,
              bool twice);
    // Starts, moves or stops the file server as lumio.conf says; called without m_mutex.
    int ServeFiles(const std::string& address, const std::string& dir);

    // Held through a bind; the file server is changed under it, never under
    // m_mutex, which the server's requests take.
    std::mutex m_bindMutex;
    std::unique_ptr<FileServer> m_files;
    std::string m_filesAt;
    std::string m_filesDir;  // the state directory it serves from; under m_mutex

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_workerGone;
    std::thread m_worker;
    std::thread::id m_workerId;
    bool m_workerRunning = false;
    bool m_stop = false;

    bool m_bound = false;
    uint64_t m_session = 0;  // changes with every bind and unbind
    std::string m_userId;
    std::string m_sessionId;
    FaxSendDetailCallbackFn m_send = nullptr;
    FaxRecvDetailCallbackFn m_recv = nullptr;

    lumio::Config m_conf;
    std::unique_ptr<Store> m_store;
    int64_t m_account = 0;
    int64_t m_reported = 0;  // the last event reported to this process's session
    int64_t m_nextInboxScan = 0;
    int64_t m_deliverAfter = 0;       // after a failure of the store, it is given time
    bool m_troubled = false;          // the worker's last use of the store failed
    // Inbox names left where they are (refused but not movable, or received
    // but not removable), with the identity of what they held.
    std::map<std::string, std::string> m_refused;
    // Inbox names with the identity their file had at the last look: a file
    // is taken once two looks in a row find it the same.
    std::map<std::string, std::string> m_looked;
};

}  // namespace lumio
