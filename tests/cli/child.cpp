/*
 * Runs a program as a child process for the tests, feeds its standard input and collects its
 * standard output and error. The constructor starts the process, then one thread writes the input
 * while two readers append to buffers guarded by a mutex. WaitForOut and WaitForErr sleep on a
 * condition variable until a text shows up; Wait collects the exit code, joins the threads and
 * only then reads the buffers. Process handling exists once for Windows and once for POSIX, while
 * the text waits and Run are shared.
 */
#include "tests/cli/child.h"

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
// POSIX leaves the declaration of environ to the program.
extern char** environ;
#endif

namespace clitest {

namespace {
// Drops a carriage return only directly before a line feed, so a lone one survives: "a\r\r\nb"
// becomes "a\r\nb". Tests can then compare the same text on Windows, on a terminal and on a pipe.
std::string Unix(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}
}  // namespace

// The mutex guards out, err and open while the readers run. They hold a plain pointer to this
// object, so it has to outlive them; Wait joins them.
struct Child::Impl {
    std::mutex m;
    std::condition_variable cv;
    std::string out, err;
    int open = 2;  // streams not yet at their end
    std::thread outReader, errReader, writer;
#if defined(_WIN32)
    PROCESS_INFORMATION pi{};
#else
    // -1 means no process to act on. The tests for pid > 0 matter, since kill with -1 would signal
    // every process the user may signal.
    pid_t pid = -1;
#endif

    void Append(bool isOut, const char* data, size_t n) {
        std::lock_guard<std::mutex> lock(m);
        (isOut ? out : err).append(data, n);
        cv.notify_all();
    }
    void Closed() {
        std::lock_guard<std::mutex> lock(m);
        --open;
        cv.notify_all();
    }
    // Until the stream holds the text, or both streams have ended.
    bool WaitFor(bool isOut, const std::string& text, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m);
        const std::string& s = isOut ? out : err;
        auto found = [&] { return s.find(text) != std::string::npos; };
        // The whole stream is searched each time, so a text split over two reads is found, and one
        // that arrived earlier succeeds at once. The bytes are raw, before Unix. The last found()
        // tells a match from streams that ended without one.
        return cv.wait_for(lock, timeout, [&] { return found() || open == 0; }) && found();
    }
};

#if defined(_WIN32)

namespace {
std::wstring Wide(const std::string& s) {
    // MultiByteToWideChar fails on a length of 0, so the empty text is answered here. With an
    // explicit length, n counts no terminating NUL.
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Quoting as CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& a) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes are special only before a quote: they are doubled, and one more escapes
            // the quote itself, so one backslash and a quote become three and a quote.
            q.append(slashes * 2 + 1, L'\\');
        } else {
            q.append(slashes, L'\\');
        }
        q += c;
        slashes = 0;
    }
    // Trailing backslashes are doubled so that the last one does not escape the closing quote.
    q.append(slashes * 2, L'\\');
    return q + L"\"";
}

std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
    std::map<std::wstring, std::wstring> vars;
    wchar_t* block = GetEnvironmentStringsW();
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
        std::wstring kv(p);
        // The search starts at 1 because Windows keeps per-drive directories under names that
        // begin with "=", such as "=C:".
        const size_t eq = kv.find(L'=', 1);
        if (eq != std::wstring::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& [k, v] : env) {
        // An empty value removes the variable from what the child inherits.
        if (v.empty())
            vars.erase(Wide(k));
        else
            vars[Wide(k)] = Wide(v);
    }
    std::wstring out;
    for (const auto& [k, v] : vars) out += k + L"=" + v + L'\0';
    // Each entry ends with its own NUL; the extra one ends the block.
    return out + L'\0';
}
}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const Options& options)
    : m_impl(new Impl) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE outR, outW, errR, errW, inR, inW;
    CreatePipe(&outR, &outW, &sa, 0);
    CreatePipe(&errR, &errW, &sa, 0);
    CreatePipe(&inR, &inW, &sa, 0);
    // The parent's ends must not be inherited: a child holding the write end of its own input
    // would never see that input end.
    SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errR, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inW, HANDLE_FLAG_INHERIT, 0);
    // Despite its name, nul is the read end of the input pipe.
    HANDLE nul = inR;

    std::wstring cmd = Quote(Wide(program));
    for (const auto& a : args) cmd += L" " + Quote(Wide(a));
    std::wstring envBlock = EnvironmentBlock(env);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = outW;
    si.hStdError = errW;
    const std::wstring cwd = Wide(options.cwd);
    // CreateProcessW may write into the command line, hence the mutable data(). With no
    // application name given, the program is taken from the first quoted word.
    const BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT, envBlock.data(), cwd.empty() ? nullptr : cwd.c_str(),
                                   &si, &m_impl->pi);
    // The child has its own copies now. While the parent kept a write end open, the readers would
    // never reach the end of their streams.
    CloseHandle(outW);
    CloseHandle(errW);
    CloseHandle(nul);
    if (!ok) {
        CloseHandle(outR);
        CloseHandle(errR);
        CloseHandle(inW);
        // With open at 0, a wait for text returns false at once instead of sitting out its
        // timeout.
        m_impl->open = 0;
        return;
    }
    // Writing on a separate thread avoids a deadlock where the program blocks on full output while
    // the parent blocks on its input. Closing the handle is what signals end of input.
    m_impl->writer = std::thread([inW, input = options.input] {
        DWORD n = 0;
        if (!input.empty()) WriteFile(inW, input.data(), static_cast<DWORD>(input.size()), &n, nullptr);
        CloseHandle(inW);
    });
    auto reader = [impl = m_impl.get()](HANDLE h, bool isOut) {
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) impl->Append(isOut, buf, n);
        CloseHandle(h);
        impl->Closed();
    };
    m_impl->outReader = std::thread(reader, outR, true);
    m_impl->errReader = std::thread(reader, errR, false);
}

namespace {
// Ctrl-C reaches the processes of one console: the tests get a console of
// their own, which the program inherits, and let the key pass over themselves.
BOOL WINAPI PassOver(DWORD) { return TRUE; }
struct Console {
    Console() {
        // A process can have one console only, so the inherited one is released before
        // AllocConsole.
        FreeConsole();
        AllocConsole();
        SetConsoleCtrlHandler(PassOver, TRUE);
    }
} g_console;
}  // namespace

void Child::Interrupt() {
    // Group 0 is every process on this console, the test program included, which is why PassOver
    // is installed.
    if (m_impl->pi.hProcess) GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

void Child::Terminate() {}

std::string Child::CommandLine() const { return {}; }

Result Child::Wait(std::chrono::seconds timeout) {
    Result r;
    // Nothing was started, or an earlier Wait has already collected it: the result stays at its
    // defaults.
    if (!m_impl->pi.hProcess) return r;
    if (WaitForSingleObject(m_impl->pi.hProcess, static_cast<DWORD>(timeout.count() * 1000)) != WAIT_OBJECT_0) {
        TerminateProcess(m_impl->pi.hProcess, 1);
        // TerminateProcess only requests the end, so the process is awaited before its handles are
        // closed. The exit code is not taken after a timeout.
        WaitForSingleObject(m_impl->pi.hProcess, INFINITE);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(m_impl->pi.hProcess, &code);
        r.exit = static_cast<int>(code);
    }
    // Joined before out and err are read, so the result holds everything up to the end of each
    // stream, and no lock is needed.
    if (m_impl->outReader.joinable()) m_impl->outReader.join();
    if (m_impl->errReader.joinable()) m_impl->errReader.join();
    if (m_impl->writer.joinable()) m_impl->writer.join();
    CloseHandle(m_impl->pi.hProcess);
    CloseHandle(m_impl->pi.hThread);
    m_impl->pi = {};
    r.out = Unix(m_impl->out);
    r.err = Unix(m_impl->err);
    return r;
}

Child::~Child() {
    // A zero timeout kills a child that is still running. The join inside matters as well:
    // destroying a joinable std::thread terminates the program.
    if (m_impl->pi.hProcess) Wait(std::chrono::seconds(0));
}

#else

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const Options& options)
    : m_impl(new Impl) {
    int outPipe[2], errPipe[2], inPipe[2];
    // Close-on-exec keeps these descriptors out of other children; a stray copy of a write end
    // would hold a reader open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
        m_impl->open = 0;
        return;
    }
    if (options.errTerminal) {
        // The read end is the terminal's master side, the write end its slave.
        if (openpty(&errPipe[0], &errPipe[1], nullptr, nullptr, nullptr) != 0) {
            m_impl->open = 0;
            return;
        }
        // openpty takes no close-on-exec flag, so it is set afterwards.
        fcntl(errPipe[0], F_SETFD, FD_CLOEXEC);
        fcntl(errPipe[1], F_SETFD, FD_CLOEXEC);
    } else if (pipe2(errPipe, O_CLOEXEC) != 0) {
        m_impl->open = 0;
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // dup2 leaves close-on-exec off on the copies, so just 0, 1 and 2 reach the program.
    posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.cwd.c_str());
    // The test runner may have Ctrl-C blocked or ignored; the child starts as a shell would start it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dflt;
    sigemptyset(&none);
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGINT);
    sigaddset(&dflt, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    // Without these flags posix_spawn ignores the mask and the default set prepared above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envStrings, argStrings{program};
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // Pointers are taken only once both string vectors are complete, since growth would move the
    // strings and leave the pointers dangling.
    std::vector<char*> envp, argv;
    for (auto& s : envStrings) envp.push_back(s.data());
    for (auto& s : argStrings) argv.push_back(s.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);

    // posix_spawn does not search PATH, so program must be a path. The pid is unspecified after a
    // failure and is therefore reset.
    if (posix_spawn(&m_impl->pid, program.c_str(), &fa, &attr, argv.data(), envp.data()) != 0) m_impl->pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    m_impl->writer = std::thread([fd = inPipe[1], input = options.input] {
        // Writing to a program that has stopped reading then fails with an error instead of
        // killing the test process. The setting applies to the whole process.
        signal(SIGPIPE, SIG_IGN);
        for (size_t at = 0; at < input.size();) {
            const ssize_t n = write(fd, input.data() + at, input.size() - at);
            if (n <= 0 && errno != EINTR) break;
            // A write may take only part: if 60 of 100 bytes went through, the next one starts at
            // 60.
            if (n > 0) at += static_cast<size_t>(n);
        }
        close(fd);
    });
    auto reader = [impl = m_impl.get()](int fd, bool isOut) {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                impl->Append(isOut, buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // a terminal's master reads EIO once the program has gone
        }
        close(fd);
        // Reported after the last Append, so once open is 0 both buffers are complete.
        impl->Closed();
    };
    m_impl->outReader = std::thread(reader, outPipe[0], true);
    m_impl->errReader = std::thread(reader, errPipe[0], false);
}

void Child::Interrupt() {
    if (m_impl->pid > 0) kill(m_impl->pid, SIGINT);
}

void Child::Terminate() {
    if (m_impl->pid > 0) kill(m_impl->pid, SIGTERM);
}

std::string Child::CommandLine() const {
    // The kernel ends each argument with a NUL, so the text ends with a blank: "prog -v ". After
    // Wait the pid is -1, no such entry exists and the text is empty.
    std::ifstream in("/proc/" + std::to_string(m_impl->pid) + "/cmdline", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

Result Child::Wait(std::chrono::seconds timeout) {
    Result r;
    if (m_impl->pid <= 0) return r;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // waitpid has no timeout, so it is polled every 5 ms. The deadline is tested after the
        // poll, so even a zero timeout collects a child that has already exited.
        const pid_t w = waitpid(m_impl->pid, &status, WNOHANG);
        if (w == m_impl->pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_impl->pid, SIGKILL);
            waitpid(m_impl->pid, &status, 0);
            // Marks a child killed at the deadline, so that no exit code is read from it.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once collected, the number may be reused by another process, so it must not be signalled
    // again.
    m_impl->pid = -1;
    if (m_impl->outReader.joinable()) m_impl->outReader.join();
    if (m_impl->errReader.joinable()) m_impl->errReader.join();
    if (m_impl->writer.joinable()) m_impl->writer.join();
    // Death by a signal also leaves the exit code at its default.
    if (status != -1 && WIFEXITED(status)) r.exit = WEXITSTATUS(status);
    r.out = Unix(m_impl->out);
    r.err = Unix(m_impl->err);
    return r;
}

Child::~Child() {
    if (m_impl->pid > 0) Wait(std::chrono::seconds(0));
}

#endif

bool Child::WaitForOut(const std::string& text, std::chrono::milliseconds timeout) {
    return m_impl->WaitFor(true, text, timeout);
}

bool Child::WaitForErr(const std::string& text, std::chrono::milliseconds timeout) {
    return m_impl->WaitFor(false, text, timeout);
}

Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env, std::chrono::seconds timeout, const Options& options) {
    Child c(program, args, env, options);
    // A program that outlasts the timeout is killed, but the output it produced until then is
    // still returned.
    return c.Wait(timeout);
}

}  // namespace clitest
