// Faults of the host's environment: the log's directory or file taken away
// or blocked between lines, the current directory deleted or deeper than
// 260 bytes, the fax client library's file replaced after it was loaded.
// Through all of them every operation keeps its result and its last error,
// and every line that can be written is written.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tests/support/harness.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

class Environment : public ::testing::Test {
protected:
    std::string LogDir() const { return dir / "FAX_LOG"; }
    std::string LogFile() const { return rt::JoinPath(LogDir(), "SelmFax.log"); }
    // An operation that logs: it must succeed whatever happens to the log.
    void Add(const std::string& name) {
        ASSERT_EQ(m->VelomaAddFaxNumber(name.c_str(), "0212345678"), 1) << name;
        EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0) << name;
    }
    // Whether every line of that operation is in the log file.
    bool Logged(const std::string& name) const {
        if (!rt::Exists(LogFile())) return false;
        std::vector<std::string> msgs = rt::LogMessages(LogFile());
        return std::find(msgs.begin(), msgs.end(), "[FAX ADD ADDR] NAME        : " + name) != msgs.end();
    }
    void SetUp() override {
        ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
        m->VelomaFaxDebug(1);
    }
    rt::LibDir dir;
    rt::Module m;
};

TEST_F(Environment, LogDirectoryThatCannotBeCreatedDropsLinesUntilItCan) {
    m->VelomaFaxExit();
    fs::remove_all(LogDir());
    // Something that is not a directory has its name.
    rt::WriteFile(LogDir(), "not a directory");
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    m->VelomaFaxDebug(1);
    Add("while-blocked");
    EXPECT_EQ(rt::ReadFile(LogDir()), "not a directory");
    fs::remove(LogDir());
    Add("once-free");
    EXPECT_TRUE(Logged("once-free")) << "the directory is made again when a line finds it missing";
    EXPECT_FALSE(Logged("while-blocked"));
}

TEST_F(Environment, LogDirectoryGoneOrBlockedBetweenLines) {
    Add("first");
    fs::remove_all(LogDir());
    Add("after-delete");
    EXPECT_TRUE(Logged("after-delete"));

    // The directory turns into something lines cannot be written into.
    fs::remove_all(LogDir());
    rt::WriteFile(LogDir(), "blocked");
    Add("while-blocked");
    fs::remove(LogDir());
    Add("once-free");
    EXPECT_TRUE(Logged("once-free"));
}

TEST_F(Environment, LogFileDeletedOrReplacedBetweenLines) {
    Add("first");
    fs::remove(LogFile());
    Add("after-delete");
    std::vector<std::string> msgs = rt::LogMessages(LogFile());
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.front(), "") << "the new file starts with the operation's entry line";
    EXPECT_TRUE(Logged("after-delete"));

    // Replaced by another log: the lines go on at its end.
    const std::string other = rt::ReadFile(LogFile());
    fs::remove(LogFile());
    rt::WriteFile(LogFile(), other);
    Add("after-replace");
    EXPECT_EQ(rt::ReadFile(LogFile()).compare(0, other.size(), other), 0);
    EXPECT_TRUE(Logged("after-replace"));

    // Replaced by a directory: nothing can be written, nothing fails.
    fs::remove(LogFile());
    fs::create_directory(LogFile());
    Add("while-directory");
    fs::remove(LogFile());
    Add("after-directory");
    EXPECT_TRUE(Logged("after-directory"));
}

// Leaves the current directory as it found it.
class CurrentDirScope {
public:
    CurrentDirScope() : m_saved(rt::CurrentDir()) {}
    ~CurrentDirScope() { rt::SetCurrentDir(m_saved); }

private:
    std::string m_saved;
};

#if !defined(_WIN32)
struct DirId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const DirId& o) const { return dev == o.dev && ino == o.ino; }
};
DirId CurrentDirId() {
    struct stat st;
    EXPECT_EQ(stat(".", &st), 0);
    return {st.st_dev, st.st_ino};
}
#endif

TEST_F(Environment, CurrentDirectoryDeletedUnderTheModule) {
    CurrentDirScope keep;
    std::string gone;
    {
        rt::TempDir t;
        gone = t.path();
    }
    fs::create_directory(gone);
    rt::SetCurrentDir(gone);
    std::error_code ec;
    fs::remove(gone, ec);
    if (ec || rt::Exists(gone)) GTEST_SKIP() << "this platform keeps a process's current directory from being deleted";
#if !defined(_WIN32)
    const DirId before = CurrentDirId();
#endif

    // The library's directory is known: the login works and returns the
    // process to where it was, deleted or not.
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    EXPECT_EQ(dir.control().calls[TD_BIND].cwd, dir.path());
#if !defined(_WIN32)
    EXPECT_TRUE(CurrentDirId() == before) << "the login left the process in another directory";
#endif
    m->VelomaFaxLogout();
    Add("logged");
    EXPECT_TRUE(Logged("logged"));

    // Nothing names the library's directory now: nothing is found, and no
    // log directory appears anywhere else.
    const bool rootLogBefore = rt::Exists("/FAX_LOG");
    EXPECT_EQ(m->VelomaFaxInit(nullptr), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_CONF_NOT_FOUND);
    m->VelomaFaxDebug(1);
    m->VelomaFaxExit();
    const bool rootLogAfter = rt::Exists("/FAX_LOG");
    if (rootLogAfter && !rootLogBefore) fs::remove_all("/FAX_LOG", ec);
    EXPECT_EQ(rootLogAfter, rootLogBefore) << "a log directory was made at the file system's root";
    // Nor in whatever directory the process moves to later.
    rt::TempDir later;
    rt::SetCurrentDir(later.path());
    m->VelomaFaxExit();
    EXPECT_TRUE(rt::ListDir(later.path()).empty());
}

// The current directory however long (on Windows only the wide API reads
// one beyond 260 bytes).
std::string LongCurrentDir() {
#if defined(_WIN32)
    std::wstring w(GetCurrentDirectoryW(0, nullptr), L'\0');
    w.resize(GetCurrentDirectoryW(static_cast<DWORD>(w.size()), w.data()));
    return std::string(w.begin(), w.end());
#else
    return fs::current_path().string();
#endif
}

// Removes a tree whose paths pass 260 bytes (on Windows only names with
// the long-path prefix reach that far).
struct RemoveLongTree {
    std::string root;
    ~RemoveLongTree() {
        std::error_code ec;
#if defined(_WIN32)
        fs::remove_all(fs::path("\\\\?\\" + root), ec);
#else
        fs::remove_all(root, ec);
#endif
    }
};

TEST(LongCurrentDirectory, InitLoginAndLogWorkBeyond260Bytes) {
    rt::LibDir lib;
    rt::TempDir base;
    std::string deep = base.path();
    while (deep.size() < 300) deep = rt::JoinPath(deep, "a-directory-name-of-forty-characters-xx");
    std::error_code ec;
    fs::create_directories(deep, ec);
    RemoveLongTree cleanup{base.path()};
    CurrentDirScope keep;
    if (!ec) fs::current_path(deep, ec);
    if (ec) GTEST_SKIP() << "this platform keeps the current directory shorter: " << ec.message();
    ASSERT_EQ(LongCurrentDir(), deep);
    fs::copy_file(lib / "lumioCLIB.dll", rt::JoinPath(deep, "lumioCLIB.dll"));
    rt::WriteFile(rt::JoinPath(deep, "lumio.conf"), "[service]\n");

    rt::Module m;
    // The library of the current directory, found there and nowhere else.
    ASSERT_EQ(m->VelomaFaxInit(nullptr), 1) << m->VelomaFaxLastErrorCode();
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    EXPECT_EQ(LongCurrentDir(), deep);
    m->VelomaFaxLogout();
    // The library elsewhere: the login visits its directory and comes back.
    ASSERT_EQ(m->VelomaFaxInit(lib.path().c_str()), 1);
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    EXPECT_EQ(lib.control().calls[TD_BIND].cwd, lib.path());
    EXPECT_EQ(LongCurrentDir(), deep) << "the login must bring the process back";
    m->VelomaFaxLogout();
    m->VelomaFaxExit();
}

// A library directory that only the module holds the library of, so a
// later load really reads the file again.
class ReplacedLibrary : public ::testing::Test {
protected:
    std::string Lib() const { return dir / "lumioCLIB.dll"; }
    std::string Double(const char* kind) const { return rt::JoinPath(rt::JoinPath(rt::ExeDir(), kind), "lumioCLIB.dll"); }
    void SetUp() override {
        rt::CopyOver(Double("td_full"), Lib());
        ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    }
    // Moves the loaded file aside, the way an installer replaces a library in use.
    void MoveAside() {
        std::error_code ec;
        fs::rename(Lib(), dir / "lumioCLIB.old", ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    rt::LibDir dir{rt::Double::None};
    rt::Module m;
};

TEST_F(ReplacedLibrary, TheLoadedLibraryServesUntilTheNextInitLoadsTheNewFile) {
    MoveAside();
    rt::CopyOver(Double("td_empty"), Lib());
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1) << "the loaded library still answers";
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), 0);
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_FUNCTION_NOT_FOUND) << "the new file is the one loaded now";
}

TEST_F(ReplacedLibrary, GoneOrNotALibraryAnyMore) {
    MoveAside();
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    EXPECT_EQ(m->VelomaFaxInit(dir.path().c_str()), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_LIB_NOT_FOUND);
    rt::WriteFile(Lib(), "this is not a library any more\n");
    EXPECT_EQ(m->VelomaFaxInit(dir.path().c_str()), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_LIB_NOT_LOADED);
    EXPECT_EQ(m->VelomaIsInit(), 0);
    // The session the module still counts is ended against the restored library.
    fs::remove(Lib());
    rt::CopyOver(Double("td_full"), Lib());
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 0);
    EXPECT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_LOGGED_IN);
    m->VelomaFaxLogout();
    EXPECT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
}

}  // namespace
