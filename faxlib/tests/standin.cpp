/*
 * Loads one copy of lumioCLIB.dll into the test program, drives it through its looked-up entry
 * points and keeps what its callbacks report. StandIn copies and opens the library once; the
 * Session fixture writes a fresh conf for each test, binds, and ends the session afterwards.
 * Callbacks arrive on the library's thread and land in one of two shared Recorders, whose mutex
 * and condition variable let the test thread wait for them. The rest builds inputs, such as small
 * TIFF and PDF documents, and reads results back from list items or the store.
 */
#include "faxlib/tests/standin.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace st {

namespace {

// The bound on each wait here. A wait ends as soon as its condition holds, so the length costs
// time only when a test is failing.
constexpr auto kPatience = std::chrono::seconds(20);

// Building a std::string from a null pointer is undefined, so null becomes empty; the events keep
// the difference for the file in hasFile.
std::string Text(const char* s) { return s ? s : ""; }

// The callback signature has no user pointer, so the recorder index is baked into the function:
// each N yields a distinct address to hand to bind.
template <int N>
int LUMIO_CALL OnSend(const char* jobType, int jobId, int subJobId, const char* dest, int code, const char* start,
                      const char* end, int duration, int pages, int fee, const char* file, const char* recvId) {
    // The texts are copied into the event, so it stays valid whatever the caller does with its
    // buffers after the return.
    Rec(N).Add(SendEvent{Text(jobType), jobId, subJobId, Text(dest), code, Text(start), Text(end), duration, pages,
                         fee, file != nullptr, Text(file), Text(recvId)});
    return 1;
}

template <int N>
int LUMIO_CALL OnRecv(const char* mbnNo, int jobId, int subJobId, const char* sender, int code, const char* start,
                      const char* end, int duration, int pages, int fee, int /*reserved*/, const char* file,
                      int msgId) {
    Rec(N).Add(RecvEvent{Text(mbnNo), jobId, subJobId, Text(sender), code, Text(start), Text(end), duration, pages,
                         fee, file != nullptr, Text(file), msgId});
    return 1;
}

// Overwrites two bytes in place without a bounds check, so the string must already be long enough.
// For 42, big-endian gives 00 2A and little-endian 2A 00.
void PutU16(std::string& s, size_t at, unsigned v, bool big) {
    s[at] = static_cast<char>(big ? v >> 8 : v & 0xFF);
    s[at + 1] = static_cast<char>(big ? v & 0xFF : v >> 8);
}

void PutU32(std::string& s, size_t at, uint32_t v, bool big) {
    // Big-endian shifts by 24, 16, 8, 0 and little-endian by 0, 8, 16, 24.
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * (big ? 3 - i : i)));
}

}  // namespace

// Polls on the caller's own thread, testing the condition before the clock, so one that already
// holds returns without sleeping. The condition must do its own locking for data the worker
// writes.
bool Eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Recorder::Add(const SendEvent& e) {
    std::function<void(const SendEvent&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sends.push_back(e);
        // The hook is copied under the lock but called after it is released. The mutex is not
        // recursive, so a hook that calls Sends() would otherwise deadlock.
        hook = m_onSend;
        m_cv.notify_all();
    }
    if (hook) hook(e);
}

// Replaces the previous hook. A call that Add has already copied may still run after the
// replacement or after Clear.
void Recorder::OnSend(std::function<void(const SendEvent&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onSend = std::move(hook);
}

void Recorder::Add(const RecvEvent& e) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recvs.push_back(e);
    m_cv.notify_all();
}

// Counts everything since the last Clear, not only new events. On timeout it returns what there
// is, so the answer can be shorter than n and callers must check its size.
std::vector<SendEvent> Recorder::WaitSends(size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers events that arrived before the wait began as well as spurious wakeups.
    m_cv.wait_for(lock, kPatience, [&] { return m_sends.size() >= n; });
    return m_sends;
}

std::vector<RecvEvent> Recorder::WaitRecvs(size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, kPatience, [&] { return m_recvs.size() >= n; });
    return m_recvs;
}

std::vector<SendEvent> Recorder::Sends() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sends;
}

std::vector<RecvEvent> Recorder::Recvs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recvs;
}

// Drops the hook too, so one test's hook does not run on the next test's events.
void Recorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sends.clear();
    m_recvs.clear();
    m_onSend = nullptr;
}

// The index is not checked and must be 0 or 1.
Recorder& Rec(int which) {
    static Recorder recorders[2];
    return recorders[which];
}

FaxSendDetailCallbackFn SendCb(int which) { return which == 0 ? &OnSend<0> : &OnSend<1>; }
FaxRecvDetailCallbackFn RecvCb(int which) { return which == 0 ? &OnRecv<0> : &OnRecv<1>; }

void CopyStandIn(const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::string built = rt::ReadFile(rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin"), "lumioCLIB.dll"));
    std::string target = rt::JoinPath(dir, "lumioCLIB.dll");
    // A copy this process still has loaded (it pins itself) must not be
    // written in place; an older one is replaced by rename.
    if (rt::Exists(target) && rt::ReadFile(target) == built) return;
    // The new bytes go to a neighbour in the same directory and are then renamed over the target,
    // so the old file's contents are not modified in place.
    rt::WriteFile(target + ".new", built);
    std::filesystem::rename(target + ".new", target);
}

// The table holds bare addresses, valid only while the library stays loaded.
Api ApiOf(const rt::Lib& lib) {
    Api api{};
// For bind this expands to api.bind, cast to fn_x_bind_t, from the symbol "fn_x_bind"; field, type
// and export must therefore share the name.
#define ST_RESOLVE(name) api.name = reinterpret_cast<fn_x_##name##_t>(lib.Symbol("fn_x_" #name));
    ST_RESOLVE(bind) ST_RESOLVE(unbind) ST_RESOLVE(submit) ST_RESOLVE(resubmit) ST_RESOLVE(cancel)
    ST_RESOLVE(joblist) ST_RESOLVE(statusd) ST_RESOLVE(jobinfo) ST_RESOLVE(mbninfo) ST_RESOLVE(mbnnew)
    ST_RESOLVE(mbnlist) ST_RESOLVE(config)
#undef ST_RESOLVE
    return api;
}

StandIn& StandIn::Get(const std::string& dirName) {
    // Only the first call's dirName counts; later ones are ignored. The object is never deleted,
    // so the library is not released during static destruction.
    static StandIn* s = new StandIn(dirName);
    return *s;
}

namespace {
// The variable that names the per-user folder's parent, and where the tests point it.
#if defined(_WIN32)
constexpr const char* kUserStateVar = "LOCALAPPDATA";
std::string UserStateBase() { return rt::JoinPath(rt::ExeDir(), "standin_local_app_data"); }
#else
constexpr const char* kUserStateVar = "XDG_STATE_HOME";
std::string UserStateBase() { return rt::JoinPath(rt::ExeDir(), "standin_xdg_state"); }
#endif
}  // namespace

std::string UserStateDir() { return rt::JoinPath(UserStateBase(), "ravofax"); }

StandIn::StandIn(const std::string& dirName) : m_dir(rt::JoinPath(rt::ExeDir(), dirName)) {
    // Set before the library is opened, so that its code finds the redirected folder from the
    // start.
    rt::SetEnv(kUserStateVar, UserStateBase());
    CopyStandIn(m_dir);
    m_lib.Open(rt::JoinPath(m_dir, "lumioCLIB.dll"));
    if (!m_lib.Loaded()) throw std::runtime_error("the stand-in does not load");
    m_api = ApiOf(m_lib);
}

void StandIn::WriteConf(const std::string& text) const { rt::WriteFile(rt::JoinPath(m_dir, "lumio.conf"), text); }

// The extra lines follow the defaults inside [service], so a setting can appear twice, as with
// retry_count = 1 and then retry_count = 0; the tests count on the later one.
std::string Conf(const std::string& stateDir, const std::string& extra, const std::string& accounts) {
    return "[service]\n"
           "state_dir = " + stateDir + "\n"
           "own_number = 0311112222\n"
           "delivery_delay_ms = 0\n"
           "page_fee = 10\n"
           "starting_balance = 100000\n"
           "retry_count = 1\n"
           "retry_delay_ms = 0\n"
           "seconds_per_page = 20\n"
           "inbox_poll_ms = 10\n" +
           extra +
           "\n[alice]\nuser_id = alice\nsession_id = s1\n"
           "\n[bob]\nuser_id = bob\nsession_id = s2\nsuspended = yes\n" + accounts;
}

void Session::SetUp() {
    // Cleared before the bind, so nothing left from an earlier test is counted in this one.
    Rec(0).Clear();
    Rec(1).Clear();
    m_s.WriteConf(Conf(m_state.path()));
    ASSERT_EQ(Bind(), kBound);
}

void Session::TearDown() {
    Unbind();
    Rec(0).Clear();
    Rec(1).Clear();
}

int Session::Bind(int which, const char* user, const char* session) {
    // Stays 0, which differs from kBound, if the bind writes no result.
    int result = 0;
    m_s->bind(0, user, 0, session, SendCb(which), RecvCb(which), &result);
    return result;
}

// Builds the conf anew, so extras from an earlier Rebind do not accumulate. An open session is not
// ended first; the new bind replaces it.
int Session::Rebind(const std::string& extra, int which, const char* user, const char* session) {
    m_s.WriteConf(Conf(m_state.path(), extra));
    return Bind(which, user, session);
}

void Session::Unbind() {
    int result = 0;
    // The result is ignored because a test may already have ended its session before TearDown runs
    // this.
    m_s->unbind("alice", &result);
}

// The write-ahead log and its index go with the database, since a leftover log does not belong to
// a new one. Removing a file that is absent is no error.
void ForgetState(const std::string& stateDir) {
    for (const char* f : {"lumio.db", "lumio.db-wal", "lumio.db-shm"})
        std::filesystem::remove(rt::JoinPath(stateDir, f));
}

tag_FAX_SUBMIT_RESULT Session::Submit(const std::string& dests, int count, const std::string& path, int kind,
                                      const char* time, const char* subject) {
    int result = 0;
    // The leading 7 and 3 come back as nMsgId and nJobType, which the tests compare.
    return m_s->submit(7, 3, 34, "alice", "s1", subject, kind, time, time, "", "", 0, 0, "", count, dests.c_str(), "",
                       "", 1, path.c_str(), 2, 0, 0, &result);
}

tag_FAX_SUBMIT_RESULT Session::SendTo(const std::vector<std::string>& numbers, const std::string& path) {
    std::string dests;
    for (size_t i = 0; i < numbers.size(); ++i)
        dests += (i ? "|n" : "n") + std::to_string(i + 1) + "^" + numbers[i];
    return Submit(dests, static_cast<int>(numbers.size()), path);
}

tag_FAX_LIST_RESULT Session::JobList(int lines, int index, const char* start, const char* end) {
    int result = 0;
    return m_s->joblist(start, end, lines, index, &result);
}

std::string Session::Doc(const std::string& name, const std::string& bytes) {
    std::string path = m_state / ("doc-" + name);
    rt::WriteFile(path, bytes);
    return path;
}

std::string LegacyFixture() { return rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin_fixtures"), "legacy_state"); }

void CopyTree(const std::string& from, const std::string& to) {
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

lumio::AccountState StoredAccount(const std::string& stateDir, const std::string& user) {
    lumio::Store store;
    lumio::AccountState a;
    // Keeps a store that does not open, or an unknown user, from looking like an account with
    // balance 0.
    a.balance = -1;
    if (store.Open(stateDir, {}) != lumio::Store::Opened::Ok) {
        ADD_FAILURE() << "the store of " << stateDir << " does not open: " << store.Error();
        return a;
    }
    int64_t id = store.FindAccount(user);
    if (!id || !store.ReadAccount(id, a)) ADD_FAILURE() << "no account " << user << ": " << store.Error();
    return a;
}

// Each page takes 110 bytes. For three pages the IFDs start at 8, 118 and 228, and page 0 has its
// next-IFD pointer at 106 and its strip at 110.
std::string Tiff(int pages, bool big) {
    // Header, then per page an IFD of the eight fields a bilevel image needs
    // and its one strip of 8 rows of 8 white pixels.
    static const struct {
        unsigned tag, type, value;
    } kFields[] = {{256, 3, 8}, {257, 3, 8}, {258, 3, 1}, {259, 3, 1},
                   {262, 3, 0}, {273, 4, 0}, {278, 3, 8}, {279, 4, 8}};
    // Zero filling already makes the strips white, because field 262 is 0 and zero bits then mean
    // white.
    std::string s(8 + kTiffPageBytes * pages, '\0');
    s[0] = s[1] = big ? 'M' : 'I';
    PutU16(s, 2, 42, big);
    PutU32(s, 4, 8, big);
    for (int i = 0; i < pages; ++i) {
        size_t at = 8 + kTiffPageBytes * i;
        size_t strip = at + kTiffPageBytes - 8;
        PutU16(s, at, 8, big);
        for (size_t f = 0; f < 8; ++f) {
            size_t e = at + 2 + 12 * f;
            PutU16(s, e, kFields[f].tag, big);
            PutU16(s, e + 2, kFields[f].type, big);
            PutU32(s, e + 4, 1, big);
            // Field 273 holds the strip's file offset, the one value that differs from page to
            // page.
            uint32_t v = kFields[f].tag == 273 ? static_cast<uint32_t>(strip) : kFields[f].value;
            // A SHORT value sits in the first two bytes of the field.
            if (kFields[f].type == 3)
                PutU16(s, e + 8, v, big);
            else
                PutU32(s, e + 8, v, big);
        }
        // Links to the next page's IFD; 0 ends the chain on the last page.
        PutU32(s, TiffNextIfdAt(i), i + 1 < pages ? static_cast<uint32_t>(at + kTiffPageBytes) : 0, big);
    }
    return s;
}

size_t TiffNextIfdAt(int page) { return 8 + kTiffPageBytes * page + 2 + 8 * 12; }

std::string Pdf(int pages) {
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += (i ? " " : "") + std::to_string(i + 3) + " 0 R";
        // Pages alternate between "/Type /Page" and "/Type/Page", both valid PDF, so a page count
        // must accept either spelling.
        objs.push_back(std::string("<< /Type") + (i % 2 ? "/Page" : " /Page") +
                       " /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    }
    // Filled in last because the page tree lists its children, which are objects 3 and up.
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::string s = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objs.size(); ++i) {
        // Taken before the object is appended, so it is the object's first byte; object 1 starts
        // at 9, after the header line.
        offsets.push_back(s.size());
        s += std::to_string(i + 1) + " 0 obj " + objs[i] + " endobj\n";
    }
    size_t xref = s.size();
    s += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    char line[24];
    for (size_t off : offsets) {
        // A cross-reference entry must be exactly 20 bytes, including the space before the
        // newline; with the terminator that fits the 24-byte buffer.
        snprintf(line, sizeof line, "%010lu 00000 n \n", static_cast<unsigned long>(off));
        s += line;
    }
    return s + "trailer << /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

std::vector<std::string> Fields(const char* item, const char* seps) {
    // Starts with one field, so an empty text gives one empty field and "a^^b" gives three.
    std::vector<std::string> out(1);
    for (const char* p = item; *p; ++p) {
        if (strchr(seps, *p))
            out.emplace_back();
        else
            out.back() += *p;
    }
    return out;
}

}  // namespace st
