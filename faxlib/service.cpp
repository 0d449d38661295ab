#include "faxlib/service.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "faxlib/os.h"
#include "faxlib/outcomes.h"
#include "faxlib/pages.h"
#include "faxlib/texts.h"

namespace lumio {

namespace {

constexpr const char* kJobsFile = "jobs.json";
constexpr const char* kMailboxFile = "mailbox.json";
constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kJournalFile = "lumio.log";
constexpr const char* kInboxDir = "inbox";
constexpr const char* kMailboxDir = "mailbox";
constexpr const char* kDocumentsDir = "documents";

std::mutex g_serviceMutex;
Service* g_service = nullptr;

std::string Str(const char* s) { return s ? s : ""; }

std::string Join(const std::string& a, const std::string& b) { return a + os::kSep + b; }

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

template <class T>
T Failed(int code) {
    T r{};
    r.nResultCode = code;
    return r;
}

}  // namespace

struct Service::Event {
    bool send = true;
    std::string lead;  // job type (send) or mailbox number (receive), in decimal
    int jobId = 0;
    int subJobId = 0;
    std::string number;
    int code = 0;
    std::string start, end;
    int duration = 0;
    int pages = 0;
    int fee = 0;
    bool hasFile = false;
    std::string file;
    std::string recvId;
    int msgId = 0;
};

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
    m_files.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

int Service::CheckSession(const char* userId, const char* sessionId) const {
    if (!m_bound) return kNotConnected;
    if (userId && m_userId != userId) return kUnknownUser;
    if (sessionId && m_sessionId != sessionId) return kWrongSession;
    return kOk;
}

std::string Service::StatePath(const char* name) const { return Join(m_dir, name); }

void Service::Journal(const std::string& dir, const std::string& line) {
    std::FILE* f = std::fopen(Join(dir, kJournalFile).c_str(), "ab");
    if (!f) return;
    std::string text = TimeText(NowMs()) + " " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool Service::SetAside(const std::string& dir, const char* name, const std::string& why) {
    std::string from = Join(dir, name);
    std::string stamp = TimeText(NowMs());
    for (int n = 1; n < 1000; ++n) {
        std::string to = from + ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        if (os::KindOf(to) != os::Kind::None) continue;
        if (!os::RenameNew(from, to)) break;
        Journal(dir, std::string(name) + " is damaged (" + why + "): kept as " + to.substr(dir.size() + 1) +
                     "; the service starts without it");
        return true;
    }
    return false;
}

int Service::LoadState(const std::string& dir, JobsFile& jobs, MailboxFile& mail, SettingsFile& settings) {
    bool damaged = false;
    auto load = [&](const char* name, auto parse, auto& into) {
        std::string text, why;
        switch (ReadWholeFile(Join(dir, name), text)) {
            case FileRead::Missing: return true;
            case FileRead::Unreadable: return false;
            case FileRead::Ok: break;
        }
        if (parse(text, into, why)) return true;
        damaged = true;
        return SetAside(dir, name, why);
    };
    if (!load(kJobsFile, ParseJobs, jobs) || !load(kMailboxFile, ParseMailbox, mail) ||
        !load(kSettingsFile, ParseSettings, settings))
        return kResources;
    return damaged ? kDataCheck : kOk;
}

bool Service::SaveJobs() {
    if (WriteFileAtomic(StatePath(kJobsFile), DumpJobs(m_jobs))) return true;
    Journal(m_dir, "jobs.json could not be written");
    return false;
}

bool Service::SaveMailbox() {
    if (WriteFileAtomic(StatePath(kMailboxFile), DumpMailbox(m_mail))) return true;
    Journal(m_dir, "mailbox.json could not be written");
    return false;
}

bool Service::SaveSettings() {
    if (WriteFileAtomic(StatePath(kSettingsFile), DumpSettings(m_settings))) return true;
    Journal(m_dir, "settings.json could not be written");
    return false;
}

AccountState& Service::Balance() { return m_settings.accounts[m_userId]; }

int Service::Duration(int pages) const {
    return static_cast<int>(std::min<int64_t>(int64_t(pages) * m_conf.secondsPerPage, INT_MAX));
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

    std::string dir = os::IsAbsolute(conf.stateDir) ? conf.stateDir : Join(os::SelfDir(), conf.stateDir);
    for (const char* sub : {"", kInboxDir, kMailboxDir, kDocumentsDir})
        if (!os::MakeDir(*sub ? Join(dir, sub) : dir)) return kResources;
    // Always read afresh: another process may have used the same state since.
    JobsFile jobs;
    MailboxFile mail;
    SettingsFile settings;
    if (int code = LoadState(dir, jobs, mail, settings)) return code;
    lock.unlock();
    if (int code = ServeFiles(conf.fileServer, dir)) return code;
    lock.lock();

    m_conf = conf;
    m_dir = dir;
    m_jobs = std::move(jobs);
    m_mail = std::move(mail);
    m_settings = std::move(settings);
    m_bound = true;
    m_userId = Str(userId);
    m_sessionId = Str(sessionId);
    m_send = send;
    m_recv = recv;
    if (m_settings.accounts.find(m_userId) == m_settings.accounts.end()) {
        m_settings.accounts[m_userId].balance = m_conf.startingBalance;
        SaveSettings();
    }
    m_nextInboxScan = 0;
    // A worker that left with the last session has nothing more to do.
    if (m_worker.joinable() && m_workerDone) m_worker.join();
    if (!m_worker.joinable()) {
        // From here on deliveries may be pending while the host unloads us.
        os::PinSelf();
        m_workerDone = false;
        m_worker = std::thread(&Service::Run, this);
        m_workerId = m_worker.get_id();
    }
    lock.unlock();
    m_wake.notify_all();
    return kBindOpen;
}

int Service::Unbind(const char* userId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(userId ? userId : "", nullptr)) return code;
    m_bound = false;
    m_userId.clear();
    m_sessionId.clear();
    m_send = nullptr;
    m_recv = nullptr;
    // The worker ends with the session: a host's runtime may wait at exit
    // for every thread that ever called into it.
    m_wake.notify_all();
    // After the unbind returns no callback of the ended session runs any more.
    m_idle.wait(lock, [&] { return !m_inCallback || std::this_thread::get_id() == m_workerId; });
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
    std::string bytes;
    if (ReadWholeFile(path, bytes) != FileRead::Ok) return Failed<tag_FAX_SUBMIT_RESULT>(kAttachment);

    Job job;
    job.account = m_userId;
    job.msgId = req.msgId;
    job.jobType = req.jobType;
    job.kind = req.kind;
    job.feeType = req.feeType;
    job.subject = Str(req.subject);
    job.pages = CountPages(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    job.scheduled = scheduled;
    std::vector<SubJob> subs;
    for (const Destination& d : dests) {
        SubJob s;
        s.subId = static_cast<int>(subs.size()) + 1;
        s.name = d.name;
        s.number = d.number;
        s.dueMs = due;
        subs.push_back(s);
    }
    return Accept(std::move(job), SafeExtension(path), bytes, subs);
}

tag_FAX_SUBMIT_RESULT Service::Resubmit(const char* userId, int jobId, int subJobId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(Str(userId).c_str(), nullptr)) return Failed<tag_FAX_SUBMIT_RESULT>(code);
    auto it = std::find_if(m_jobs.jobs.begin(), m_jobs.jobs.end(),
                           [&](const Job& j) { return j.jobId == jobId && j.account == m_userId; });
    if (it == m_jobs.jobs.end()) return Failed<tag_FAX_SUBMIT_RESULT>(kNoData);
    Job job = *it;
    std::string bytes;
    if (ReadWholeFile(Join(StatePath(kDocumentsDir), job.document), bytes) != FileRead::Ok)
        return Failed<tag_FAX_SUBMIT_RESULT>(kNoFile);
    int64_t now = NowMs();
    std::vector<SubJob> subs;
    for (const SubJob& old : job.subs) {
        if (subJobId > 0 && old.subId != subJobId) continue;
        SubJob s;
        s.subId = static_cast<int>(subs.size()) + 1;
        s.name = old.name;
        s.number = old.number;
        s.dueMs = now + m_conf.deliveryDelayMs;
        subs.push_back(s);
    }
    if (subs.empty()) return Failed<tag_FAX_SUBMIT_RESULT>(kNoData);
    job.kind = 1;
    job.scheduled = TimeText(now);
    return Accept(std::move(job), SafeExtension(job.document), bytes, subs);
}

// Charges the account for every page to every destination, stores the
// document and the job, and wakes the worker.
tag_FAX_SUBMIT_RESULT Service::Accept(Job job, const std::string& ext, const std::string& bytes,
                                      const std::vector<SubJob>& subs) {
    AccountState& account = Balance();
    int64_t cost = int64_t(job.pages) * int64_t(subs.size()) * m_conf.pageFee;
    if (cost > account.balance) return Failed<tag_FAX_SUBMIT_RESULT>(kNoCreditCode);

    job.jobId = m_jobs.nextJobId;
    job.pageFee = m_conf.pageFee;
    job.subs = subs;
    job.document = "job_" + std::to_string(job.jobId) + "." + ext;
    std::string docPath = Join(StatePath(kDocumentsDir), job.document);
    if (!WriteFileAtomic(docPath, bytes)) return Failed<tag_FAX_SUBMIT_RESULT>(kResources);

    m_jobs.jobs.push_back(job);
    m_jobs.nextJobId++;
    account.balance -= static_cast<int>(cost);
    if (!SaveJobs() || !SaveSettings()) {
        // Nothing is accepted that the state directory does not hold.
        m_jobs.jobs.pop_back();
        m_jobs.nextJobId--;
        account.balance += static_cast<int>(cost);
        SaveJobs();
        SaveSettings();
        os::RemoveFile(docPath);
        return Failed<tag_FAX_SUBMIT_RESULT>(kResources);
    }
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
    for (Job& job : m_jobs.jobs) {
        if (job.jobId != jobId || job.account != m_userId) continue;
        int cancelled = 0;
        for (SubJob& s : job.subs) {
            if (s.Final() || (subJobId > 0 && s.subId != subJobId)) continue;
            s.result = kCancelled;
            s.dueMs = kNever;
            ++cancelled;
        }
        if (cancelled == 0) return kNoData;
        Balance().balance += cancelled * job.pages * job.pageFee;
        SaveJobs();
        SaveSettings();
        return kOk;
    }
    return kNoData;
}

namespace {

template <class Item, class Text>
tag_FAX_LIST_RESULT Page(const std::vector<const Item*>& items, int pageLines, int pageIndex, Text text) {
    tag_FAX_LIST_RESULT r{};
    int lines = pageLines <= 0 || pageLines > LUMIO_LIST_ITEMS ? LUMIO_LIST_ITEMS : pageLines;
    int64_t first = int64_t(pageIndex < 1 ? 1 : pageIndex) * lines - lines;
    int total = static_cast<int>(items.size());
    for (int64_t i = first; i < total && r.nCount < lines; ++i) {
        std::string t = text(*items[static_cast<size_t>(i)], static_cast<int>(i) + 1, total);
        memcpy(r.szItem[r.nCount], t.data(), std::min<size_t>(t.size(), LUMIO_ITEM_SIZE - 1));
        r.nCount++;
    }
    return r;
}

}  // namespace

tag_FAX_LIST_RESULT Service::JobList(const char* start, const char* end, int pageLines, int pageIndex) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return Failed<tag_FAX_LIST_RESULT>(code);
    std::string from, to;
    if (!RangeStart(start, from) || !RangeEnd(end, to)) return Failed<tag_FAX_LIST_RESULT>(kDate);
    struct Line {
        const Job* job;
        const SubJob* sub;
    };
    std::vector<Line> lines;
    for (const Job& job : m_jobs.jobs) {
        if (job.account != m_userId) continue;
        if ((!from.empty() && job.scheduled < from) || (!to.empty() && job.scheduled > to)) continue;
        for (const SubJob& s : job.subs) lines.push_back({&job, &s});
    }
    std::vector<const Line*> refs;
    for (const Line& l : lines) refs.push_back(&l);
    return Page(refs, pageLines, pageIndex,
                [](const Line& l, int cur, int total) { return JobItemText(*l.job, *l.sub, cur, total); });
}

tag_FAX_LIST_RESULT Service::MbnNew(const char* start, const char* end, int pageLines, int pageIndex) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return Failed<tag_FAX_LIST_RESULT>(code);
    std::string from, to;
    if (!RangeStart(start, from) || !RangeEnd(end, to)) return Failed<tag_FAX_LIST_RESULT>(kDate);
    std::vector<const MailItem*> items;
    for (const MailItem& m : m_mail.items) {
        if (m.account != m_userId || m.opened) continue;
        if ((!from.empty() && m.received < from) || (!to.empty() && m.received > to)) continue;
        items.push_back(&m);
    }
    return Page(items, pageLines, pageIndex, MailItemText);
}

tag_FAX_LIST_RESULT Service::MbnList(int start, int end, int pageLines, int pageIndex) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return Failed<tag_FAX_LIST_RESULT>(code);
    // The range is two dates YYYYMMDD as numbers, 0 for an open end.
    std::string from, to;
    std::string s = start ? std::to_string(start) : "";
    std::string e = end ? std::to_string(end) : "";
    if (!RangeStart(s.c_str(), from) || !RangeEnd(e.c_str(), to) || (start && s.size() != 8) ||
        (end && e.size() != 8))
        return Failed<tag_FAX_LIST_RESULT>(kDate);
    std::vector<const MailItem*> items;
    for (const MailItem& m : m_mail.items) {
        if (m.account != m_userId) continue;
        if ((!from.empty() && m.received < from) || (!to.empty() && m.received > to)) continue;
        items.push_back(&m);
    }
    return Page(items, pageLines, pageIndex, MailItemText);
}

tag_FAX_JOBINFO_RESULT Service::JobInfo(const char* userId, int jobId, int subJobId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(Str(userId).c_str(), nullptr)) return Failed<tag_FAX_JOBINFO_RESULT>(code);
    for (const Job& job : m_jobs.jobs) {
        if (job.jobId != jobId || job.account != m_userId) continue;
        const SubJob* only = nullptr;
        if (subJobId > 0) {
            for (const SubJob& s : job.subs)
                if (s.subId == subJobId) only = &s;
            if (!only) break;
        }
        tag_FAX_JOBINFO_RESULT r{};
        r.nMsgId = job.msgId;
        r.nJobId = job.jobId;
        r.nSubJobId = only ? only->subId : 0;
        r.nJobType = job.jobType;
        r.nReportType = job.kind;
        r.nResultCode = kOk;
        for (const SubJob& s : job.subs)
            if ((!only || &s == only) && s.Final()) r.nResultCnt++;
        std::string text = StatusText(job, only);
        memcpy(r.szText, text.data(), std::min(text.size(), sizeof r.szText - 1));
        return r;
    }
    return Failed<tag_FAX_JOBINFO_RESULT>(kNoData);
}

int Service::MbnInfo(int msgId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return code;
    for (MailItem& m : m_mail.items) {
        if (m.msgId != msgId || m.account != m_userId) continue;
        if (!m.opened) {
            m.opened = true;
            if (!SaveMailbox()) {
                m.opened = false;
                return kResources;
            }
        }
        return kOk;
    }
    return kNoData;
}

int Service::Config(int useMail, const char* mail, int useSms, const char* sms, int useMobile, const char* mobile) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (int code = CheckSession(nullptr, nullptr)) return code;
    AccountState& a = Balance();
    AccountState saved = a;
    a.mail = {useMail != 0, Str(mail)};
    a.sms = {useSms != 0, Str(sms)};
    a.mobile = {useMobile != 0, Str(mobile)};
    if (!SaveSettings()) {
        a = saved;
        return kResources;
    }
    return kOk;
}

// --- the worker ---

void Service::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && m_bound) {
        std::vector<Event> events;
        if (m_bound) {
            int64_t now = NowMs();
            bool mailChanged = false;
            if (now >= m_nextInboxScan) {
                mailChanged = ScanInbox(now, events);
                m_nextInboxScan = now + std::max(m_conf.inboxPollMs, 1);
            }
            if (DeliverDue(now, events) || mailChanged) SaveMailbox();
        }
        if (!events.empty()) {
            FaxSendDetailCallbackFn send = m_send;
            FaxRecvDetailCallbackFn recv = m_recv;
            bool twice = m_conf.duplicateResults;
            m_inCallback = true;
            lock.unlock();
            Fire(events, send, recv, twice);
            lock.lock();
            m_inCallback = false;
            m_idle.notify_all();
            continue;
        }
        int64_t wake = NextWake();
        if (wake == kNever) {
            m_wake.wait(lock);
        } else {
            int64_t wait = std::min<int64_t>(std::max<int64_t>(wake - NowMs(), 0), 60000);
            m_wake.wait_for(lock, std::chrono::milliseconds(wait));
        }
    }
    m_workerDone = true;
}

int64_t Service::NextWake() const {
    if (!m_bound) return kNever;
    int64_t wake = m_nextInboxScan;
    for (const Job& job : m_jobs.jobs) {
        if (job.account != m_userId) continue;
        for (const SubJob& s : job.subs)
            if (!s.Final()) wake = std::min(wake, s.dueMs);
    }
    return wake;
}

// Answers whether the mailbox changed; jobs and balance are saved here.
bool Service::DeliverDue(int64_t now, std::vector<Event>& events) {
    bool jobsChanged = false, mailChanged = false;
    for (Job& job : m_jobs.jobs) {
        if (job.account != m_userId) continue;
        for (SubJob& s : job.subs) {
            if (s.Final() || s.dueMs > now) continue;
            Deliver(job, s, now, events, mailChanged);
            jobsChanged = true;
        }
    }
    if (jobsChanged) {
        SaveJobs();
        SaveSettings();
    }
    return mailChanged;
}

void Service::Deliver(Job& job, SubJob& sub, int64_t now, std::vector<Event>& events, bool& mailChanged) {
    sub.attempts++;
    std::string digits = DialDigits(sub.number);
    Outcome outcome = OutcomeFor(digits);
    auto retried = [&] {
        if (sub.attempts > m_conf.retryCount) return false;
        sub.dueMs = now + m_conf.retryDelayMs;
        return true;
    };
    int code = kSent;
    int sent = job.pages;
    switch (outcome) {
        case Outcome::Success: break;
        case Outcome::Busy:
        case Outcome::NoAnswer:
        case Outcome::LineError:
            if (retried()) return;
            code = outcome == Outcome::Busy ? kBusy : outcome == Outcome::NoAnswer ? kNoAnswer : kLineError;
            sent = 0;
            break;
        case Outcome::RetrySucceeds:
            if (sub.attempts == 1) {
                if (retried()) return;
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
            sent = job.pages / 2;
            break;
        case Outcome::NeverCompletes:
            sub.dueMs = kNever;
            sub.startTime = TimeText(now);
            return;
        case Outcome::NoCredit:
            code = kNoCreditCode;
            sent = 0;
            break;
    }
    sub.result = code;
    sub.dueMs = kNever;
    sub.pagesSent = sent;
    sub.fee = sent * job.pageFee;
    sub.duration = Duration(sent);
    sub.startTime = TimeText(now);
    sub.endTime = TimeText(now + int64_t(sub.duration) * 1000);
    Balance().balance += (job.pages - sent) * job.pageFee;

    Event e;
    e.lead = std::to_string(job.jobType);
    e.jobId = job.jobId;
    e.subJobId = sub.subId;
    e.number = sub.number;
    e.code = code;
    e.start = sub.startTime;
    e.end = sub.endTime;
    e.duration = sub.duration;
    e.pages = sent;
    e.fee = sub.fee;
    e.hasFile = sent > 0;
    e.file = job.document;
    e.recvId = "R" + std::to_string(job.jobId) + "-" + std::to_string(sub.subId);
    events.push_back(e);

    if (sent > 0 && digits == m_conf.ownNumber) {
        std::string bytes;
        bool have = ReadWholeFile(Join(StatePath(kDocumentsDir), job.document), bytes) == FileRead::Ok;
        Received r{m_conf.ownNumber, sent, job.document.substr(job.document.rfind('.') + 1), job.jobId, sub.subId};
        Receive(r, have ? &bytes : nullptr, false, now, sub.duration, events);
        mailChanged = true;
    }
}

std::string Service::MailFileName(const std::string& ext) const {
    return "fax_" + std::to_string(m_mail.nextMsgId) + "." + ext;
}

void Service::Receive(const Received& r, const std::string* write, bool inPlace, int64_t start, int duration,
                      std::vector<Event>& events) {
    MailItem item;
    std::string file = MailFileName(r.ext);
    item.msgId = m_mail.nextMsgId++;
    item.account = m_userId;
    item.sender = r.sender;
    item.recipient = m_conf.ownNumber;
    item.received = TimeText(start + int64_t(duration) * 1000);
    item.pages = r.pages;
    item.jobId = r.jobId;
    item.subJobId = r.subJobId;
    if (inPlace || (write && WriteFileAtomic(Join(StatePath(kMailboxDir), file), *write))) item.file = file;
    m_mail.items.push_back(item);

    Event e;
    e.send = false;
    e.lead = std::to_string(item.msgId);
    e.jobId = r.jobId;
    e.subJobId = r.subJobId;
    e.number = r.sender;
    e.code = kOk;
    e.start = TimeText(start);
    e.end = item.received;
    e.duration = duration;
    e.pages = r.pages;
    e.hasFile = !item.file.empty();
    e.file = item.file;
    e.msgId = item.msgId;
    events.push_back(e);
}

bool Service::ScanInbox(int64_t now, std::vector<Event>& events) {
    bool changed = false;
    std::string inbox = StatePath(kInboxDir);
    for (const std::string& name : os::ListFiles(inbox)) {
        std::string bytes;
        std::string from = Join(inbox, name);
        if (ReadWholeFile(from, bytes) != FileRead::Ok) continue;
        Received r{SenderFromName(name), CountPages(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                   SafeExtension(name), 0, 0};
        // Taken out of the inbox first, so a file is never received twice.
        if (!os::RenameNew(from, Join(StatePath(kMailboxDir), MailFileName(r.ext)))) continue;
        Receive(r, nullptr, true, now, Duration(r.pages), events);
        changed = true;
    }
    return changed;
}

int Service::ServeFiles(const std::string& address, const std::string& dir) {
    if (address == m_filesAt) return kOk;
    m_files.reset();
    m_filesAt.clear();
    std::string host, why;
    int port = 0;
    if (!ParseLoopbackAddress(address, host, port)) return kOk;
    auto files = std::make_unique<FileServer>(
        [this](const DownloadKey& key, StoredDocument& doc) { return FindDocument(key, doc); });
    if (!files->Start(host, port, why)) {
        Journal(dir, "the file server is not running: " + why);
        return kResources;
    }
    m_files = std::move(files);
    m_filesAt = address;
    return kOk;
}

bool Service::FindDocument(const DownloadKey& key, StoredDocument& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string name;
    if (key.kind == DownloadKey::Submitted) {
        for (const Job& j : m_jobs.jobs)
            if (j.jobId == key.id) name = j.document;
    } else {
        for (const MailItem& m : m_mail.items)
            if (m.msgId == key.id) name = m.file;
    }
    if (m_dir.empty() || name.empty() || name != key.downFile) return false;
    out = StoredAt(Join(StatePath(key.kind == DownloadKey::Submitted ? kDocumentsDir : kMailboxDir), name));
    return true;
}

void Service::Fire(const std::vector<Event>& events, FaxSendDetailCallbackFn send, FaxRecvDetailCallbackFn recv,
                   bool twice) {
    for (const Event& e : events) {
        const char* file = e.hasFile ? e.file.c_str() : nullptr;
        if (e.send) {
            for (int i = 0; i < (twice ? 2 : 1); ++i) {
                // The module owning the callback stays loaded for the call, or the event is dropped.
                os::ModuleRef ref(reinterpret_cast<const void*>(send));
                if (!ref.held()) break;
                send(e.lead.c_str(), e.jobId, e.subJobId, e.number.c_str(), e.code, e.start.c_str(), e.end.c_str(),
                     e.duration, e.pages, e.fee, file, e.recvId.c_str());
            }
        } else {
            os::ModuleRef ref(reinterpret_cast<const void*>(recv));
            if (!ref.held()) continue;
            recv(e.lead.c_str(), e.jobId, e.subJobId, e.number.c_str(), e.code, e.start.c_str(), e.end.c_str(),
                 e.duration, e.pages, e.fee, 0, file, e.msgId);
        }
    }
}

}  // namespace lumio

void LumioShutdown() { lumio::Service::Shutdown(); }
