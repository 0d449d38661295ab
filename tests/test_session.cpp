// Login and logout as a host sees them.
#include <filesystem>

#include "tests/support/harness.h"

namespace {

// Runs login and logout through the module's exported calls, against a library in `dir` that
// records the calls it gets and answers from a script. A test usually inits the module, scripts an
// answer through `td()`, calls the module, then checks its result, the last error code, the
// recorded arguments and the log. `m` is declared after `dir`, so it is destroyed first, while the
// library's directory still exists.
class Session : public ::testing::Test {
protected:
    // A failed ASSERT leaves just this helper, so the test body would carry on after it.
    void Init() { ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1); }
    void StartLog() { m->VelomaFaxDebug(1); }
    std::vector<std::string> Log() const { return rt::LogMessages(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log")); }
    TdControl& td() { return dir.control(); }
    rt::LibDir dir;
    rt::Module m;
};

TEST_F(Session, LoginBeforeInitFindsNoEntryPointAndKeepsTheDirectory) {
    std::string before = rt::CurrentDir();
    EXPECT_EQ(m->VelomaFaxLogin(1, 2, "user", "sess"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_FUNCTION_NOT_FOUND);
    EXPECT_EQ(rt::CurrentDir(), before);
    EXPECT_EQ(td().calls[TD_BIND].count, 0);
}

TEST_F(Session, RefusalOrder) {
    Init();
    // With all earlier checks passed, null arguments are refused before the open session is looked
    // at; the calls after the successful login show that order.
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, nullptr, "s"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_PARAMETER);
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", nullptr), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_PARAMETER);
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    // A null argument is reported even while a session is open.
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_PARAMETER);
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_LOGGED_IN);
    EXPECT_EQ(td().calls[TD_BIND].count, 1) << "a second login does not reach the library";
}

// Exit drops the library but not the session. The second login is therefore refused as already
// logged in, not for a missing entry point as it is before any init.
TEST_F(Session, OpenSessionCountsEvenWithoutALibrary) {
    Init();
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    m->VelomaFaxExit();
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_LOGGED_IN);
    // After the next init the logout unbinds the old user at the new library.
    Init();
    m->VelomaFaxLogout();
    EXPECT_EQ(td().calls[TD_UNBIND].count, 1);
    EXPECT_STREQ(td().calls[TD_UNBIND].args[0].text, "u");
}

TEST_F(Session, BindReceivesTheArgumentsInTheLibrarysDirectory) {
    Init();
    StartLog();
    std::string before = rt::CurrentDir();
    ASSERT_EQ(m->VelomaFaxLogin(7, -3, "", ""), 1);
    const TdCall& c = td().calls[TD_BIND];
    EXPECT_EQ(c.nargs, 5);
    // The library takes the arguments interleaved: first number, text, second number, text, then
    // the result int. The distinct 7 and -3 would show a swap.
    EXPECT_EQ(c.args[0].value, 7);
    EXPECT_TRUE(c.args[1].is_text && !c.args[1].is_null);
    EXPECT_STREQ(c.args[1].text, "") << "empty texts reach the library unchanged";
    EXPECT_EQ(c.args[2].value, -3);
    EXPECT_STREQ(c.args[3].text, "");
    EXPECT_EQ(c.args[4].value, 0) << "the bind result holds 0 at the call";
    EXPECT_NE(td().send_cb, nullptr);
    EXPECT_NE(td().recv_cb, nullptr);
    // `equivalent` compares the directories themselves, so two spellings of one path still match.
    EXPECT_EQ(std::filesystem::equivalent(c.cwd, dir.path()), true) << c.cwd;
    EXPECT_EQ(rt::CurrentDir(), before);
    // Success leaves code 1 and its message: hosts test the result, not the error.
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 1);
    EXPECT_STREQ(m->VelomaFaxLastErrorMsg(), "\xbc\xad\xb9\xf6 \xbf\xac\xb5\xbf \xbd\xc7\xc6\xd0");
    // The empty first entry is the blank message that precedes a call's own lines. Init is absent
    // because logging started after it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "[LOGIN] DIRECTORY : " + dir.path(), "[LOGIN OK]"}));
}

TEST_F(Session, RefusedBindKeepsTheSessionClosed) {
    Init();
    StartLog();
    // The library writes this through the result pointer. For a bind 1 means success, and 25
    // becomes the module's last error code.
    td().script[TD_BIND].result_int = 25;
    std::string before = rt::CurrentDir();
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 25);
    EXPECT_STREQ(m->VelomaFaxLastErrorMsg(), "\xbe\xc6\xc0\xcc\xb5\xf0 \xc0\xce\xc1\xf5 \xbf\xc0\xb7\xf9");
    EXPECT_EQ(rt::CurrentDir(), before);
    EXPECT_EQ(Log().back(), "[LOGIN FAIL] RET CODE : 25");
    td().script[TD_BIND].result_int = 1;
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1) << "the refused attempt left no session behind";
}

TEST_F(Session, LogoutBeforeInitOnlyLogs) {
    rt::TempDir cwd;
    std::string saved = rt::CurrentDir();
    // Before init the log goes to the current directory, so the test moves to a temporary one
    // first.
    rt::SetCurrentDir(cwd.path());
    StartLog();
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    EXPECT_EQ(rt::LogMessages(rt::JoinPath(cwd / "FAX_LOG", "SelmFax.log")),
              (std::vector<std::string>{"", "[LOGOUT] VELOMA FAX NOT INITIALIZE"}));
    // `cwd` is destroyed at the end of this body, before the fixture's `m` would be, so the module
    // has to go here while its log directory exists.
    m.Unload();
    rt::SetCurrentDir(saved);
}

TEST_F(Session, LogoutUnbindsAndEndsTheSessionWhateverTheResult) {
    Init();
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "someone", "s"), 1);
    StartLog();
    // Any code will do: logout reports 21, yet still clears both detail lists and closes the
    // session.
    td().script[TD_UNBIND].result_int = 21;
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 21);
    EXPECT_STREQ(td().calls[TD_UNBIND].args[0].text, "someone");
    EXPECT_EQ(td().calls[TD_UNBIND].args[1].value, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "[LOGOUT] RET CODE : 21", "", "[FAX RMV ALL SEND DETAIL LIST]", "",
                                               "[FAX RMV ALL RECV DETAIL LIST]"}));
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1) << "the session ended";
}

TEST_F(Session, LogoutWithoutUnbindStillEndsTheSession) {
    rt::LibDir empty(rt::Double::Empty);
    Init();
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    // Login needs a bind entry point, so it comes first; this second init then swaps in a library
    // without one and leaves the session open.
    ASSERT_EQ(m->VelomaFaxInit(empty.path().c_str()), 1);
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_FUNCTION_NOT_FOUND);
    Init();
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
}

TEST_F(Session, LogoutWhileLoggedOutClearsTheErrorAndCallsNothing) {
    Init();
    // The refused login leaves 17 behind, which makes the reset to 0 by the logout visible.
    td().script[TD_BIND].result_int = 17;
    m->VelomaFaxLogin(0, 0, "u", "s");
    ASSERT_EQ(m->VelomaFaxLastErrorCode(), 17);
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    EXPECT_EQ(td().calls[TD_UNBIND].count, 0);
}

}  // namespace
