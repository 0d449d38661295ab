// The stand-in as its tests load it: a copy of lumioCLIB.dll in a directory
// of the test program's own (it pins itself, so one copy serves the whole
// program), a lumio.conf written per test with a state directory of the
// test's own, recorded callbacks, and generated documents.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "faxlib/state.h"
#include "interface/lumio_api.h"
#include "tests/support/harness.h"

namespace st {

struct SendEvent {
    std::string jobType;
    int jobId, subJobId;
    std::string dest;
    int code;
    std::string start, end;
    int duration, pages, fee;
    bool hasFile;
    std::string file, recvId;
};

struct RecvEvent {
    std::string mbnNo;
    int jobId, subJobId;
    std::string sender;
    int code;
    std::string start, end;
    int duration, pages, fee;
    bool hasFile;
    std::string file;
    int msgId;
};

// What one pair of callbacks has been called with, in order.
class Recorder {
public:
    void Add(const SendEvent& e);
    void Add(const RecvEvent& e);
    // Waits until at least n events of the kind have arrived (a failing test
    // gives up after a generous time); answers a copy of them all.
    std::vector<SendEvent> WaitSends(size_t n);
    std::vector<RecvEvent> WaitRecvs(size_t n);
    std::vector<SendEvent> Sends();
    std::vector<RecvEvent> Recvs();
    void Clear();
    // Called on the stand-in's thread inside each send-result callback, after the event is kept.
    void OnSend(std::function<void(const SendEvent&)> hook);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<SendEvent> m_sends;
    std::vector<RecvEvent> m_recvs;
    std::function<void(const SendEvent&)> m_onSend;
};

// True once `done` holds, which the stand-in's worker brings about on a
// thread of its own; false after a generous time, so a failing test ends.
bool Eventually(const std::function<bool()>& done);

// The bind's answer for an open session (the table's code 1).
inline constexpr int kBound = RAVOFAX_ERR_SERVER_LINK;

// Two sets of callbacks, so a test can tell which session an event reached.
Recorder& Rec(int which);
FaxSendDetailCallbackFn SendCb(int which);
FaxRecvDetailCallbackFn RecvCb(int which);

struct Api {
    fn_x_bind_t bind;
    fn_x_unbind_t unbind;
    fn_x_submit_t submit;
    fn_x_resubmit_t resubmit;
    fn_x_cancel_t cancel;
    fn_x_joblist_t joblist;
    fn_x_statusd_t statusd;
    fn_x_jobinfo_t jobinfo;
    fn_x_mbninfo_t mbninfo;
    fn_x_mbnnew_t mbnnew;
    fn_x_mbnlist_t mbnlist;
    fn_x_config_t config;
};

// The entry points of a loaded copy of the stand-in, looked up by name.
Api ApiOf(const rt::Lib& lib);

// The program's copy of the stand-in, loaded.
class StandIn {
public:
    // `dirName` names the program's own directory beside the test binaries.
    static StandIn& Get(const std::string& dirName = "standin_tests");
    const std::string& dir() const { return m_dir; }
    const Api& api() const { return m_api; }
    const Api* operator->() const { return &m_api; }
    void WriteConf(const std::string& text) const;
    rt::Lib& lib() { return m_lib; }

private:
    explicit StandIn(const std::string& dirName);
    std::string m_dir;
    rt::Lib m_lib;
    Api m_api{};
};

// Copies the built stand-in into `dir` (made if missing), with no lumio.conf.
void CopyStandIn(const std::string& dir);

// The service settings of the tests, with the state directory given; the
// accounts are alice (session s1) and the suspended bob (session s2), then
// any `accounts` sections given.
std::string Conf(const std::string& stateDir, const std::string& extra = "", const std::string& accounts = "");

// Removes the store of a state directory (with no session bound on it), so
// the next bind starts afresh.
void ForgetState(const std::string& stateDir);

// The per-user folder that the stand-ins of this program fall back to: the
// environment points it into the build tree, away from the real home.
std::string UserStateDir();

// Per test: a state directory of its own and a conf naming it; alice is
// bound with recorder 0 unless the test says otherwise. The session is
// ended at the end, so the worker leaves the directory alone.
class Session : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Rewrites the conf with extra [service] lines and binds again.
    int Rebind(const std::string& extra, int which = 0, const char* user = "alice", const char* session = "s1");
    int Bind(int which = 0, const char* user = "alice", const char* session = "s1");
    void Unbind();
    void ForgetState() { st::ForgetState(m_state.path()); }

    // fn_x_submit as the module calls it for a send (kind 1) or a reserve (kind 2).
    tag_FAX_SUBMIT_RESULT Submit(const std::string& dests, int count, const std::string& path, int kind = 1,
                                 const char* time = "202601010000", const char* subject = "subject");
    // One destination per number, named n1, n2, ...
    tag_FAX_SUBMIT_RESULT SendTo(const std::vector<std::string>& numbers, const std::string& path);
    tag_FAX_LIST_RESULT JobList(int lines = 32, int index = 1, const char* start = "", const char* end = "");
    std::string Doc(const std::string& name, const std::string& bytes);
    std::string StatePath(const std::string& name) const { return m_state / name; }

    StandIn& m_s = StandIn::Get();
    rt::TempDir m_state;
    std::string m_extra;
};

// A state directory as the earlier release of the stand-in left it (JSON
// files, documents and received faxes), copied beside the test programs.
std::string LegacyFixture();
void CopyTree(const std::string& from, const std::string& to);

// What the store holds for an account, read through a connection of the test's own.
lumio::AccountState StoredAccount(const std::string& stateDir, const std::string& user);

// Documents made in the test: a TIFF of `pages` bilevel images, each an IFD
// and its strip in kTiffPageBytes after the 8-byte header; a PDF of `pages`
// pages with its cross-reference table.
inline constexpr size_t kTiffPageBytes = 2 + 8 * 12 + 4 + 8;
std::string Tiff(int pages, bool bigEndian = false);
// Where the pointer to the next IFD is in the page's IFD.
size_t TiffNextIfdAt(int page);
std::string Pdf(int pages);

// The fields of an item text split at any of `seps`, empty fields kept.
std::vector<std::string> Fields(const char* item, const char* seps);

}  // namespace st
