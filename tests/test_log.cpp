// The log writer: the layout of a line, rotation, its lock, and where the
// module puts the log.
#include <filesystem>
#include <thread>

#include "log/fax_log.h"
#include "tests/support/harness.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

using ravofax::CFaxLog;

const ravofax::Logger kRotation("CFaxLogTest::Rotation");
const ravofax::Logger kMode("CFaxLogTest::Mode");
const ravofax::Logger kThread("CVelomaFaxClient::Thread_Test");

std::string Format(const char* name, int line, const char* fmt, ...) {
    char buf[ravofax::kLogLineBuffer];
    va_list ap;
    va_start(ap, fmt);
    size_t n = ravofax::FormatLogLine(buf, platform::LocalTime{2026, 3, 7, 9, 5, 1}, name, line, fmt, ap);
    va_end(ap);
    return std::string(buf, n);
}

TEST(LogLine, Layout) {
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {"short name right-aligned, small line number padded",
         Format("CVelomaFaxClient::AddDestAddr", 7, "[FAX ADD ADDR] ADD"),
         "20260307 090501[ CVelomaFaxClient::AddDestAddr():  7]: [FAX ADD ADDR] ADD\n"},
        {"long name written whole",
         Format("CVelomaFaxClient::VelomaFaxSendDetailInfo", 1234, "%d", 5),
         "20260307 090501[CVelomaFaxClient::VelomaFaxSendDetailInfo():1234]: 5\n"},
        {"empty format", Format("X", 100, ""), "20260307 090501[                             X():100]: \n"},
        {"message ending in a line feed gets no second one", Format("X", 1, "a\n"),
         "20260307 090501[                             X():  1]: a\n"},
        {"CR and LF inside the message become blanks, so no text starts a line of its own",
         Format("X", 1, "[FAX ADD ADDR] NAME : %s", "A\r\n20990101 000000[x():  1]: [LOGIN OK]\n\r"),
         "20260307 090501[                             X():  1]: [FAX ADD ADDR] NAME : A  20990101 000000[x():  1]: "
         "[LOGIN OK]  \n"},
        {"a CR before the final line feed is inside the message", Format("X", 1, "a\r\n"),
         "20260307 090501[                             X():  1]: a \n"},
        {"other control characters stay", Format("X", 1, "a\tb\x1b"),
         "20260307 090501[                             X():  1]: a\tb\x1b\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(LogLine, LongMessageIsCutTo10238Characters) {
    std::string big(20000, 'x');
    std::string line = Format("CVelomaFaxClient::VelomaFaxJobList", 5, "%s", big.c_str());
    ASSERT_EQ(line.size(), 10239u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line[10237], 'x');
    // Exactly at the limit: still one line feed, right after it.
    std::string exact(10238 - 15 - 30 - 3 - 3 - 3 - 4, 'y');
    line = Format("CVelomaFaxClient::VelomaFaxJobList", 5, "%s", exact.c_str());
    EXPECT_EQ(line.size(), 10239u);
}

TEST(LogLine, LineFeedsReachTheFileAsCrLf) {
    char out[16];
    size_t n = ravofax::ToCrLf("a\nb\n", 4, out);
    EXPECT_EQ(std::string(out, n), "a\r\nb\r\n");
}

// A log of its own, as the module's global one.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        ravofax::g_pFaxLog = &m_log;
        m_log.OpenLog(m_dir.path(), 1);
    }
    void TearDown() override { ravofax::g_pFaxLog = nullptr; }
    std::string Path(const std::string& suffix = "") const { return m_dir / ("SelmFax.log" + suffix); }
    // One line of exactly `bytes` bytes on disk (CR LF included).
    void WriteLineOf(size_t bytes) {
        std::string msg(bytes - 2 - 15 - 30 - 3 - 3 - 3 - 1, 'm');
        kRotation("%s", msg.c_str());
    }
    rt::TempDir m_dir;
    CFaxLog m_log;
};

// Whatever the host's umask, the log is its user's alone where files have
// modes; on Windows a file takes its folder's permissions and is only looked for.
class PermissiveUmask {
public:
#if defined(_WIN32)
    PermissiveUmask() {}
#else
    PermissiveUmask() : m_saved(umask(0)) {}
    ~PermissiveUmask() { umask(m_saved); }

private:
    mode_t m_saved;
#endif
};

void ExpectMode(const std::string& path, unsigned mode) {
    ASSERT_TRUE(rt::Exists(path)) << path;
#if !defined(_WIN32)
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, mode) << path;
#else
    (void)mode;
#endif
}

TEST_F(LogFile, EveryFileIsTheUsersAloneAcrossRotations) {
    PermissiveUmask umask0;
    kMode("first");
    ExpectMode(Path(), 0600);
    rt::WriteFile(Path(), std::string(1048576, 'c'));  // the same file, now full
    kMode("rotates");
    ExpectMode(Path(".1"), 0600);
    kMode("next");
    ExpectMode(Path(), 0600);
    EXPECT_EQ(rt::LogMessages(Path()), std::vector<std::string>{"next"});
}

TEST_F(LogFile, RotatesAfterTheLineThatReachesTheLimit) {
    for (int i = 0; i < 104; ++i) WriteLineOf(10000);
    WriteLineOf(1048576 - 1040000 - 1);  // one byte short of the limit: no rotation
    EXPECT_FALSE(rt::Exists(Path(".1")));
    WriteLineOf(100);  // this one crosses it and is the last line of the old file
    ASSERT_TRUE(rt::Exists(Path(".1")));
    EXPECT_FALSE(rt::Exists(Path()));
    EXPECT_EQ(rt::ReadFile(Path(".1")).size(), 1048576u - 1 + 100);
    kRotation("next");
    EXPECT_EQ(rt::LogMessages(Path()), std::vector<std::string>{"next"});
}

TEST_F(LogFile, GenerationsShiftIntoTheFirstGap) {
    for (int g : {1, 2, 4}) rt::WriteFile(Path("." + std::to_string(g)), "gen" + std::to_string(g));
    rt::WriteFile(Path(), std::string(1048576, 'c'));
    kRotation("x");
    EXPECT_EQ(rt::ReadFile(Path(".2")), "gen1");
    EXPECT_EQ(rt::ReadFile(Path(".3")), "gen2");
    EXPECT_EQ(rt::ReadFile(Path(".5")), "gen4");
    EXPECT_FALSE(rt::Exists(Path(".4")));
    EXPECT_EQ(rt::ReadFile(Path(".1")).substr(0, 4), "cccc");
}

TEST_F(LogFile, TenGenerationsShiftAndTheOldestGoes) {
    for (int g = 1; g <= 10; ++g) rt::WriteFile(Path("." + std::to_string(g)), "gen" + std::to_string(g));
    rt::WriteFile(Path(), std::string(1048576, 'c'));
    kRotation("x");
    for (int g = 2; g <= 10; ++g) EXPECT_EQ(rt::ReadFile(Path("." + std::to_string(g))), "gen" + std::to_string(g - 1));
    EXPECT_FALSE(rt::Exists(Path(".11")));
    EXPECT_EQ(rt::ListDir(m_dir.path()).size(), 10u);
}

// A file kept open the way a log viewer keeps it: on Windows it can then be
// neither renamed nor deleted; elsewhere holding it blocks nothing.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path) {
#if defined(_WIN32)
        m_handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(m_handle, INVALID_HANDLE_VALUE) << path;
#else
        m_file = fopen(path.c_str(), "rb");
        EXPECT_NE(m_file, nullptr) << path;
#endif
    }
    ~HeldOpen() { Release(); }
    void Release() {
#if defined(_WIN32)
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
#else
        if (m_file) fclose(m_file);
        m_file = nullptr;
#endif
    }

private:
#if defined(_WIN32)
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    FILE* m_file = nullptr;
#endif
};

// Whatever keeps one file of the log from moving, the rotation loses no
// generation and no line: the log grows meanwhile and rotates once the way
// is clear.
TEST_F(LogFile, AFileThatCannotMoveLosesNoGenerationAndNoLine) {
    struct Case {
        const char* what;
        std::string blocked;  // the generation's suffix, "" for the current file
        bool directory;       // something in the generation's way instead of a holder
    };
    const Case cases[] = {
        {"a viewer holds the current file", "", false},
        {"a viewer holds generation 2", ".2", false},
        {"a viewer holds the oldest generation", ".10", false},
        {"a directory stands where the oldest generation goes", ".10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : rt::ListDir(m_dir.path())) std::filesystem::remove_all(m_dir / f);
        const int gens = c.blocked == ".10" ? 9 : 3;
        for (int g = 1; g <= gens; ++g) rt::WriteFile(Path("." + std::to_string(g)), "gen" + std::to_string(g));
        if (c.blocked == ".10") rt::WriteFile(Path(".10"), "gen10");
        rt::WriteFile(Path(), std::string(1048576, 'c'));
        std::unique_ptr<HeldOpen> holder;
        if (c.directory) {
            std::filesystem::remove(Path(c.blocked));
            std::filesystem::create_directory(Path(c.blocked));
            rt::WriteFile(rt::JoinPath(Path(c.blocked), "in-the-way"), "x");
        } else {
            holder = std::make_unique<HeldOpen>(Path(c.blocked));
        }
        // More lines than there are generations: a rotation that shifts
        // again after every failed one would push them all out.
        for (int i = 0; i < 12; ++i) kRotation("held %d", i);
        if (holder) holder->Release();
        if (c.directory) std::filesystem::remove_all(Path(c.blocked));
        kRotation("released");
        kRotation("after");

        std::string all;
        for (int g = 10; g >= 1; --g) {
            std::string p = Path("." + std::to_string(g));
            if (rt::Exists(p)) all += rt::ReadFile(p) + "\n";
        }
        ASSERT_TRUE(rt::Exists(Path()));
        all += rt::ReadFile(Path());
        for (int g = 1; g <= gens; ++g) EXPECT_NE(all.find("gen" + std::to_string(g) + "\n"), std::string::npos) << g;
        for (int i = 0; i < 12; ++i) EXPECT_NE(all.find("held " + std::to_string(i) + "\r\n"), std::string::npos) << i;
        EXPECT_NE(all.find(std::string(1048576, 'c')), std::string::npos);
        EXPECT_LT(rt::ReadFile(Path()).size(), 1048576u) << "rotated once the way was clear";
        EXPECT_EQ(rt::LogMessages(Path()).back(), "after");
    }
}

// The log's file calls failed through the platform's table, the same way on
// every system: the calls whose path ends in `suffix` fail while `failures`
// lasts; the others reach the system.
struct FileCallFault {
    static inline platform::FileCalls system = platform::g_fileCalls;
    static inline std::string suffix;
    static inline int failures = 0;
    static bool Fails(const char* path) {
        std::string p = path;
        if (failures == 0 || p.size() < suffix.size() || p.compare(p.size() - suffix.size(), suffix.size(), suffix))
            return false;
        --failures;
        return true;
    }
    static int OpenAppend(const char* path) { return Fails(path) ? -1 : system.openAppend(path); }
    static int Rename(const char* from, const char* to) { return Fails(from) ? -1 : system.rename(from, to); }
    static int Remove(const char* path) { return Fails(path) ? -1 : system.remove(path); }

    FileCallFault(void (*arm)(platform::FileCalls&), std::string pathSuffix, int count) {
        suffix = std::move(pathSuffix);
        failures = count;
        arm(platform::g_fileCalls);
    }
    ~FileCallFault() { platform::g_fileCalls = system; }
};

TEST_F(LogFile, AFailedOpenLosesThatLineAndTheNextTriesAgain) {
    {
        FileCallFault fault([](platform::FileCalls& f) { f.openAppend = FileCallFault::OpenAppend; }, "SelmFax.log",
                            1000);
        kRotation("lost");
        EXPECT_FALSE(rt::Exists(Path()));
    }
    kRotation("kept");
    EXPECT_EQ(rt::LogMessages(Path()), std::vector<std::string>{"kept"});
}

// A rename or remove of the rotation that fails stops it where it is: the
// log grows, the next line tries again from that step, and once the call
// succeeds every generation and every line is still there.
TEST_F(LogFile, AFailedRenameOrRemoveLosesNoGenerationAndNoLine) {
    struct Case {
        const char* what;
        void (*arm)(platform::FileCalls&);
        const char* suffix;
        int gens;  // generations on disk before
    };
    const Case cases[] = {
        {"the current file cannot be renamed", [](platform::FileCalls& f) { f.rename = FileCallFault::Rename; },
         "SelmFax.log", 3},
        {"generation 2 cannot be renamed", [](platform::FileCalls& f) { f.rename = FileCallFault::Rename; }, ".2", 3},
        {"the oldest generation cannot be removed", [](platform::FileCalls& f) { f.remove = FileCallFault::Remove; },
         ".10", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : rt::ListDir(m_dir.path())) std::filesystem::remove_all(m_dir / f);
        for (int g = 1; g <= c.gens; ++g) rt::WriteFile(Path("." + std::to_string(g)), "gen" + std::to_string(g));
        rt::WriteFile(Path(), std::string(1048576, 'c'));
        {
            FileCallFault fault(c.arm, c.suffix, 5);
            for (int i = 0; i < 12; ++i) kRotation("held %d", i);
        }
        kRotation("after");

        std::string all;
        for (int g = 10; g >= 1; --g)
            if (rt::Exists(Path("." + std::to_string(g)))) all += rt::ReadFile(Path("." + std::to_string(g))) + "\n";
        all += rt::ReadFile(Path());
        // A full rotation drops the oldest of ten generations: only it may go.
        for (int g = 1; g <= std::min(c.gens, 9); ++g)
            EXPECT_NE(all.find("gen" + std::to_string(g) + "\n"), std::string::npos) << g;
        for (int i = 0; i < 12; ++i) EXPECT_NE(all.find("held " + std::to_string(i) + "\r\n"), std::string::npos) << i;
        EXPECT_NE(all.find(std::string(1048576, 'c')), std::string::npos);
        EXPECT_LT(rt::ReadFile(Path()).size(), 1048576u) << "rotated once the call succeeded";
    }
}

TEST_F(LogFile, ConcurrentWritersAcrossRotationsLoseAndSplitNoLine) {
    constexpr int kThreads = 8, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            std::string pad(900, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) kThread("%d %d %s", t, i, pad.c_str());
        });
    for (auto& th : threads) th.join();
    std::vector<int> next(kThreads, 0);
    size_t total = 0;
    // Oldest generation first, so each thread's lines appear in order.
    for (int g = 10; g >= 0; --g) {
        std::string p = g ? Path("." + std::to_string(g)) : Path();
        if (!rt::Exists(p)) continue;
        for (const rt::LogLine& l : rt::ParseLog(rt::ReadFile(p))) {
            int t = -1, i = -1;
            ASSERT_EQ(sscanf(l.msg.c_str(), "%d %d", &t, &i), 2) << l.raw;
            ASSERT_TRUE(t >= 0 && t < kThreads);
            EXPECT_EQ(i, next[t]++);
            EXPECT_EQ(l.msg.size(), std::to_string(t).size() + std::to_string(i).size() + 2 + 900);
            ++total;
        }
    }
    EXPECT_EQ(total, static_cast<size_t>(kThreads * kLines));
    EXPECT_TRUE(rt::Exists(Path(".1"))) << "the run crosses at least one rotation";
}

TEST_F(LogFile, SwitchChangedWhileWritingNeverTearsAPath) {
    rt::TempDir other;
    constexpr int kLines = 2000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) kThread("line");
        done = true;
    });
    for (int i = 0; !done; ++i) m_log.OpenLog(i % 2 ? m_dir.path() : other.path(), 1);
    writer.join();
    // Every line landed whole in one of the two files, nowhere else.
    size_t total = 0;
    for (const rt::TempDir* d : {&m_dir, &other}) {
        std::vector<std::string> files = rt::ListDir(d->path());
        EXPECT_LE(files.size(), 1u);
        if (files.empty()) continue;
        EXPECT_EQ(files[0], "SelmFax.log");
        for (const std::string& msg : rt::LogMessages(*d / "SelmFax.log")) {
            EXPECT_EQ(msg, "line");
            ++total;
        }
    }
    EXPECT_EQ(total, static_cast<size_t>(kLines));
}

// Through the module.
TEST(ModuleLog, NothingIsCreatedBeforeDebugIsCalled) {
    rt::LibDir dir;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    m->VelomaFaxLogin(0, 0, "u", "s");
    m->VelomaFaxLogout();
    m->VelomaFaxExit();
    EXPECT_FALSE(rt::Exists(dir / "FAX_LOG"));
}

TEST(ModuleLog, DebugZeroCreatesTheDirectoryButNoFile) {
    rt::LibDir dir;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    m->VelomaFaxDebug(0);
    m->VelomaFaxExit();
    EXPECT_TRUE(rt::Exists(dir / "FAX_LOG"));
    EXPECT_TRUE(rt::ListDir(dir / "FAX_LOG").empty());
}

TEST(ModuleLog, DebugBeforeInitLogsBesideTheCurrentDirectory) {
    rt::TempDir cwd;
    std::string saved = rt::CurrentDir();
    rt::SetCurrentDir(cwd.path());
    {
        rt::Module m;
        m->VelomaFaxDebug(1);
        m->VelomaFaxExit();
    }
    rt::SetCurrentDir(saved);
    EXPECT_EQ(rt::LogMessages(rt::JoinPath(cwd / "FAX_LOG", "SelmFax.log")),
              (std::vector<std::string>{"", "[FAX CLEAR ADDR]", "", "[EXIT VELOMAFAX]",
                                        // the exit steps at unload still log
                                        "", "[FAX CLEAR ADDR]", "", "[EXIT VELOMAFAX]"}));
}

TEST(ModuleLog, TheLogFolderIsTheUsersAlone) {
    rt::LibDir dir;
    PermissiveUmask umask0;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    m->VelomaFaxDebug(1);
    m->VelomaFaxExit();
    ExpectMode(dir / "FAX_LOG", 0700);
    ExpectMode(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log"), 0600);
}

// A host's text with CR LF in it stays inside its own line.
TEST(ModuleLog, TextsWithLineBreaksCannotForgeALine) {
    rt::LibDir dir;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    m->VelomaFaxDebug(1);
    const char* forged = "A\r\n20990101 000000[x():  1]: [LOGIN OK]";
    ASSERT_EQ(m->VelomaAddFaxNumber(forged, "0212345678"), 1);
    m->VelomaFaxExit();
    // ParseLog insists on the layout of every line: a forged one would fail it.
    const std::vector<rt::LogLine> lines = rt::ParseLog(rt::ReadFile(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log")));
    std::vector<std::string> names;
    for (const rt::LogLine& l : lines) {
        EXPECT_EQ(l.raw.find_first_of("\r\n"), std::string::npos) << l.raw;
        if (l.msg.find("[LOGIN OK]") != std::string::npos) names.push_back(l.name + " " + l.msg);
    }
    EXPECT_EQ(names, std::vector<std::string>{"CVelomaFaxClient::AddDestAddr [FAX ADD ADDR] NAME        : "
                                              "A  20990101 000000[x():  1]: [LOGIN OK]"});
    // The record keeps the name as given: only the log line is changed.
    tag_FAX_DEST_ADDR_LIST list = {0, nullptr};
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    ASSERT_EQ(m->VelomaAddFaxNumber(forged, "0212345678"), 1);
    m->VelomaFaxLogin(0, 0, "u", "s");
    ASSERT_EQ(m->VelomaGetFaxNumbers(&list), 1);
    ASSERT_EQ(list.nCount, 1);
    EXPECT_STREQ(list.pDestAddr[0].szName, forged);
    m->VelomaFreeList(&list);
}

TEST(ModuleLog, TheLogMovesOnlyWithTheNextDebug) {
    rt::LibDir first, second;
    rt::Module m;
    ASSERT_EQ(m->VelomaFaxInit(first.path().c_str()), 1);
    m->VelomaFaxDebug(1);
    ASSERT_EQ(m->VelomaFaxInit(second.path().c_str()), 1);
    EXPECT_FALSE(rt::Exists(second / "FAX_LOG")) << "init does not move the log";
    m->VelomaFaxDebug(1);
    m->VelomaFaxExit();
    std::string firstLog = rt::JoinPath(first / "FAX_LOG", "SelmFax.log");
    std::string secondLog = rt::JoinPath(second / "FAX_LOG", "SelmFax.log");
    EXPECT_EQ(rt::LogMessages(firstLog).back(), "[INIT VELOMAFAX OK]");
    EXPECT_EQ(rt::LogMessages(secondLog).back(), "[EXIT VELOMAFAX]");
}

}  // namespace
