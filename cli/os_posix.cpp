// The command's operating-system services on Linux and other POSIX systems.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "encoding.h"
#include "events.h"
#include "os.h"

// Converts text between UTF-8, CP949 and the terminal's codeset, wraps the system calls the
// command needs, and queues the module's events. Text is UTF-8 inside the program: ArgumentsUtf8
// and Cp949ToUtf8 bring it in, WriteText and Utf8ToCp949 take it out, and Converter does the work
// through iconv. CatchInterrupts blocks signals for the calling thread and those it starts later,
// which is why OpenInViewer gives its child a fresh mask. EventWindow hands the module a window
// whose Post callback fills the queue that Next empties.
extern char** environ;

namespace cli {

namespace {
constexpr const char* kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsUtf8Name(const std::string& cs) { return cs == "UTF-8" || cs == "utf8" || cs == "UTF8" || cs == "utf-8"; }

// One iconv descriptor per direction and thread, opened at first use:
// opening one costs more than converting a short field.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null, for instance when the system does
    // not know the codeset.
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // A character the target lacks, or a byte the source does not know, is
    // replaced and the conversion goes on; badInputSkip 0 skips one UTF-8
    // character. *lossless tells whether nothing was replaced.
    std::string Convert(std::string_view in, std::string_view replacement, size_t badInputSkip, bool* lossless) {
        if (lossless) *lossless = true;
        if (!Ok()) {
            // Without a descriptor the bytes come back unconverted and count as lossy, so
            // IsValidCp949 and Utf8ToCp949 answer false.
            if (lossless) *lossless = false;
            return std::string(in);
        }
        // The descriptor is reused from call to call; this puts it back in its initial state, so
        // nothing carries over from an earlier text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // Half as much again fits Hangul going from CP949 to UTF-8: two bytes become three.
        out.reserve(in.size() + in.size() / 2);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char chunk[1024];
        while (srcLeft > 0) {
            char* dst = chunk;
            size_t dstLeft = sizeof chunk;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(chunk, sizeof chunk - dstLeft);
            if (r != static_cast<size_t>(-1)) break;
            // Only the chunk was full. iconv has moved src past what it converted, so the next
            // turn carries on from there.
            if (errno == E2BIG) continue;
            // What remains is a sequence that is bad, has no form in the target or is cut off at
            // the end of the input; src points at its first byte.
            if (lossless) *lossless = false;
            out.append(replacement);
            size_t skip = badInputSkip;
            if (skip == 0) {
                size_t i = 0;
                NextCodePoint(std::string_view(src, srcLeft), i);
                skip = i;
            }
            skip = skip > srcLeft ? srcLeft : skip;
            src += skip;
            srcLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        // Flushes what a stateful target such as ISO-2022-KR still owes: the shift back to its
        // initial state.
        char* dst = chunk;
        size_t dstLeft = sizeof chunk;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(chunk, sizeof chunk - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& FromCp949() {
    thread_local Converter c("UTF-8", "CP949");
    return c;
}
Converter& ToCp949() {
    thread_local Converter c("CP949", "UTF-8");
    return c;
}
Converter& ToTerminal(const std::string& codeset) {
    thread_local std::string name;
    thread_local std::unique_ptr<Converter> c;
    if (!c || name != codeset) {
        c = std::make_unique<Converter>(codeset.c_str(), "UTF-8");
        name = codeset;
    }
    return *c;
}
}  // namespace

// Plain ASCII is the same in both encodings and is copied without iconv; the first byte from 0x80
// up sends the whole text through it.
std::string Cp949ToUtf8(std::string_view cp949) {
    for (char ch : cp949)
        if (static_cast<unsigned char>(ch) >= 0x80) return FromCp949().Convert(cp949, kReplacementUtf8, 1, nullptr);
    return std::string(cp949);
}

bool IsValidCp949(std::string_view s) {
    bool lossless = true;
    FromCp949().Convert(s, "", 1, &lossless);
    return lossless;
}

// Invalid UTF-8 leaves out empty. A character CP949 lacks becomes ? and the answer is still false:
// an emoji gives "?" and false.
bool Utf8ToCp949(std::string_view utf8, std::string& out) {
    out.clear();
    if (!IsValidUtf8(utf8)) return false;
    bool lossless = true;
    out = ToCp949().Convert(utf8, "?", 0, &lossless);
    return lossless;
}

bool Utf8ToNativePath(std::string_view utf8, std::string& out) {
    out.assign(utf8);
    return true;
}

std::string TerminalCodeset() {
    // Read from a locale object of its own: the program's own locale stays "C".
    static const std::string cs = [] {
        std::string name;
        if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
            // The name belongs to the locale object, so it is copied into a string before
            // freelocale.
            name = nl_langinfo_l(CODESET, loc);
            freelocale(loc);
        }
        // The C locale reports ASCII, which would turn every Korean character into a ?, so it is
        // taken as UTF-8. So is the empty name left when newlocale fails.
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
            return std::string("UTF-8");
        return name;
    }();
    return cs;
}

std::string Utf8ToCodeset(std::string_view utf8, const std::string& codeset) {
    if (IsUtf8Name(codeset)) return SanitizeUtf8(utf8);
    return ToTerminal(codeset).Convert(SanitizeUtf8(utf8), "?", 0, nullptr);
}

std::vector<std::string> ArgumentsUtf8(int argc, char** argv) {
    const std::string cs = TerminalCodeset();
    std::vector<std::string> args;
    for (int k = 0; k < argc; ++k) {
        std::string_view a(argv[k]);
        if (IsUtf8Name(cs)) {
            args.emplace_back(a);
        } else {
            Converter c("UTF-8", cs.c_str());
            args.push_back(c.Convert(a, kReplacementUtf8, 1, nullptr));
        }
    }
    return args;
}

namespace os {

namespace {
int Fd(Stream s) { return s == Stream::Out ? STDOUT_FILENO : STDERR_FILENO; }

void WriteAll(Stream s, std::string_view bytes) {
    FILE* f = s == Stream::Out ? stdout : stderr;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
}
}  // namespace

bool IsTerminal(Stream s) { return isatty(Fd(s)) == 1; }

bool IsPipe(Stream s) {
    struct stat st;
    return fstat(Fd(s), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

void WriteText(Stream s, std::string_view utf8) { WriteAll(s, Utf8ToCodeset(utf8, TerminalCodeset())); }

void WriteUtf8(Stream s, std::string_view utf8) { WriteAll(s, utf8); }

bool KoreanLanguage() {
    // The first variable that is set and not empty decides alone: LC_ALL=en_US.UTF-8 with
    // LANG=ko_KR.UTF-8 gives false.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (v && *v) return strncmp(v, "ko", 2) == 0;
    }
    return false;
}

std::string Env(const char* name) {
    const char* v = getenv(name);
    if (!v) return {};
    // The value is passed off as an argument list of one, so it gets the same conversion from the
    // locale's codeset as the arguments.
    std::vector<std::string> a = ArgumentsUtf8(1, const_cast<char**>(&v));
    return a.empty() ? std::string() : a[0];
}

void CatchInterrupts(std::function<void(int)> handler) {
    // Blocked here, before the fax client library starts its threads, which
    // inherit the mask: the signals reach only the waiting thread below.
    static sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([h = std::move(handler)] {
        for (int count = 0;; ++count) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0) continue;
            // The shell's convention: SIGINT (2) gives 130, SIGTERM (15) gives 143, SIGHUP (1)
            // gives 129.
            const int code = 128 + sig;
            // _exit skips destructors and stdio flushing, so the second signal ends the process
            // even while the main thread is stuck.
            if (count > 0) _exit(code);
            h(code);
        }
    }).detach();
}

// Each span is an argument's index and the byte from which it is masked: "--pin=1234" with 6
// becomes "--pin=xxxx". The length stays the same. Whoever reads argv afterwards gets the x's, so
// the values must have been copied before.
void HideArguments(int argc, char** argv, const std::vector<std::pair<int, size_t>>& spans) {
    for (const auto& [index, from] : spans) {
        if (index <= 0 || index >= argc) continue;
        char* a = argv[index];
        const size_t n = strlen(a);
        if (from < n) memset(a + from, 'x', n - from);
    }
}

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(utf8); }
std::string Utf8Of(const std::filesystem::path& p) { return p.string(); }

std::string ProgramDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : Utf8Of(exe.parent_path());
}

std::string HomeDir() {
    const std::string home = Env("HOME");
    return home.empty() ? std::string("/") : home;
}

namespace {
std::string XdgDir(const char* variable, const char* fallback) {
    std::string base = Env(variable);
    // These folders are absolute by definition; a relative one is passed over.
    if (base.empty() || base[0] != '/') base = HomeDir() + "/" + fallback;
    return base + "/ravofax";
}
}  // namespace

std::string ConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config"); }
std::string StateDir() { return XdgDir("XDG_STATE_HOME", ".local/state"); }

// Group read counts as well, so mode 0640 gives true; a file that stat cannot reach gives false.
bool ReadableByOthers(const std::string& utf8) {
    struct stat st;
    return stat(utf8.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

bool ReadStdin(std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool OpenInViewer(const std::string& fileUtf8, const std::string& viewerUtf8, std::string& error) {
    const std::string program = viewerUtf8.empty() ? std::string("xdg-open") : viewerUtf8;
    std::vector<std::string> args{program, fileUtf8};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The viewer starts as a shell would start it: no signal blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dflt;
    sigemptyset(&none);
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGINT);
    sigaddset(&dflt, SIGTERM);
    sigaddset(&dflt, SIGHUP);
    posix_spawnattr_setsigmask(&attr, &none);
    // An ignored signal stays ignored across exec, so the three are also set back to their default
    // action.
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        error = program + ": " + strerror(rc);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A viewer killed by a signal has no exit status; the message then leaves the number out.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = program + " failed" +
                (WIFEXITED(status) ? " (exit " + std::to_string(WEXITSTATUS(status)) + ")" : std::string());
        return false;
    }
    return true;
}

LocalTm LocalTime(long long t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_gmtoff};
}

bool FromLocal(int year, int month, int day, int hour, int minute, int second, long long& t) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // mktime rewrites tm: 30 February 2023 comes back as 2 March, which the comparison below
    // refuses.
    const std::time_t r = mktime(&tm);
    // A day the month lacks comes back normalised into the next month.
    if (r == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1) return false;
    t = static_cast<long long>(r);
    return true;
}

long long Now() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace os

// --- the event window: a RavoFaxWindow whose post feeds a locked queue ---

struct EventWindow::Impl {
    // The module sees only the RavoFaxWindow at the front.
    struct Window {
        // Must stay the first member: Post casts the RavoFaxWindow pointer it is given back to the
        // Window around it.
        RavoFaxWindow base;
        EventQueue* queue;
    };
    EventQueue queue;
    // Points at the queue in the same Impl, so an Impl must not be copied or moved.
    Window window{{&Post}, &queue};

    static void Post(RavoFaxWindow* self, unsigned int uMsg, uintptr_t, intptr_t lParam) {
        Event e;
        if (EventFromMessage(uMsg, lParam, e)) reinterpret_cast<Window*>(self)->queue->Push(e);
    }
};

EventWindow::EventWindow() : m_impl(new Impl) {}
EventWindow::~EventWindow() = default;

// The pointer leads into the Impl, so it is good only while this EventWindow lives.
RavoFaxWnd EventWindow::Handle() const { return &m_impl->window.base; }

bool EventWindow::Next(Event& e, std::chrono::milliseconds timeout) { return m_impl->queue.Pop(e, timeout); }

// Goes through the same queue as the module's events, so Next is the one place that receives both.
void EventWindow::Interrupt() { m_impl->queue.Push({Event::Interrupt, 0}); }

}  // namespace cli
