// The module as a host loads it: its export table, start-up state, loading
// and unloading the fax client library.
#include "tests/support/export_table.h"
#include "tests/support/harness.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// All 30 exports at their ordinals; ordinal 18 stays empty.
const std::map<std::string, unsigned> kExports = {
    {"VelomaFaxInit", 1},
    {"VelomaIsInit", 2},
    {"VelomaFaxExit", 3},
    {"VelomaFaxLogin", 4},
    {"VelomaFaxLogout", 5},
    {"VelomaFaxSend", 6},
    {"VelomaFaxReserve", 7},
    {"VelomaFaxCancel", 8},
    {"VelomaFaxJobList", 9},
    {"VelomaFaxJobInfo", 10},
    {"VelomaFaxJobStatusInfo", 11},
    {"VelomaFaxMbnInfo", 12},
    {"VelomaFaxMbnNew", 13},
    {"VelomaFaxConfig", 14},
    {"VelomaFreeList", 15},
    {"VelomaAddFaxNumber", 16},
    {"VelomaClearFaxNumber", 17},
    {"VelomaFaxRmvSendDetail", 19},
    {"VelomaFaxRmvRecvDetail", 20},
    {"VelomaFaxLastErrorCode", 21},
    {"VelomaFaxLastErrorMsg", 22},
    {"VelomaFaxSendDetailInfo", 23},
    {"VelomaFaxRecvDetailInfo", 24},
    {"VelomaFaxReSend", 25},
    {"VelomaFaxMbnList", 26},
    {"VelomaFaxSendEvent", 27},
    {"VelomaFaxRecvEvent", 28},
    {"VelomaGetFaxNumbers", 29},
    {"VelomaFaxGetNumberCount", 30},
    {"VelomaFaxDebug", 31},
};

// Compares the whole table, so an export too many fails as surely as a missing or renamed one. The
// table is read with both the module's path and its loaded handle.
TEST(Exports, ExactlyTheModulesNames) {
    rt::Module m;
    rt::ExportTable t = rt::ReadExports(rt::ModulePath(), m.lib().Handle());
#if defined(_WIN32)
    EXPECT_EQ(t.ordinalBase, 1u);
    // The ordinals run from 1 to 31 with 18 unused, which is why 31 slots hold only 30 names. A
    // new export needs its own ordinal in kExports, and one above 31 changes this number too.
    EXPECT_EQ(t.functionSlots, 31u);
    EXPECT_EQ(t.names, kExports);
    // The index is the ordinal itself, not the ordinal minus the base: counted from zero, index 18
    // would be ordinal 19, VelomaFaxRmvSendDetail, which does have an address.
    EXPECT_FALSE(t.slotHasAddress[18]);
    EXPECT_EQ(GetProcAddress(static_cast<HMODULE>(m.lib().Handle()), MAKEINTRESOURCEA(18)), nullptr);
    // Asks the system loader as well as the parsed table: a host that links by ordinal must reach
    // the same function as one that looks it up by name.
    for (const auto& [name, ordinal] : kExports)
        EXPECT_EQ(GetProcAddress(static_cast<HMODULE>(m.lib().Handle()), MAKEINTRESOURCEA(ordinal)),
                  m.lib().Symbol(name.c_str()))
            << name;
#else
    // Ordinals exist only in the Windows format, so here each name is expected with 0 in the
    // ordinal's place and only the set of names is compared.
    std::map<std::string, unsigned> expected;
    for (const auto& e : kExports) expected[e.first] = 0;
    EXPECT_EQ(t.names, expected);
#endif
}

TEST(Lifetime, FreshModuleIsNotInitialisedAndHasNoError) {
    rt::Module m;
    EXPECT_EQ(m->VelomaIsInit(), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    // A host may print the message before any call has failed, so it must be an empty string and
    // not a null pointer.
    ASSERT_NE(m->VelomaFaxLastErrorMsg(), nullptr);
    EXPECT_STREQ(m->VelomaFaxLastErrorMsg(), "");
}

TEST(Lifetime, ReloadStartsFromTheConstructedState) {
    rt::LibDir dir;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    ASSERT_EQ(m->VelomaFaxLogin(1, 2, "u", "s"), 1);
    // Unloads while still logged in, with neither VelomaFaxLogout nor VelomaFaxExit called first,
    // so any cleanup seen here is the module's own.
    m.Unload();
    // The library was freed without a logout at the service.
    EXPECT_EQ(dir.control().calls[TD_UNBIND].count, 0);
    m.Reload();
    EXPECT_EQ(m->VelomaIsInit(), 0);
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    dir.Reset();
    EXPECT_EQ(m->VelomaFaxLogin(1, 2, "u", "s"), 1) << "no login survives an unload";
}

// One directory given to init and what must come of it: `lib` picks the library placed there,
// `conf` says whether the configuration stands beside it, and `error` is the code expected
// afterwards, 0 on success.
struct InitCase {
    const char* what;
    rt::Double lib;
    bool conf;
    // Expected both as init's return value and as VelomaIsInit after it, so a failed init must
    // also report itself as not initialised.
    int result;
    int error;
};

class InitTest : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitTest, FindsAndLoadsTheLibrary) {
    const InitCase& c = GetParam();
    // Declared before the module and so destroyed after it: the module is gone before its
    // library's directory is, which matters on Windows, where a loaded library file cannot be
    // deleted.
    rt::LibDir dir(c.lib, c.conf);
    rt::Module m;
    EXPECT_EQ(m->VelomaFaxInit(dir.path().c_str()), c.result);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), c.error);
    EXPECT_EQ(m->VelomaIsInit(), c.result);
}

// A missing library and one the loader refuses give different codes. A library that loads but has
// no entry points still counts as a successful init, so a result of 1 does not promise that the
// service functions are there.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitTest,
    ::testing::Values(InitCase{"both files", rt::Double::Full, true, 1, 0},
                      // The configuration is tested first: the library is not even looked for.
                      InitCase{"library without configuration", rt::Double::Full, false, 0, RAVOFAX_ERR_CONF_NOT_FOUND},
                      InitCase{"nothing at all", rt::Double::None, false, 0, RAVOFAX_ERR_CONF_NOT_FOUND},
                      InitCase{"configuration without library", rt::Double::None, true, 0, RAVOFAX_ERR_LIB_NOT_FOUND},
                      InitCase{"a file that is no library", rt::Double::Bogus, true, 0, RAVOFAX_ERR_LIB_NOT_LOADED},
                      InitCase{"a library without entry points", rt::Double::Empty, true, 1, 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a case name, so "both files"
        // becomes "both_files". Two descriptions that differ only in punctuation would collide,
        // and names must be unique.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Init, NullDirectoryUsesTheCurrentDirectory) {
    rt::LibDir dir;
    std::string saved = rt::CurrentDir();
    rt::SetCurrentDir(dir.path());
    rt::Module m;
    // The checks from here to the restoring call are EXPECTs: an ASSERT would return at once and
    // leave the tests that follow in this directory, since the current directory belongs to the
    // whole process.
    EXPECT_EQ(m->VelomaFaxInit(nullptr), 1);
    EXPECT_EQ(m->VelomaIsInit(), 1);
    // The log goes beside the library directory that init recorded.
    m->VelomaFaxDebug(1);
    // Debug writes no line itself; the lines of this exit are what create the file looked for
    // next.
    m->VelomaFaxExit();
    EXPECT_TRUE(rt::Exists(rt::JoinPath(rt::JoinPath(dir.path(), "FAX_LOG"), "SelmFax.log")));
    rt::SetCurrentDir(saved);
}

TEST(Init, NullDirectoryNeverSearchesBeyondTheCurrentDirectory) {
    // Only the configuration is here: a same-named library anywhere on the
    // search path must not be picked up.
    rt::TempDir cwd;
    // With the configuration present, init gets past its first test and on to the library, so the
    // code below can only concern the library.
    rt::WriteFile(cwd / "lumio.conf", "[service]\n");
    std::string saved = rt::CurrentDir();
    rt::SetCurrentDir(cwd.path());
    rt::Module m;
    EXPECT_EQ(m->VelomaFaxInit(nullptr), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_LIB_NOT_FOUND);
    rt::SetCurrentDir(saved);
}

TEST(Init, EmptyDirectoryIsTheCurrentDirectoryAsANullOne) {
    rt::LibDir dir;
    std::string saved = rt::CurrentDir();
    rt::SetCurrentDir(dir.path());
    {
        rt::Module m;
        EXPECT_EQ(m->VelomaFaxInit(""), 1) << m->VelomaFaxLastErrorCode();
        EXPECT_EQ(m->VelomaIsInit(), 1);
        // The library's directory is the current one, for the bind and the log.
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
        // The library double notes the current directory at the moment of the bind call.
        EXPECT_EQ(dir.control().calls[TD_BIND].cwd, dir.path());
        m->VelomaFaxDebug(1);
        m->VelomaFaxExit();
    }
    EXPECT_TRUE(rt::Exists(rt::JoinPath(rt::JoinPath(dir.path(), "FAX_LOG"), "SelmFax.log")));
    // Where the current directory lacks the files, nothing else is tried.
    rt::TempDir empty;
    rt::SetCurrentDir(empty.path());
    {
        // A second module, so nothing recorded by the successful init above can help this one.
        rt::Module m;
        EXPECT_EQ(m->VelomaFaxInit(""), 0);
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_CONF_NOT_FOUND);
    }
    rt::SetCurrentDir(saved);
}

TEST(Init, TrailingSeparatorIsDoubledInThePaths) {
    rt::LibDir dir;
    rt::Module m;
    // Joining with an empty part leaves a separator at the end. Init adds its own, so a directory
    // "d/" gives paths such as "d//lumio.conf".
    std::string withSep = rt::JoinPath(dir.path(), "");
    EXPECT_EQ(m->VelomaFaxInit(withSep.c_str()), 1) << "a doubled separator still names the same files";
    m->VelomaFaxDebug(1);
    m->VelomaFaxExit();
    // The log directory is derived from the directory exactly as given.
    EXPECT_TRUE(rt::Exists(withSep + rt::JoinPath("", "FAX_LOG")));
}

TEST(Init, FailedInitAfterSuccessLeavesNothingLoaded) {
    rt::LibDir good;
    rt::LibDir bad(rt::Double::Full, false);
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(good.path().c_str()), 1);
    // A repeated init first runs the exit steps and then tests the new directory. When that fails
    // there is no falling back to the earlier library, and the host has to init again.
    EXPECT_EQ(m->VelomaFaxInit(bad.path().c_str()), 0);
    EXPECT_EQ(m->VelomaIsInit(), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_CONF_NOT_FOUND);
}

TEST(Init, ExitUnloadsAndLeavesTheLastErrorAlone) {
    rt::LibDir bad(rt::Double::None, true);
    rt::LibDir good;
    rt::Module m;
    m->VelomaFaxExit();  // before any init: only the destination list is emptied
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    EXPECT_EQ(m->VelomaFaxInit(bad.path().c_str()), 0);
    m->VelomaFaxExit();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_LIB_NOT_FOUND);
    ASSERT_EQ(m->VelomaFaxInit(good.path().c_str()), 1);
    // A successful init clears the error left by the failed one, whereas the exit above kept it.
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    m->VelomaFaxExit();
    EXPECT_EQ(m->VelomaIsInit(), 0);
}

TEST(Init, LogLinesOfInitAndExit) {
    rt::LibDir dir;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    m->VelomaFaxDebug(1);
    EXPECT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    rt::LibDir noLib(rt::Double::None, true);
    // Debug is not called again, so this init's lines still go to the log under `dir`, though it
    // was given another directory.
    EXPECT_EQ(m->VelomaFaxInit(noLib.path().c_str()), 0);
    m.Unload();  // the exit steps still log at unload; the logout inside the destruction does not
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& l : rt::ParseLog(rt::ReadFile(rt::JoinPath(rt::JoinPath(dir.path(), "FAX_LOG"), "SelmFax.log"))))
        got.emplace_back(l.name, l.msg);
    // The first init ran before logging was on and left no line. Each later init gives six: four
    // from the exit steps it begins with, then an empty one and its result. Two inits and the four
    // lines of the unload make 16.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CVelomaFaxClient::ClearDestAddr", ""},
        {"CVelomaFaxClient::ClearDestAddr", "[FAX CLEAR ADDR]"},
        {"CVelomaFaxClient::ExitVelomaFax", ""},
        {"CVelomaFaxClient::ExitVelomaFax", "[EXIT VELOMAFAX]"},
        {"CVelomaFaxClient::InitVelomaFax", ""},
        {"CVelomaFaxClient::InitVelomaFax", "[INIT VELOMAFAX OK]"},
        {"CVelomaFaxClient::ClearDestAddr", ""},
        {"CVelomaFaxClient::ClearDestAddr", "[FAX CLEAR ADDR]"},
        {"CVelomaFaxClient::ExitVelomaFax", ""},
        {"CVelomaFaxClient::ExitVelomaFax", "[EXIT VELOMAFAX]"},
        {"CVelomaFaxClient::InitVelomaFax", ""},
        {"CVelomaFaxClient::InitVelomaFax", "[INIT VELOMAFAX] lumCLIB.dll FILE NOT FOUND"},
        {"CVelomaFaxClient::ClearDestAddr", ""},
        {"CVelomaFaxClient::ClearDestAddr", "[FAX CLEAR ADDR]"},
        {"CVelomaFaxClient::ExitVelomaFax", ""},
        {"CVelomaFaxClient::ExitVelomaFax", "[EXIT VELOMAFAX]"},
    };
    EXPECT_EQ(got, expected);
}

}  // namespace

namespace {

TEST(FreeList, ReleasesOnceAndKeepsTheCount) {
    rt::Module m;
    m->VelomaFreeList(nullptr);  // a null record is left alone
    // A count of 7 with no array behind it: the null pointer alone must mean that there is nothing
    // to release, and the count stays as it was. No init is needed before the call.
    tag_FAX_JOBID_LIST never = {7, nullptr};
    m->VelomaFreeList(&never);
    EXPECT_EQ(never.nCount, 7);
    EXPECT_EQ(never.pJobIdInfo, nullptr);
}

}  // namespace
