// The command's operating-system services on Windows.
#include <windows.h>
// after windows.h, which they need
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "encoding.h"
#include "events.h"
#include "os.h"

namespace cli {

namespace {
// Converts text between UTF-8, CP949 and the UTF-16 of the wide API, wraps the system calls the
// command needs, and receives the module's events. MultiToWide and WideToMulti are the two
// crossings on which the other conversions build; paths, variables, arguments and console output
// pass through them. The day-count helpers yield the zone's offset and take over where the C
// library's time functions refuse. Control events reach the program through g_handler, on a thread
// of the system's. EventWindow owns a real window, so Next must run on the thread that created it.
constexpr UINT kCp949 = 949;
constexpr const char* kReplacementUtf8 = "\xEF\xBF\xBD";

// The first call measures, the second fills. Empty input returns early because the API treats
// length 0 as an error. With MB_ERR_INVALID_CHARS one bad sequence makes the whole result empty.
std::wstring MultiToWide(UINT cp, std::string_view s, DWORD flags) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// False when a character had no form in the code page.
bool WideToMulti(UINT cp, std::wstring_view w, std::string& out) {
    out.clear();
    if (w.empty()) return true;
    BOOL usedDefault = FALSE;
    // For UTF-8 the API accepts neither this pointer nor the flag below. For other code pages the
    // flag forbids look-alike substitutes, which would otherwise pass as exact.
    BOOL* pUsed = cp == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, pUsed);
    if (n <= 0) return false;
    out.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, pUsed);
    // out is filled even when this is false, with the default character in place of each one the
    // code page lacks.
    return !usedDefault;
}
}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return MultiToWide(CP_UTF8, SanitizeUtf8(utf8), 0); }

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    WideToMulti(CP_UTF8, wide, out);
    return out;
}

bool IsValidCp949(std::string_view s) {
    if (s.empty()) return true;
    return MultiByteToWideChar(kCp949, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

std::string Cp949ToUtf8(std::string_view cp949) {
    bool ascii = true;
    for (char ch : cp949) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) return std::string(cp949);
    if (IsValidCp949(cp949)) return WideToUtf8(MultiToWide(kCp949, cp949, MB_ERR_INVALID_CHARS));
    // Byte by byte where the strict conversion refuses, so one bad byte
    // costs one replacement character and not the whole text.
    std::string out;
    size_t i = 0;
    while (i < cp949.size()) {
        const unsigned char c = static_cast<unsigned char>(cp949[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::wstring w;
        if (i + 1 < cp949.size()) w = MultiToWide(kCp949, cp949.substr(i, 2), MB_ERR_INVALID_CHARS);
        // Exactly one wide character means the two bytes were read as a pair; two would mean they
        // were read singly.
        if (w.size() == 1 && w[0] != 0xFFFD) {
            out += WideToUtf8(w);
            i += 2;
        } else {
            // Only the first byte is given up; the second may be ASCII or the start of a valid
            // pair.
            out += kReplacementUtf8;
            ++i;
        }
    }
    return out;
}

bool Utf8ToCp949(std::string_view utf8, std::string& out) {
    out.clear();
    if (!IsValidUtf8(utf8)) return false;
    return WideToMulti(kCp949, MultiToWide(CP_UTF8, utf8, 0), out);
}

// Converts to the ANSI code page. False means the code page cannot hold the name, and out is then
// not the path that was asked for.
bool Utf8ToNativePath(std::string_view utf8, std::string& out) {
    if (!IsValidUtf8(utf8)) return false;
    return WideToMulti(CP_ACP, MultiToWide(CP_UTF8, utf8, 0), out);
}

// Reads the command line anew as UTF-16 and ignores argv, whose narrow strings may have lost
// characters the ANSI code page lacks.
std::vector<std::string> ArgumentsUtf8(int, char**) {
    std::vector<std::string> args;
    int n = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wargv) return args;
    for (int k = 0; k < n; ++k) args.push_back(WideToUtf8(wargv[k]));
    LocalFree(wargv);
    return args;
}

namespace os {

namespace {
HANDLE Handle(Stream s) { return GetStdHandle(s == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
    // That date gives era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 =
    // 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The civil date of a day count since 1970-01-01.
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of doe before dividing. A day count of 0 has doe 135080, so (135080
    // - 92 + 3 - 0) / 365 = 369; then doy is 306 and mp 10, which is 1 January 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The C library's time functions end at the year 3000; beyond it the
// offset of today stands for the zone's.
long CurrentOffset();
}  // namespace

bool IsTerminal(Stream s) {
    DWORD mode = 0;
    // Succeeds only for a console; a file, a pipe or NUL has no console mode.
    return GetConsoleMode(Handle(s), &mode) != 0;
}

bool IsPipe(Stream s) { return GetFileType(Handle(s)) == FILE_TYPE_PIPE; }

void WriteUtf8(Stream s, std::string_view utf8) {
    FILE* f = s == Stream::Out ? stdout : stderr;
    if (IsTerminal(s)) {
        // WriteConsoleW goes past the stdio buffer, so text still held there must go out first to
        // keep the order.
        fflush(f);
        const std::wstring w = Utf8ToWide(utf8);
        DWORD written = 0;
        WriteConsoleW(Handle(s), w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
        return;
    }
    const std::string clean = SanitizeUtf8(utf8);
    fwrite(clean.data(), 1, clean.size(), f);
    fflush(f);
}

// A console shows every character through the wide API; files and pipes
// get UTF-8, the encoding Windows programs read best.
void WriteText(Stream s, std::string_view utf8) { WriteUtf8(s, utf8); }

bool KoreanLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string v = Env(name);
        if (!v.empty()) return v.compare(0, 2, "ko") == 0;
    }
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_KOREAN;
}

std::string Env(const char* name) {
    const std::wstring wname(name, name + strlen(name));
    const wchar_t* v = _wgetenv(wname.c_str());
    return v ? WideToUtf8(v) : std::string();
}

namespace {
std::function<void(int)> g_handler;

BOOL WINAPI CtrlHandler(DWORD type) {
    // Atomic because Windows runs the handler on threads of its own, and two events may overlap.
    static std::atomic<int> count{0};
    int code;
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            code = 130;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            code = 143;
            break;
        default:
            return FALSE;
    }
    if (count++ > 0) ExitProcess(static_cast<UINT>(code));
    g_handler(code);
    // The system ends the process when the handler of a closing console
    // returns: give the main thread its time to log out and report.
    if (code == 143) Sleep(INFINITE);
    // TRUE stops the system's default handler, which would end the process here.
    return TRUE;
}
}  // namespace

void CatchInterrupts(std::function<void(int)> handler) {
    // Stored first: an event may call CtrlHandler as soon as it is registered.
    g_handler = std::move(handler);
    SetConsoleCtrlHandler(CtrlHandler, TRUE);
}

// The process list shows the command line as Windows keeps it; the program
// cannot change what others read there.
void HideArguments(int, char**, const std::vector<std::pair<int, size_t>>&) {}

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(Utf8ToWide(utf8)); }
std::string Utf8Of(const std::filesystem::path& p) { return WideToUtf8(p.wstring()); }

std::string ProgramDir() {
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    return Utf8Of(std::filesystem::path(std::wstring(buf.data(), n)).parent_path());
}

std::string HomeDir() {
    const std::string home = Env("USERPROFILE");
    return home.empty() ? std::string("C:\\") : home;
}

std::string ConfigDir() {
    const std::string appData = Env("APPDATA");
    return (appData.empty() ? HomeDir() : appData) + "\\ravofax";
}

std::string StateDir() {
    std::string local = Env("LOCALAPPDATA");
    if (local.empty()) local = Env("APPDATA");
    return (local.empty() ? HomeDir() : local) + "\\ravofax";
}

bool ReadableByOthers(const std::string&) { return false; }

bool ReadStdin(std::string& out) {
    out.clear();
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return false;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        // A pipe whose writer has closed it reports ERROR_BROKEN_PIPE, which is the normal end of
        // input.
        if (!ReadFile(in, buf, sizeof buf, &n, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
        if (n == 0) return true;
        out.append(buf, n);
    }
}

namespace {
// Quoting as CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& a) {
    // Backslashes alone need no quoting. An empty argument does, or it would vanish from the
    // command line.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are special only in front of a quote: there they are doubled, and one more
        // escapes the quote, so one backslash before a quote becomes three. Before other
        // characters they are copied as they are.
        q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        q += c;
        slashes = 0;
    }
    // The closing quote comes next, so trailing backslashes are doubled too: the one at the end of
    // "C:\My Dir\" becomes two and is read back as one.
    q.append(slashes * 2, L'\\');
    return q + L"\"";
}
}  // namespace

bool OpenInViewer(const std::string& fileUtf8, const std::string& viewerUtf8, std::string& error) {
    const std::wstring file = Utf8ToWide(fileUtf8);
    if (viewerUtf8.empty()) {
        SHELLEXECUTEINFOW sei{};
        sei.cbSize = sizeof sei;
        // The call returns only when the launch is done, so a failure is known here, and it shows
        // no error box of its own.
        sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        sei.lpVerb = L"open";
        sei.lpFile = file.c_str();
        sei.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&sei)) {
            error = "no program opens " + fileUtf8 + " (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        return true;
    }
    // Kept in a writable string because CreateProcessW may change the buffer. With no application
    // name given, the program is the first, quoted, word of it.
    std::wstring cmd = Quote(Utf8ToWide(viewerUtf8)) + L" " + Quote(file);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        error = viewerUtf8 + ": cannot start it (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Waits until the program ends, not merely until it starts, since its exit code decides the
    // result.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (code != 0) {
        error = viewerUtf8 + " failed (exit " + std::to_string(code) + ")";
        return false;
    }
    return true;
}

namespace {
long CurrentOffset() {
    const __time64_t now = _time64(nullptr);
    std::tm tm{};
    _localtime64_s(&tm, &now);
    // The local clock time read as if it were UTC, less the real UTC time, is the offset: a zone
    // nine hours ahead gives 32400.
    const long long civil = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 +
                            tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return static_cast<long>(civil - now);
}
}  // namespace

LocalTm LocalTime(long long t) {
    const __time64_t tt = static_cast<__time64_t>(t);
    std::tm tm{};
    if (_localtime64_s(&tm, &tt) != 0) {
        const long off = CurrentOffset();
        const long long local = t + off;
        long long days = local / 86400, secs = local % 86400;
        // Division rounds toward zero, so a negative time has to borrow a day: local -1 becomes
        // day -1, second 86399.
        if (secs < 0) secs += 86400, --days;
        LocalTm r{};
        CivilFromDays(days, r.year, r.month, r.day);
        r.hour = static_cast<int>(secs / 3600);
        r.minute = static_cast<int>(secs / 60 % 60);
        r.second = static_cast<int>(secs % 60);
        r.offset = off;
        return r;
    }
    const long long civil = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 +
                            tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<long>(civil - t)};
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
    const __time64_t r = _mktime64(&tm);
    if (r == -1 && year > 3000) {
        int y = 0, m = 0, d = 0;
        CivilFromDays(DaysFromCivil(year, month, day), y, m, d);
        // The round trip shows up a day the month lacks: 3001-02-30 comes back as 2 March and is
        // refused.
        if (m != month || d != day) return false;
        t = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - CurrentOffset();
        return true;
    }
    // A day the month lacks comes back normalised into the next month.
    if (r == -1 || tm.tm_mday != day || tm.tm_mon != month - 1) return false;
    t = static_cast<long long>(r);
    return true;
}

long long Now() { return static_cast<long long>(_time64(nullptr)); }

}  // namespace os

// --- the event window: a message-only window whose messages this thread pumps ---

namespace {
constexpr const wchar_t* kClassName = L"RavoFaxCliEvents";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

struct EventWindow::Impl {
    HWND hwnd = nullptr;
};

EventWindow::EventWindow() : m_impl(new Impl) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // fails harmlessly when a second window registers again
    // HWND_MESSAGE makes a window that is never shown; its messages go to the queue of this
    // thread. On failure hwnd stays null, which the destructor and Interrupt test for.
    m_impl->hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, nullptr);
}

EventWindow::~EventWindow() {
    if (m_impl->hwnd) DestroyWindow(m_impl->hwnd);
}

RavoFaxWnd EventWindow::Handle() const { return m_impl->hwnd; }

bool EventWindow::Next(Event& e, std::chrono::milliseconds timeout) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
        MSG msg;
        // The queue is emptied before the clock is read, so an event already waiting is found even
        // with a timeout of zero. The null handle takes in messages for all windows of this
        // thread; those that are no event of ours are dispatched as usual.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == m_impl->hwnd && EventFromMessage(msg.message, msg.lParam, e)) return true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

void EventWindow::Interrupt() {
    // Posting works from any thread, so a handler running elsewhere can end a wait in Next.
    if (m_impl->hwnd) PostMessageW(m_impl->hwnd, kInterruptMsg, 0, 0);
}

}  // namespace cli
