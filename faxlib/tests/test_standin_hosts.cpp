// Several host processes on one state directory, and crashes placed
// exactly: the built ravofax program, run against the stand-in as people and
// scripts run it, killed with SIGKILL at chosen points of its output or,
// under strace, at a chosen system call; the books are then read straight
// from the database. Linux only: strace, FIFOs and signals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "faxlib/tests/standin.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program of its own, its output (stdout and stderr together) read as it comes.
class Proc {
public:
    Proc(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (!env.count(v.substr(0, v.find('=')))) vars.push_back(v);
        }
        for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_reader = std::thread([this, fd = fds[0]] {
            char buf[4096];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_out.append(buf, static_cast<size_t>(n));
                m_lines += static_cast<size_t>(std::count(buf, buf + n, '\n'));
                m_cv.notify_all();
            }
            close(fd);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_eof = true;
            m_cv.notify_all();
        });
    }
    ~Proc() {
        if (m_status == kRunning) {
            Signal(SIGKILL);
            Wait(std::chrono::seconds(20));
        }
        if (m_reader.joinable()) m_reader.join();
    }
    bool Started() const { return m_pid > 0; }
    // True once the output satisfies `done`; a failing test gives up after `limit`.
    bool WaitForOut(const std::function<bool(const std::string&)>& done, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] { return done(m_out); });
    }
    // True once the output has that many whole lines.
    bool WaitForLines(size_t lines, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] { return m_lines >= lines; });
    }
    std::string Out() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_out;
    }
    void Signal(int sig) {
        if (m_pid > 0 && m_status == kRunning) kill(m_pid, sig);
    }
    // The exit code, 128 + the signal that ended it, or -1 when it outlived `limit` (then it is killed).
    int Wait(std::chrono::seconds limit) {
        if (m_status != kRunning || m_pid <= 0) return m_status;
        auto until = Clock::now() + limit;
        int status = 0;
        for (;;) {
            pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) break;
            if (Clock::now() > until) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                m_status = -1;
                return m_status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // What it wrote last may still be in the pipe: read to its end (a
        // process it left behind holding the pipe is given a while).
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_eof; });
        return m_status;
    }

private:
    static constexpr int kRunning = -2;
    pid_t m_pid = -1;
    int m_status = kRunning;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_out;
    size_t m_lines = 0;
    bool m_eof = false;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<int> AcceptedJobs(const std::string& out) {
    std::vector<int> ids;
    static const std::regex re("\\{\"type\":\"accepted\"[^}]*\"job_id\":([0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1]));
    return ids;
}

bool HaveStrace() { return system("strace -V >/dev/null 2>&1") == 0; }

// True once a watch says it is watching: its session is bound.
bool Watching(Proc& watch) {
    return watch.WaitForOut([](const std::string& o) { return Count(o, "\"watching\"") > 0; },
                            std::chrono::seconds(30));
}

// The database of the state directory, read through a connection of the test's own.
class Books {
public:
    explicit Books(const std::string& dir) {
        sqlite3_open_v2((dir + "/lumio.db").c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(m_db, 30000);
    }
    ~Books() { sqlite3_close_v2(m_db); }
    int64_t One(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        int64_t v = -1;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        else
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        sqlite3_finalize(s);
        return v;
    }
    int64_t Balance() { return One("SELECT balance FROM accounts WHERE user_id = CAST('demo' AS BLOB)"); }
    // What the account has paid and not had back: a sub-job still to be sent
    // holds its whole fee, a final one what its pages sent cost.
    int64_t Held() {
        return One(
            "SELECT coalesce(sum(CASE WHEN s.result = 50 THEN j.pages * j.page_fee ELSE s.fee END), 0)"
            " FROM subjobs s JOIN jobs j ON j.job_id = s.job_id");
    }
    // Sub-jobs whose events do not match their result: a final result is
    // reported exactly once, anything else not at all.
    int64_t Misreported() {
        return One(
            "SELECT count(*) FROM subjobs s LEFT JOIN (SELECT job_id, sub_id, count(*) AS n FROM events"
            " WHERE msg_id = 0 GROUP BY job_id, sub_id) e ON e.job_id = s.job_id AND e.sub_id = s.sub_id"
            " WHERE coalesce(e.n, 0) <> (s.result NOT IN (50, 56))");
    }

private:
    sqlite3* m_db = nullptr;
};

class Hosts : public ::testing::Test {
protected:
    static constexpr int64_t kStart = 1000000000;

    void SetUp() override {
        fs::create_directories(Lib());
        st::CopyStandIn(Lib());
        Conf("");
        rt::WriteFile(Doc(), st::Tiff(3));
    }
    std::string Lib() const { return m_dir / "lib"; }
    std::string State() const { return m_dir / "state"; }
    std::string Doc() const { return m_dir / "three.tif"; }
    void Conf(const std::string& extra) {
        rt::WriteFile(Lib() + "/lumio.conf",
                      "[service]\nstate_dir = " + State() +
                          "\nown_number = 0299990000\ndelivery_delay_ms = 0\npage_fee = 1\nstarting_balance = " +
                          std::to_string(kStart) + "\nretry_count = 1\nretry_delay_ms = 0\ninbox_poll_ms = 20\n" +
                          extra + "\n[demo]\nuser_id = demo\nsession_id = demo-session\n");
    }
    std::vector<std::string> Ravofax(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {rt::JoinPath(rt::ExeDir(), "ravofax"), "--lib", Lib(), "--json"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // The same under strace, killed (or failed) at the first of `calls` on `paths`.
    std::vector<std::string> Traced(const std::string& calls, const std::string& inject,
                                    const std::vector<std::string>& paths, const std::vector<std::string>& args) const {
        std::vector<std::string> all = {
            "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e", "inject=" + calls + ":" + inject};
        for (const std::string& p : paths) all.insert(all.end(), {"-P", p});
        std::vector<std::string> program = Ravofax(args);
        all.insert(all.end(), program.begin(), program.end());
        return all;
    }
    // A watch bound and ended, so the state directory is made.
    void MakeState() {
        Proc first(Ravofax({"watch", "--count", "1", "--timeout", "30"}), m_env);
        ASSERT_TRUE(Watching(first));
        first.Signal(SIGTERM);
        first.Wait(std::chrono::seconds(30));
    }
    const std::map<std::string, std::string> m_env = {{"RAVOFAX_USER", "demo"}, {"RAVOFAX_SESSION", "demo-session"}};
    // LeakSanitizer cannot work under ptrace: a traced program of the asan tree goes without it.
    const std::map<std::string, std::string> m_tracedEnv = {
        {"RAVOFAX_USER", "demo"}, {"RAVOFAX_SESSION", "demo-session"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    rt::TempDir m_dir;
};

TEST_F(Hosts, TwoSendsAtOnceAreEachStoredOnceWithTheirCharge) {
    std::set<int> ids;
    for (int round = 0; round < 20; ++round) {
        Proc a(Ravofax({"send", "--to", "a=0212345678", "--to", "b=0212345679", "--file", Doc()}), m_env);
        Proc b(Ravofax({"send", "--to", "c=0212345670", "--file", Doc()}), m_env);
        ASSERT_EQ(a.Wait(std::chrono::seconds(60)), 0) << a.Out();
        ASSERT_EQ(b.Wait(std::chrono::seconds(60)), 0) << b.Out();
        for (Proc* p : {&a, &b}) {
            std::vector<int> got = AcceptedJobs(p->Out());
            ASSERT_EQ(got.size(), 1u) << p->Out();
            EXPECT_TRUE(ids.insert(got[0]).second) << "job " << got[0] << " given twice";
        }
    }
    Books books(State());
    EXPECT_EQ(books.One("SELECT count(*) FROM jobs"), 40);
    EXPECT_EQ(books.One("SELECT count(*) FROM subjobs"), 60);
    for (int id : ids) EXPECT_EQ(books.One("SELECT count(*) FROM jobs WHERE job_id = " + std::to_string(id)), 1);
    EXPECT_EQ(books.Balance(), kStart - books.Held());
    EXPECT_EQ(books.Misreported(), 0);
}

TEST_F(Hosts, ASendFromASecondTerminalWhileAnotherWaitsIsKeptAndDelivered) {
    Conf("delivery_delay_ms = 300\n");
    Proc waiting(Ravofax({"send", "--wait", "--to", "a=0212345678", "--to", "b=0212345679", "--file", Doc()}), m_env);
    ASSERT_TRUE(
        waiting.WaitForOut([](const std::string& o) { return Count(o, "\"accepted\"") > 0; }, std::chrono::seconds(30)))
        << waiting.Out();
    Proc second(Ravofax({"send", "--to", "c=0212345670", "--file", Doc()}), m_env);
    ASSERT_EQ(second.Wait(std::chrono::seconds(60)), 0) << second.Out();
    ASSERT_EQ(waiting.Wait(std::chrono::seconds(60)), 0) << waiting.Out();
    EXPECT_EQ(Count(waiting.Out(), "\"type\":\"result\""), 2u);
    const int job = AcceptedJobs(second.Out()).at(0);
    // The waiting host's session was bound when the second job fell due.
    Proc watch(Ravofax({"send", "--wait", "--to", "d=0212345671", "--file", Doc()}), m_env);
    ASSERT_EQ(watch.Wait(std::chrono::seconds(60)), 0) << watch.Out();
    Books books(State());
    EXPECT_EQ(books.One("SELECT result FROM subjobs WHERE job_id = " + std::to_string(job)), 0);
    EXPECT_EQ(books.Balance(), kStart - books.Held());
}

TEST_F(Hosts, WatchInOneTerminalSeesTheResultsOfASendInAnother) {
    Proc watch(Ravofax({"watch", "--count", "3", "--timeout", "60"}), m_env);
    ASSERT_TRUE(Watching(watch)) << watch.Out();
    Proc send(Ravofax({"send", "--to", "a=0212345678", "--to", "own=0299990000", "--file", Doc()}), m_env);
    ASSERT_EQ(send.Wait(std::chrono::seconds(60)), 0) << send.Out();
    ASSERT_EQ(watch.Wait(std::chrono::seconds(60)), 0) << watch.Out();
    const std::string out = watch.Out();
    const int job = AcceptedJobs(send.Out()).at(0);
    EXPECT_EQ(Count(out, "\"type\":\"result\",\"job_id\":" + std::to_string(job)), 2u) << out;
    EXPECT_EQ(Count(out, "\"type\":\"received\""), 1u) << out;
}

// Killed at a hundred points of a broadcast: after each, what the account
// paid is exactly what its stored sub-jobs hold, to the unit, and every
// accepted job is there.
TEST_F(Hosts, KillsDuringABroadcastLeaveTheBooksBalanced) {
    constexpr int kDestinations = 2000;
    std::string csv = "name,number\n";
    const char* special[] = {"0000000001", "0000000003", "0000000005", "0000000006", "0000000008", "0299990000"};
    for (int i = 0; i < kDestinations; ++i)
        csv += "n" + std::to_string(i) + "," + (i < 6 ? std::string(special[i]) : "03" + std::to_string(10000000 + i)) +
               "\n";
    const std::string list = m_dir / "destinations.csv";
    rt::WriteFile(list, csv);
    std::mt19937 rng(20261224);
    std::set<int> accepted;
    int beforeAccepted = 0, beforeResults = 0, amongResults = 0, after = 0;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int rounds = 20;  // each round a sanitized program: fewer, for the time of the whole run
#else
    const int rounds = 100;
#endif
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        Proc p(Ravofax({"send", "--wait", "--to-file", list, "--file", Doc()}), m_env);
        ASSERT_TRUE(p.Started());
        const int at = static_cast<int>(rng() % (kDestinations + 200));
        if (at < 200) {
            // Anywhere from the start to the submission's commit.
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        } else {
            // After the line that says it was accepted, one line per result.
            p.WaitForLines(static_cast<size_t>(at - 200) + 1, std::chrono::seconds(60));
        }
        p.Signal(SIGKILL);
        p.Wait(std::chrono::seconds(60));
        const std::vector<int> ids = AcceptedJobs(p.Out());
        for (int id : ids) accepted.insert(id);
        const size_t results = Count(p.Out(), "\"type\":\"result\"");
        ++(ids.empty()               ? beforeAccepted
           : results == 0            ? beforeResults
           : results < kDestinations ? amongResults
                                     : after);
        Books books(State());
        if (books.One("SELECT count(*) FROM sqlite_master WHERE name = 'accounts'") == 0) continue;
        ASSERT_EQ(books.Balance(), kStart - books.Held()) << "killed after " << results << " results";
        if (round % 10 == 9) {
            ASSERT_EQ(books.Misreported(), 0);
        }
    }
    std::printf(
        "killed %d times before the job was accepted, %d before its first result, %d among its results, "
        "%d after the last\n",
        beforeAccepted, beforeResults, amongResults, after);
    // One more send, waited for: the worker delivers whatever the kills left first.
    Proc last(Ravofax({"send", "--wait", "--to", "a=0212345678", "--file", Doc()}), m_env);
    ASSERT_EQ(last.Wait(std::chrono::seconds(120)), 0) << last.Out();
    Books books(State());
    for (int id : accepted)
        EXPECT_EQ(books.One("SELECT subs FROM jobs WHERE job_id = " + std::to_string(id)), kDestinations) << id;
    EXPECT_EQ(books.One("SELECT count(*) FROM subjobs WHERE result = 50"), 0);
    EXPECT_EQ(books.Balance(), kStart - books.Held());
    EXPECT_EQ(books.Misreported(), 0);
    EXPECT_EQ(books.One("SELECT count(*) FROM mailbox"), books.One("SELECT count(*) FROM jobs") - 1)
        << "one fax to the own number per broadcast";
}

TEST_F(Hosts, AFaxDroppedIntoTheInboxArrivesExactlyOnceAcrossAKill) {
    if (!HaveStrace()) GTEST_SKIP() << "strace places the kill";
    ASSERT_NO_FATAL_FAILURE(MakeState());
    const std::string inbox = State() + "/inbox";
    struct Case {
        const char* what;
        bool committed;
    } cases[] = {
        // Filed and committed; killed as the file is taken out of the inbox.
        {"after the commit", true},
        // Killed as the image is renamed into the mailbox, before the commit
        // (strace matches a rename by the name it moves).
        {"before the commit", false},
    };
    int faxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "0212345678_" + std::to_string(faxes) + ".txt";
        const std::string image = State() + "/mailbox/fax_" + std::to_string(faxes + 1) + ".txt.tmp";
        rt::WriteFile(m_dir / "drop.tmp", std::string("fax ") + c.what);
        fs::rename(m_dir / "drop.tmp", inbox + "/" + name);
        Proc killed(c.committed
                        ? Traced("unlink,unlinkat", "signal=KILL", {inbox + "/" + name}, {"watch", "--timeout", "30"})
                        : Traced("rename,renameat,renameat2", "signal=KILL", {image}, {"watch", "--timeout", "30"}),
                    m_tracedEnv);
        EXPECT_EQ(killed.Wait(std::chrono::seconds(60)), 128 + SIGKILL) << killed.Out();
        // The next host takes up what the killed one left: the fax arrives once.
        rt::WriteFile(m_dir / "drop.tmp", "a marker");
        fs::rename(m_dir / "drop.tmp", inbox + "/0999_marker" + std::to_string(faxes) + ".txt");
        Proc next(Ravofax({"watch", "--count", "1", "--timeout", "30"}), m_env);
        ASSERT_EQ(next.Wait(std::chrono::seconds(60)), 0) << next.Out();
        faxes += 2;
        Books books(State());
        EXPECT_EQ(books.One("SELECT count(*) FROM mailbox"), faxes);
        EXPECT_EQ(books.One("SELECT count(*) FROM mailbox WHERE sender = CAST('0212345678' AS BLOB)"), faxes / 2);
        EXPECT_EQ(rt::ListDir(inbox), std::vector<std::string>{}) << "every file is taken, once";
    }
}

TEST_F(Hosts, AFaxThatCannotLeaveTheInboxIsReceivedOnceAndNotReadAgain) {
    if (!HaveStrace()) GTEST_SKIP() << "strace makes the removal fail";
    ASSERT_NO_FATAL_FAILURE(MakeState());
    const std::string file = State() + "/inbox/0212345678_stuck.txt";
    rt::WriteFile(m_dir / "drop.tmp", "stuck");
    fs::rename(m_dir / "drop.tmp", file);
    // Many looks at the inbox (every 20 ms) while the file cannot be removed.
    Proc watch(Traced("unlink,unlinkat", "error=EACCES", {file}, {"watch", "--timeout", "2"}), m_tracedEnv);
    ASSERT_EQ(watch.Wait(std::chrono::seconds(60)), 0) << watch.Out();
    EXPECT_EQ(Count(watch.Out(), "\"type\":\"received\""), 1u) << watch.Out();
    EXPECT_TRUE(rt::Exists(file));
    Books books(State());
    EXPECT_EQ(books.One("SELECT count(*) FROM mailbox"), 1);
    EXPECT_EQ(Count(rt::ReadFile(State() + "/lumio.log"), "is received but cannot be removed"), 1u);
}

TEST_F(Hosts, WhatIsDroppedIntoTheInboxNeitherHangsNorCrashesTheHost) {
    Proc first(Ravofax({"watch", "--count", "1", "--timeout", "30"}), m_env);
    ASSERT_TRUE(Watching(first));
    const std::string inbox = State() + "/inbox";
    ASSERT_EQ(mkfifo((inbox + "/fifo.pdf").c_str(), 0600), 0);
    ASSERT_EQ(symlink((inbox + "/fifo.pdf").c_str(), (inbox + "/link.pdf").c_str()), 0);
    {
        int fd = open((inbox + "/sparse.tif").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(8) << 30), 0) << "an 8 GiB file of nothing";
        close(fd);
    }
    // A name that is a regular file one moment and a FIFO the next.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string name = inbox + "/0212345678_swapped.txt";
        for (int i = 0; !stop; ++i) {
            const std::string tmp = m_dir / ("swap" + std::to_string(i % 2));
            fs::remove(tmp);
            if (i % 2) {
                mkfifo(tmp.c_str(), 0600);
            } else {
                rt::WriteFile(tmp, "swapped");
            }
            rename(tmp.c_str(), name.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    rt::WriteFile(m_dir / "drop.tmp", "a fax");
    fs::rename(m_dir / "drop.tmp", inbox + "/0212345678_real.txt");
    ASSERT_EQ(first.Wait(std::chrono::seconds(60)), 0) << first.Out();
    // A watch goes on through all of it and ends at SIGTERM.
    Proc watch(Ravofax({"watch"}), m_env);
    ASSERT_TRUE(Watching(watch));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some rounds of the worker among the swaps
    stop = true;
    swapper.join();
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(std::chrono::seconds(30)), 128 + SIGTERM) << watch.Out();
    std::vector<std::string> rejected = rt::ListDir(inbox + "/rejected");
    for (const char* name : {"fifo.pdf", "link.pdf", "sparse.tif"})
        EXPECT_NE(std::find(rejected.begin(), rejected.end(), name), rejected.end()) << name;
    const std::string log = rt::ReadFile(State() + "/lumio.log");
    EXPECT_NE(log.find("inbox/sparse.tif is refused (larger than inbox_max_bytes, 52428800 bytes)"), std::string::npos)
        << log;
}

TEST_F(Hosts, ACancelThatCannotBeStoredFailsAndChangesNothing) {
    if (!HaveStrace()) GTEST_SKIP() << "strace makes the writes fail";
    // A day ahead: never due while the test runs.
    Proc reserve(Ravofax({"send", "--at", "+1d", "--to", "a=0212345678", "--file", Doc()}), m_env);
    ASSERT_EQ(reserve.Wait(std::chrono::seconds(60)), 0) << reserve.Out();
    const std::string job = std::to_string(AcceptedJobs(reserve.Out()).at(0));
    // Every write to the database or its log answers "read-only file system".
    Proc failed(Traced("write,pwrite64", "error=EROFS", {State() + "/lumio.db", State() + "/lumio.db-wal"},
                       {"cancel", job, "1"}),
                m_tracedEnv);
    EXPECT_EQ(failed.Wait(std::chrono::seconds(60)), 1) << failed.Out();
    EXPECT_NE(failed.Out().find("\"code\":22"), std::string::npos) << failed.Out();
    {
        Books books(State());
        EXPECT_EQ(books.One("SELECT result FROM subjobs WHERE job_id = " + job), 50) << "not cancelled";
        EXPECT_EQ(books.Balance(), kStart - 3) << "its fee still held";
    }
    Proc cancel(Ravofax({"cancel", job, "1"}), m_env);
    EXPECT_EQ(cancel.Wait(std::chrono::seconds(60)), 0) << cancel.Out();
    Books books(State());
    EXPECT_EQ(books.One("SELECT result FROM subjobs WHERE job_id = " + job), 56);
    EXPECT_EQ(books.Balance(), kStart);
}

}  // namespace
