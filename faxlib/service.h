// The simulated fax service behind the stand-in's entry points: one session
// at a time, jobs delivered on a worker thread of its own, state kept in the
// state directory.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interface/lumio_api.h"
#include "faxlib/conf.h"
#include "faxlib/file_server.h"
#include "faxlib/state.h"

namespace lumio {

// Result codes of the service, from the module's error table.
enum Code : int {
    kOk = 0,
    kBindOpen = 1,
    kDataLength = 3,
    kAttachment = 4,
    kDataCheck = 5,
    kNoCreditCode = 7,
    kSuspended = 9,
    kOtherError = 16,
    kWrongSession = 17,
    kNoData = 18,
    kNoFile = 20,
    kNotConnected = 21,
    kResources = 22,
    kUnknownUser = 25,
    kFormat = 33,
    kDate = 35,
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

private:
    struct Event;
    Service() = default;
    ~Service();

    int CheckSession(const char* userId, const char* sessionId) const;
    int LoadState(const std::string& dir, JobsFile& jobs, MailboxFile& mail, SettingsFile& settings);
    bool SetAside(const std::string& dir, const char* name, const std::string& why);
    static void Journal(const std::string& dir, const std::string& line);
    std::string StatePath(const char* name) const;
    bool SaveJobs();
    bool SaveMailbox();
    bool SaveSettings();
    AccountState& Balance();
    // Seconds a transmission of that many pages takes.
    int Duration(int pages) const;
    tag_FAX_SUBMIT_RESULT Accept(Job job, const std::string& ext, const std::string& documentBytes,
                                 const std::vector<SubJob>& subs);

    void Run();
    bool DeliverDue(int64_t now, std::vector<Event>& events);
    void Deliver(Job& job, SubJob& sub, int64_t now, std::vector<Event>& events, bool& mailChanged);
    struct Received {
        std::string sender;
        int pages;
        std::string ext;
        int jobId;
        int subJobId;
    };
    std::string MailFileName(const std::string& ext) const;
    // Files the fax in the mailbox: its image is written from `write`, or is in place already.
    void Receive(const Received& r, const std::string* write, bool inPlace, int64_t start, int duration,
                 std::vector<Event>& events);
    bool ScanInbox(int64_t now, std::vector<Event>& events);
    int64_t NextWake() const;
    void Fire(const std::vector<Event>& events, FaxSendDetailCallbackFn send, FaxRecvDetailCallbackFn recv,
              bool twice);
    // Starts, moves or stops the file server as lumio.conf says; called without m_mutex.
    int ServeFiles(const std::string& address, const std::string& dir);
    // The file server's one way into the books: the document a download address names.
    bool FindDocument(const DownloadKey& key, StoredDocument& out);

    // Held through a bind; the file server is changed under it, never under
    // m_mutex, which the server's requests take.
    std::mutex m_bindMutex;
    std::unique_ptr<FileServer> m_files;
    std::string m_filesAt;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_worker;
    std::thread::id m_workerId;
    bool m_workerDone = false;  // Run has returned: the session it served has ended
    bool m_stop = false;
    bool m_inCallback = false;

    bool m_bound = false;
    std::string m_userId;
    std::string m_sessionId;
    FaxSendDetailCallbackFn m_send = nullptr;
    FaxRecvDetailCallbackFn m_recv = nullptr;

    lumio::Config m_conf;
    std::string m_dir;
    JobsFile m_jobs;
    MailboxFile m_mail;
    SettingsFile m_settings;
    int64_t m_nextInboxScan = 0;
};

}  // namespace lumio
