#include "faxlib/service.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>

#include "faxlib/os.h"
#include "faxlib/outcomes.h"
#include "faxlib/pages.h"
#include "faxlib/texts.h"

namespace lumio {

namespace {

constexpr const char* kInboxDir = "inbox";
constexpr const char* kRejectedDir = "rejected";
constexpr const char* kMailboxDir = "mailbox";
constexpr const char* kDocumentsDir = "documents";
// Deliveries and events go in batches of this many, so a broadcast of any
// size costs the worker the same memory and each transaction stays short.
constexpr int kBatch = 256;

std::mutex g_serviceMutex;
Service* g_service = nullptr;

std::string Str(const char* s) { return s ? s : ""; }

using os::Join;

// The extension of a file name when it is a short run of letters and digits;
// anything else becomes "dat", so no outside text shapes a stored name.
std::string SafeExtension(const std::string& path) {
    size_t base = path.find_last_of(os::kSep == '\\' ? "\\/:" : "/");
    std::string name = base == std::string::npos ? path : path.substr(base + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size() || name.size() - dot - 1 > 8) return "dat";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "dat";
    }
    return ext;
}

// The sender of a file dropped into the inbox: the name up to its first
// underscore or dot, as a dialable number; "unknown" otherwise.
std::string SenderFromName(const std::string& name) {
    std::string digits = DialDigits(name.substr(0, name.find_first_of("_.")));
    return digits.empty() || digits.size() > 19 ? "unknown" : digits;
}

// A name from the inbox as lumio.log shows it: one line, whatever the name holds.
std::string Printable(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

template <class T>
T Failed(int code) {
    T r{};
    r.nResultCode = code;
    return r;
}

// The first writable lumio.log of the state directory and the per-user folder:
// a state directory that cannot be made has no log of its own.
void JournalWhereWritable(const std::string& dir, const std::string& line) {
    if (os::KindOf(dir) == os::Kind::Dir && os::CanWrite(dir)) {
        Journal(dir, line);
        return;
    }
    std::string user = os::UserStateDir();
    if (!user.empty() && user != dir && os::MakeDirs(user)) Journal(user, line);
}

}  // namespace

Service& Service::Get() {
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    if (!g_service) g_service = new Service;
    return *g_service;
}

void Service::Shutdown() {
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    delete g_service;
    g_service = nullptr;
}

Service::~Service() {
    // The server's requests take the service lock: stopped before it is held.
    m_files.reset();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stop = true;
    m_bound = false;
    m_wake.notify_all();
    std::thread worker = std::move(m_worker);
    lock.unlock();
    if (worker.joinable()) {
        // A callback that ends the process runs this on the worker itself.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

int Service::CheckSession(const char* userId, const char* sessionId) const {
    if (!m_bound) return kNotConnected;
    if (userId && m_userId != userId) return kUnknownUser;
    if (sessionId && m_sessionId != sessionId) return kWrongSession;
    return kOk;
}

int Service::StoreFailed(const char* what) {
    if (m_store) Journal(m_store->Dir(), std::string(what) + " failed (" + m_store->Error() + "): answered 22");
    return kResources;
}

int Service::Duration(int pages) const {
    return static_cast<int>(std::min<int64_t>(int64_t(pages) * m_conf.secondsPerPage, INT_MAX));
}

bool Service::ResolveStateDir(const lumio::Config& conf, std::string& dir, std::string& note) const {
    if (os::IsAbsolute(conf.stateDir)) {
        dir = conf.stateDir;
        return os::MakeDir(dir) && os::CanWrite(dir);
    }
    dir = Join(os::SelfDir(), conf.stateDir);
    if (os::MakeDir(dir) && os::CanWrite(dir)) return true;
    // An installed stand-in lies in a folder its users cannot write.
    std::string user = os::UserStateDir();
    if (user.empty() || !os::MakeDirs(user) || !os::CanWrite(user)) return false;
    if (os::KindOf(Join(user, "lumio.db")) == os::Kind::None)
        note = "the state directory " + dir + " cannot be written: the state is kept in " + user;
    dir = user;
    return true;
}

int Service::Bind(const char* userId, const char* sessionId, FaxSendDetailCallbackFn send,
                  FaxRecvDetailCallbackFn recv) {
    std::lock_guard<std::mutex> binding(m_bindMutex);
    std::unique_lock<std::mutex> lock(m_mutex);
    lumio::Config conf;
    std::string why;
    switch (LoadConf(Join(os::SelfDir(), "lumio.conf"), conf, why)) {
        case ConfLoad::Missing: return kNotConnected;
        case ConfLoad::Malformed: return kFormat;
        case ConfLoad::Ok: break;
    }
    const Account* account = conf.FindAccount(Str(userId));
    if (!account) return kUnknownUser;
    if (account->sessionId != Str(sessionId)) return kWrongSession;
    if (account->suspended) return kSuspended;

    std::string dir, note;
    bool usable = ResolveStateDir(conf, dir, note);
    for (const char* sub : {kInboxDir, kMailboxDir, kDocumentsDir}) usable = usable && os::MakeDir(Join(dir, sub));
    if (!usable) {
        JournalWhereWritable(dir, "the state directory " + dir + " cannot be made or written: login answered 22");
        return kResources;
    }
    if (!note.empty()) Journal(dir, note);

    // Opened afresh at every login: another process may have set the
    // database aside since, or this one may be a new state directory.
    auto store = std::make_unique<Store>();
    Store::OpenOptions options;
    options.startingBalance = conf.startingBalance;
    switch (store->Open(dir, options)) {
        case Store::Opened::Ok: break;
        case Store::Opened::Damaged: return kDataCheck;
        case Store::Opened::Failed:
            JournalWhereWritable(dir,
                                 "the state in " + dir + " cannot be used (" + store->Error() + "): login answered 22");
            return kResources;
    }
    int64_t accountId = store->Account(Str(userId), conf.startingBalance);
    if (!accountId) {
        Journal(dir, "the account could not be stored (" + store->Error() + "): login answered 22");
        return kResources;
    }
    lock.unlock();
    if (int code = ServeFiles(conf.fileServer, dir)) return code;
    lock.lock();

    m_conf = conf;
    m_store = std::move(store);
    m_account = accountId;
    // Only what happens from now on is this session's to hear of.
    m_reported = m_store->LastEventId();
    m_bound = true;
    ++m_session;
    m_userId = Str(userId);
    m_sessionId = Str(sessionId);
    m_send = send;
    m_recv = recv;
    m_nextInboxScan = 0;
    m_deliverAfter = 0;
    m_troubled = false;
    m_refused.clear();
    StartWorker();
    lock.unlock();
    m_wake.notify_all();
    return kBindOpen;
}

// With the lock held.
void Service::StartWorker() {
    if (m_workerRunning) return;               // also the worker itself, binding from a callback: it goes on
    if (m_worker.joinable()) m_worker.join();  // one that has ended: it takes the lock no more
    // From here on deliveries may be pending while the host unloads us.
    os::PinSelf();
    m_workerRunning = true;
    m_worker = std::thread(&Service::Run, this);
    m_workerId = m_worker.get_id();
}

// With the lock held; answers with it held.
void Service::EndSession(std::unique_lock<std::mutex>& lock) {
    m_bound = false;
    ++m_session;
    m_userId.clear();
    m_sessionId.clear();
    m_send = nullptr;
    m_recv = nullptr;
    m_wake.notify_all();
    // A callback that ends the session runs on the worker, which ends once it returns.
    if (std::this_thread::get_id() == m_workerId) return;
    // After the unbind no callback of the ended session runs any more, and
    // no thread of the stand-in is left that a host's runtime would wait for.
    m_workerGone.wait(lock, [&] { return !m_workerRunning; });
    std::thread worker = std::move(m_worker);
    lock.unlock();
    if (worker.joinable()) worker.join();
    lock.lock();
    if (!m_bound) m_store.reset();
}

int Service::Unbind(const char* userId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(userId ? userId : "", nullptr)) return code;
    EndSession(lock);
    return kOk;
}

tag_FAX_SUBMIT_RESULT Service::Submit(const SubmitRequest& req) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(Str(req.userId).c_str(), Str(req.sessionId).c_str()))
        return Failed<tag_FAX_SUBMIT_RESULT>(code);
    if (req.kind != 1 && req.kind != 2) return Failed<tag_FAX_SUBMIT_RESULT>(kDataCheck);
    std::vector<Destination> dests;
    if (!ParseDestinations(req.destinations, dests)) return Failed<tag_FAX_SUBMIT_RESULT>(kFormat);
    if (dests.empty() || dests.size() != static_cast<size_t>(req.destCount))
        return Failed<tag_FAX_SUBMIT_RESULT>(kDataLength);

    int64_t now = NowMs();
    int64_t due = now + m_conf.deliveryDelayMs;
    std::string scheduled = TimeText(now);
    if (req.kind == 2) {
        int64_t at;
        if (!ParseReserveTime(req.time, at)) return Failed<tag_FAX_SUBMIT_RESULT>(kDate);
        scheduled = TimeText(at);
        if (!m_conf.reserveImmediate) due = std::max(at, now);
    }

    std::string path = Str(req.filePath);
    if (path.empty()) return Failed<tag_FAX_SUBMIT_RESULT>(kNoFile);
    switch (os::KindOf(path)) {
        case os::Kind::None: return Failed<tag_FAX_SUBMIT_RESULT>(kNoFile);
        case os::Kind::File: break;
        default: return Failed<tag_FAX_SUBMIT_RESULT>(kAttachment);
    }
    // The host's document is read without the lock: the worker goes on meanwhile.
    const uint64_t session = m_session;
    lock.unlock();
    std::string bytes;
    FileRead read = ReadWholeFile(path, bytes);
    lock.lock();
    if (session != m_session) return Failed<tag_FAX_SUBMIT_RESULT>(kNotConnected);
    if (read != FileRead::Ok) return Failed<tag_FAX_SUBMIT_RESULT>(kAttachment);

    Job job;
    job.account = m_userId;
    job.msgId = req.msgId;
    job.jobType = req.jobType;
    job.kind = req.kind;
    job.feeType = req.feeType;
    job.subject = Str(req.subject);
    job.pages = CountPages(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    job.scheduled = scheduled;
    const std::string ext = SafeExtension(path);
    const int64_t account = m_account;
    return Accept(
        std::move(job), static_cast<int64_t>(dests.size()), bytes,
        [&](Store& store, Job& j, int64_t dueMs, std::string& docPath) {
            return store.InsertJob(
                account, j, ext, dests.size(),
                [&](size_t i) {
                    return Store::NewSub{&dests[i].name, &dests[i].number};
                },
                dueMs, docPath);
        },
        due);
}

tag_FAX_SUBMIT_RESULT Service::Resubmit(const char* userId, int jobId, int subJobId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(Str(userId).c_str(), nullptr)) return Failed<tag_FAX_SUBMIT_RESULT>(code);
    Job job;
    switch (m_store->FindJob(m_account, jobId, job)) {
        case Store::Found::Yes: break;
        case Store::Found::No: return Failed<tag_FAX_SUBMIT_RESULT>(kNoData);
        case Store::Found::Failed: return Failed<tag_FAX_SUBMIT_RESULT>(StoreFailed("a resubmission"));
    }
    int64_t count = m_store->CountSubs(jobId, subJobId);
    if (count < 0) return Failed<tag_FAX_SUBMIT_RESULT>(StoreFailed("a resubmission"));
    if (count == 0) return Failed<tag_FAX_SUBMIT_RESULT>(kNoData);
    std::string bytes;
    if (ReadWholeFile(Join(Join(m_store->Dir(), kDocumentsDir), job.document), bytes) != FileRead::Ok)
        return Failed<tag_FAX_SUBMIT_RESULT>(kNoFile);
    int64_t now = NowMs();
    job.kind = 1;
    job.scheduled = TimeText(now);
    const std::string ext = SafeExtension(job.document);
    const int64_t account = m_account;
    return Accept(
        std::move(job), count, bytes,
        [&](Store& store, Job& j, int64_t dueMs, std::string& docPath) {
            return store.CopyJob(account, j, jobId, subJobId, ext, dueMs, docPath);
        },
        now + m_conf.deliveryDelayMs);
}

// Charges the account for every page to every destination and stores the
// job with its document, in one transaction, and wakes the worker.
tag_FAX_SUBMIT_RESULT Service::Accept(Job job, int64_t destinations, const std::string& bytes,
                                      const DestinationsFn& storeDestinations, int64_t due) {
    Store& store = *m_store;
    Store::Transaction tx(store);
    if (!tx.ok()) return Failed<tag_FAX_SUBMIT_RESULT>(StoreFailed("a submission"));
    AccountState account;
    if (!store.ReadAccount(m_account, account)) return Failed<tag_FAX_SUBMIT_RESULT>(StoreFailed("a submission"));
    int64_t cost = int64_t(job.pages) * destinations * m_conf.pageFee;
    if (cost > account.balance) return Failed<tag_FAX_SUBMIT_RESULT>(kNoCreditCode);

    job.pageFee = m_conf.pageFee;
    std::string docPath;
    if (!storeDestinations(store, job, due, docPath))
        return Failed<tag_FAX_SUBMIT_RESULT>(StoreFailed("a submission"));
    // Named by the job's id and written before the commit, removed unless it commits.
    if (!WriteFileAtomic(docPath, bytes)) {
        Journal(store.Dir(), "documents/" + job.document + " could not be written: the submission answered 22");
        return Failed<tag_FAX_SUBMIT_RESULT>(kResources);
    }
    tx.Written(docPath);
    if (!store.AddBalance(m_account, -cost) || !tx.Commit())
        return Failed<tag_FAX_SUBMIT_RESULT>(StoreFailed("a submission"));
    m_wake.notify_all();
    tag_FAX_SUBMIT_RESULT r{};
    r.nMsgId = job.msgId;
    r.nJobId = job.jobId;
    r.nJobType = job.jobType;
    r.nPages = job.pages;
    r.nResultCode = kOk;
    return r;
}

int Service::Cancel(int jobId, int subJobId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return code;
    Job job;
    switch (m_store->FindJob(m_account, jobId, job)) {
        case Store::Found::Yes: break;
        case Store::Found::No: return kNoData;
        case Store::Found::Failed: return StoreFailed("a cancellation");
    }
    Store::Transaction tx(*m_store);
    if (!tx.ok()) return StoreFailed("a cancellation");
    int cancelled = m_store->Cancel(m_account, job, subJobId);
    if (cancelled < 0) return StoreFailed("a cancellation");
    if (cancelled == 0) return kNoData;
    if (!tx.Commit()) return StoreFailed("a cancellation");
    m_wake.notify_all();
    return kOk;
}

namespace {

struct Paging {
    int lines;
    int64_t first;
};

Paging PageOf(int pageLines, int pageIndex) {
    int lines = pageLines <= 0 || pageLines > LUMIO_LIST_ITEMS ? LUMIO_LIST_ITEMS : pageLines;
    return {lines, int64_t(pageIndex < 1 ? 1 : pageIndex) * lines - lines + 1};
}

void PutItem(tag_FAX_LIST_RESULT& r, const std::string& t) {
    memcpy(r.szItem[r.nCount], t.data(), std::min<size_t>(t.size(), LUMIO_ITEM_SIZE - 1));
    r.nCount++;
}

int Capped(int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); }

}  // namespace

tag_FAX_LIST_RESULT Service::JobList(const char* start, const char* end, int pageLines, int pageIndex) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return Failed<tag_FAX_LIST_RESULT>(code);
    std::string from, to;
    if (!RangeStart(start, from) || !RangeEnd(end, to)) return Failed<tag_FAX_LIST_RESULT>(kDate);
    Paging p = PageOf(pageLines, pageIndex);
    // The texts are made once the total is known: its digits take room in each item.
    struct Line {
        Job job;
        SubJob sub;
        int64_t current;
    };
    std::vector<Line> page;
    int64_t total = m_store->JobPage(m_account, from, to, p.first, p.lines,
                                     [&](const Job& job, const SubJob& sub, int64_t current) {
                                         page.push_back({job, sub, current});
                                     });
    if (total < 0) return Failed<tag_FAX_LIST_RESULT>(StoreFailed("a job list"));
    tag_FAX_LIST_RESULT r{};
    for (const Line& l : page) PutItem(r, JobItemText(l.job, l.sub, Capped(l.current), Capped(total)));
    return r;
}

tag_FAX_LIST_RESULT Service::MailList(bool onlyNew, const std::string& from, const std::string& to, int pageLines,
                                      int pageIndex) {
    Paging p = PageOf(pageLines, pageIndex);
    std::vector<std::pair<MailItem, int64_t>> page;
    int64_t total = m_store->MailPage(m_account, onlyNew, from, to, p.first, p.lines,
                                      [&](const MailItem& m, int64_t current) { page.emplace_back(m, current); });
    if (total < 0) return Failed<tag_FAX_LIST_RESULT>(StoreFailed("a mailbox list"));
    tag_FAX_LIST_RESULT r{};
    for (const auto& [m, current] : page) PutItem(r, MailItemText(m, Capped(current), Capped(total)));
    return r;
}

tag_FAX_LIST_RESULT Service::MbnNew(const char* start, const char* end, int pageLines, int pageIndex) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return Failed<tag_FAX_LIST_RESULT>(code);
    std::string from, to;
    if (!RangeStart(start, from) || !RangeEnd(end, to)) return Failed<tag_FAX_LIST_RESULT>(kDate);
    return MailList(true, from, to, pageLines, pageIndex);
}

tag_FAX_LIST_RESULT Service::MbnList(int start, int end, int pageLines, int pageIndex) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return Failed<tag_FAX_LIST_RESULT>(code);
    // The range is two dates YYYYMMDD as numbers, 0 for an open end.
    std::string from, to;
    std::string s = start ? std::to_string(start) : "";
    std::string e = end ? std::to_string(end) : "";
    if (!RangeStart(s.c_str(), from) || !RangeEnd(e.c_str(), to) || (start && s.size() != 8) || (end && e.size() != 8))
        return Failed<tag_FAX_LIST_RESULT>(kDate);
    return MailList(false, from, to, pageLines, pageIndex);
}

tag_FAX_JOBINFO_RESULT Service::JobInfo(const char* userId, int jobId, int subJobId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(Str(userId).c_str(), nullptr)) return Failed<tag_FAX_JOBINFO_RESULT>(code);
    Job job;
    SubJob sub;
    Store::Found found = m_store->FindJob(m_account, jobId, job);
    if (found == Store::Found::Yes && subJobId > 0) found = m_store->FindSub(jobId, subJobId, sub);
    if (found == Store::Found::No) return Failed<tag_FAX_JOBINFO_RESULT>(kNoData);
    if (found == Store::Found::Failed) return Failed<tag_FAX_JOBINFO_RESULT>(StoreFailed("a job status"));
    int all = 0, finals = 0, sent = 0;
    if (subJobId > 0) {
        all = 1;
        finals = sub.Final() ? 1 : 0;
        sent = sub.result == kSent ? 1 : 0;
    } else if (!m_store->JobCounts(jobId, all, finals, sent)) {
        return Failed<tag_FAX_JOBINFO_RESULT>(StoreFailed("a job status"));
    }
    tag_FAX_JOBINFO_RESULT r{};
    r.nMsgId = job.msgId;
    r.nJobId = job.jobId;
    r.nSubJobId = subJobId > 0 ? subJobId : 0;
    r.nJobType = job.jobType;
    r.nReportType = job.kind;
    r.nResultCode = kOk;
    r.nResultCnt = finals;
    std::string text = StatusText(job, all, sent, finals - sent);
    memcpy(r.szText, text.data(), std::min(text.size(), sizeof r.szText - 1));
    return r;
}

int Service::MbnInfo(int msgId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return code;
    Store::Transaction tx(*m_store);
    if (!tx.ok()) return StoreFailed("marking a fax opened");
    bool found = false;
    if (!m_store->MarkOpened(m_account, msgId, found)) return StoreFailed("marking a fax opened");
    if (!found) return kNoData;
    if (!tx.Commit()) return StoreFailed("marking a fax opened");
    return kOk;
}

int Service::Config(int useMail, const char* mail, int useSms, const char* sms, int useMobile, const char* mobile) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return code;
    if (!m_store->SetChannels(m_account, {useMail != 0, Str(mail)}, {useSms != 0, Str(sms)},
                              {useMobile != 0, Str(mobile)}))
        return StoreFailed("storing the notification settings");
    return kOk;
}

bool Service::FindDownload(const std::string& downFile, StoredFile& out) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bound && m_store) return m_store->FindDownload(downFile, out);
    // Between sessions the file server still serves what its last login's
    // state directory holds: the documents stay the service's.
    if (m_filesDir.empty()) return false;
    Store store;
    return store.Open(m_filesDir, Store::OpenOptions{}) == Store::Opened::Ok && store.FindDownload(downFile, out);
}

// --- the worker ---

void Service::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && m_bound) {
        try {
            Round(lock);
        } catch (const std::exception& e) {
            // Nothing may end the worker but the end of the session: what failed is tried again later.
            if (m_store) Journal(m_store->Dir(), std::string("the delivery worker met an error (") + e.what() + ")");
            m_wake.wait_for(lock, std::chrono::milliseconds(std::max(m_conf.inboxPollMs, 100)));
        } catch (...) {
            if (m_store) Journal(m_store->Dir(), "the delivery worker met an error");
            m_wake.wait_for(lock, std::chrono::milliseconds(std::max(m_conf.inboxPollMs, 100)));
        }
    }
    if (!m_bound) m_store.reset();
    m_workerRunning = false;
    m_workerGone.notify_all();
}

// One turn of the worker, with the lock held on entry and exit: the inbox
// when it is time, one batch of due deliveries, then the events that any
// process of the account has recorded, or a wait for the next thing to do.
void Service::Round(std::unique_lock<std::mutex>& lock) {
    const uint64_t session = m_session;
    int64_t now = NowMs();
    if (now >= m_nextInboxScan) {
        m_nextInboxScan = now + std::max(m_conf.inboxPollMs, 1);
        ScanInbox(lock, session);
        if (session != m_session || !m_bound) return;
        now = NowMs();
    }
    std::vector<StoredEvent> events;
    if (now >= m_deliverAfter) {
        if (!DeliverDue(now)) {
            Trouble("a delivery", now);
        } else if (!m_store->EventsAfter(m_account, m_reported, kBatch, events)) {
            Trouble("reading the results to report", now);
            events.clear();
        } else {
            m_troubled = false;
        }
    }
    if (!events.empty()) {
        m_reported = events.back().id;
        FaxSendDetailCallbackFn send = m_send;
        FaxRecvDetailCallbackFn recv = m_recv;
        bool twice = m_conf.duplicateResults;
        lock.unlock();
        Fire(events, send, recv, twice);
        lock.lock();
        return;
    }
    int64_t wake = std::min(m_nextInboxScan, std::max(m_store->NextDue(m_account), m_deliverAfter));
    int64_t wait = std::min<int64_t>(std::max<int64_t>(wake - NowMs(), 0), 60000);
    if (wait > 0) m_wake.wait_for(lock, std::chrono::milliseconds(wait));
}

// A failure of the store met by the worker: one line in lumio.log for a run
// of them, and deliveries and reports wait a little before it is tried again.
void Service::Trouble(const char* what, int64_t now) {
    if (!m_troubled) StoreFailed(what);
    m_troubled = true;
    m_deliverAfter = now + std::max(m_conf.inboxPollMs, 1000);
}

// One batch of the account's due sub-jobs, in one transaction: the attempts,
// the refunds and the received copies. False when the store failed.
bool Service::DeliverDue(int64_t now) {
    Store& store = *m_store;
    if (store.NextDue(m_account) > now) return true;
    Store::Transaction tx(store);
    std::vector<DueSubJob> due;
    if (!tx.ok() || !store.DueSubJobs(m_account, now, kBatch, due)) return false;
    if (due.empty()) return true;
    for (DueSubJob& d : due)
        if (!Deliver(d, now, tx)) return false;
    return tx.Commit();
}

bool Service::Deliver(DueSubJob& d, int64_t now, Store::Transaction& tx) {
    SubJob& sub = d.sub;
    sub.attempts++;
    std::string digits = DialDigits(sub.number);
    Outcome outcome = OutcomeFor(digits);
    auto retried = [&] {
        if (sub.attempts > m_conf.retryCount) return false;
        sub.dueMs = now + m_conf.retryDelayMs;
        return true;
    };
    int code = kSent;
    int sent = d.pages;
    switch (outcome) {
        case Outcome::Success: break;
        case Outcome::Busy:
        case Outcome::NoAnswer:
        case Outcome::LineError:
            if (retried()) return m_store->SaveAttempt(m_account, d, 0);
            code = outcome == Outcome::Busy ? kBusy : outcome == Outcome::NoAnswer ? kNoAnswer : kLineError;
            sent = 0;
            break;
        case Outcome::RetrySucceeds:
            if (sub.attempts == 1) {
                if (retried()) return m_store->SaveAttempt(m_account, d, 0);
                code = kLineError;
                sent = 0;
            }
            break;
        case Outcome::InvalidNumber:
            code = kInvalidNumber;
            sent = 0;
            break;
        case Outcome::Partial:
            code = kPartial;
            sent = d.pages / 2;
            break;
        case Outcome::NeverCompletes:
            sub.dueMs = kNever;
            sub.startTime = TimeText(now);
            return m_store->SaveAttempt(m_account, d, 0);
        case Outcome::NoCredit:
            code = kNoCreditCode;
            sent = 0;
            break;
    }
    sub.result = code;
    sub.dueMs = kNever;
    sub.pagesSent = sent;
    sub.fee = sent * d.pageFee;
    sub.duration = Duration(sent);
    sub.startTime = TimeText(now);
    sub.endTime = TimeText(now + int64_t(sub.duration) * 1000);
    if (!m_store->SaveAttempt(m_account, d, int64_t(d.pages - sent) * d.pageFee)) return false;

    if (sent > 0 && digits == m_conf.ownNumber) {
        Arrival a;
        a.sender = a.recipient = m_conf.ownNumber;
        a.pages = sent;
        a.ext = d.document.substr(d.document.rfind('.') + 1);
        a.jobId = d.jobId;
        a.subJobId = sub.subId;
        a.start = sub.startTime;
        a.received = sub.endTime;
        a.duration = sub.duration;
        a.copyOf = Join(Join(m_store->Dir(), kDocumentsDir), d.document);
        if (!m_store->File(m_account, a, tx)) return false;
    }
    return true;
}

// Files what lies in the inbox. Each file is read through a handle that
// cannot block, without the lock; its identity is filed with it in the same
// transaction, so a file is received once even when a crash comes between
// the commit and its removal, or another process reads it too.
void Service::ScanInbox(std::unique_lock<std::mutex>& lock, uint64_t session) {
    const std::string inbox = Join(m_store->Dir(), kInboxDir);
    const uint64_t limit = static_cast<uint64_t>(m_conf.inboxMaxBytes);
    const int64_t account = m_account;
    lock.unlock();
    std::vector<std::string> names = os::ListNames(inbox);
    lock.lock();
    if (session != m_session) return;
    for (auto it = m_refused.begin(); it != m_refused.end();)
        it = std::binary_search(names.begin(), names.end(), it->first) ? std::next(it) : m_refused.erase(it);
    std::map<std::string, std::string> looked;
    looked.swap(m_looked);

    for (const std::string& name : names) {
        const std::string path = Join(inbox, name);
        const std::string seen = os::IdentityOf(path);
        auto refused = m_refused.find(name);
        if (refused != m_refused.end() && refused->second == seen) continue;
        // A file copied into the inbox rather than moved there may be taken
        // half written; it is taken only when it has not changed since the
        // last look (what is not a regular file is refused at once).
        if (!seen.empty()) {
            m_looked[name] = seen;
            auto last = looked.find(name);
            if (last == looked.end() || last->second != seen) continue;
        }
        os::IntakeFile file;
        lock.unlock();
        os::Intake got = os::ReadIntake(path, limit, file);
        int pages = 0;
        if (got == os::Intake::Ok)
            pages = CountPages(reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size());
        lock.lock();
        if (session != m_session || !m_bound) return;
        if (got == os::Intake::Ok && !seen.empty() && file.identity != seen) continue;  // changed since: next look
        switch (got) {
            case os::Intake::Ok: break;
            case os::Intake::Gone:
            case os::Intake::Changing:
            case os::Intake::Directory: continue;
            case os::Intake::TooBig:
                Refuse(inbox, name, ("larger than inbox_max_bytes, " + std::to_string(limit) + " bytes").c_str());
                continue;
            case os::Intake::Link: Refuse(inbox, name, "a symbolic link, which is not followed"); continue;
            case os::Intake::NotRegular: Refuse(inbox, name, "not a regular file"); continue;
            case os::Intake::Unreadable: Refuse(inbox, name, "it cannot be read"); continue;
        }
        bool filed = false;
        {
            Store::Transaction tx(*m_store);
            if (!tx.ok()) {
                Trouble("receiving a fax from the inbox", NowMs());
                return;
            }
            if (m_store->HasSource(file.identity)) {
                filed = true;  // taken before, and the removal was cut short
            } else {
                Arrival a;
                a.sender = SenderFromName(name);
                a.recipient = m_conf.ownNumber;
                a.pages = pages;
                a.ext = SafeExtension(name);
                int64_t now = NowMs();
                a.duration = Duration(pages);
                a.start = TimeText(now);
                a.received = TimeText(now + int64_t(a.duration) * 1000);
                a.image = &file.bytes;
                a.source = file.identity;
                filed = m_store->File(account, a, tx) && tx.Commit();
                if (!filed) Trouble("receiving a fax from the inbox", NowMs());
            }
        }
        if (!filed) return;
        // The name may hold another file by now: only the one filed goes. One
        // that cannot go is not read again while it stays.
        if (os::IdentityOf(path) == file.identity && !os::RemoveFile(path)) {
            Journal(m_store->Dir(), std::string(kInboxDir) + "/" + Printable(name) +
                                        " is received but cannot be removed: it is left where it is");
            m_refused[name] = file.identity;
        }
    }
}

// With the lock held: moves a file the inbox cannot take into inbox/rejected, and says why.
void Service::Refuse(const std::string& inbox, const std::string& name, const char* why) {
    const std::string rejected = Join(inbox, kRejectedDir);
    std::string moved;
    if (os::MakeDir(rejected)) {
        for (int n = 1; n < 100 && moved.empty(); ++n) {
            std::string to = n == 1 ? name : name + "." + std::to_string(n);
            if (os::KindOf(Join(rejected, to)) == os::Kind::None &&
                os::RenameNew(Join(inbox, name), Join(rejected, to)))
                moved = to;
        }
    }
    const std::string what = std::string(kInboxDir) + "/" + Printable(name) + " is refused (" + why + ")";
    if (!moved.empty()) {
        Journal(m_store->Dir(), what + ": moved to " + kInboxDir + "/" + kRejectedDir + "/" + Printable(moved));
    } else {
        Journal(m_store->Dir(), what + " and could not be moved aside: it is left where it is");
        m_refused[name] = os::IdentityOf(Join(inbox, name));
    }
}

int Service::ServeFiles(const std::string& address, const std::string& dir) {
    if (address == m_filesAt) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_filesDir = dir;
        return kOk;
    }
    m_files.reset();
    m_filesAt.clear();
    std::string host, why;
    int port = 0;
    if (!ParseLoopbackAddress(address, host, port)) return kOk;
    // The file server's one way into the books: the file a download address names.
    auto files = std::make_unique<FileServer>([this](const std::string& downFile, std::string& path) {
        StoredFile file;
        if (!FindDownload(downFile, file)) return false;
        path = file.path;
        return true;
    });
    if (!files->Start(host, port, why)) {
        Journal(dir, "the file server is not running: " + why);
        return kResources;
    }
    m_files = std::move(files);
    m_filesAt = address;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filesDir = dir;
    return kOk;
}

void Service::Fire(const std::vector<StoredEvent>& events, FaxSendDetailCallbackFn send, FaxRecvDetailCallbackFn recv,
                   bool twice) {
    for (const StoredEvent& e : events) {
        const char* file = e.file.empty() ? nullptr : e.file.c_str();
        if (e.send) {
            if (!send) continue;
            char lead[16], receipt[32];
            snprintf(lead, sizeof lead, "%d", e.jobType);
            snprintf(receipt, sizeof receipt, "R%d-%d", e.jobId, e.subJobId);
            for (int i = 0; i < (twice ? 2 : 1); ++i) {
                // The module owning the callback stays loaded for the call, or the event is dropped.
                os::ModuleRef ref(reinterpret_cast<const void*>(send));
                if (!ref.held()) break;
                send(lead, e.jobId, e.subJobId, e.number.c_str(), e.code, e.start.c_str(), e.end.c_str(), e.duration,
                     e.pages, e.fee, file, receipt);
            }
        } else {
            if (!recv) continue;
            const std::string lead = std::to_string(e.msgId);
            os::ModuleRef ref(reinterpret_cast<const void*>(recv));
            if (!ref.held()) continue;
            recv(lead.c_str(), e.jobId, e.subJobId, e.number.c_str(), kOk, e.start.c_str(), e.end.c_str(), e.duration,
                 e.pages, 0, 0, file, e.msgId);
        }
    }
}

}  // namespace lumio

void LumioShutdown() { lumio::Service::Shutdown(); }
