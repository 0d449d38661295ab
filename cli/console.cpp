/*
 * Writes UTF-8 text to stdout or stderr in the form the receiver can show, flushing on each call.
 * Windows separates a console from redirected output, while elsewhere text is converted to the
 * terminal codeset in both cases.
 */
#include "cli/console.h"

#include <cstdio>

#include "cli/encoding.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli {

#if defined(_WIN32)

namespace {
HANDLE Handle(Stream s) { return GetStdHandle(s == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }
}  // namespace

bool IsTerminal(Stream s) {
    DWORD mode = 0;
    // The call fails for a pipe or file, which is what marks redirected output.
    return GetConsoleMode(Handle(s), &mode) != 0;
}

void Write(Stream s, std::string_view utf8) {
    FILE* f = s == Stream::Out ? stdout : stderr;
    if (IsTerminal(s)) {
        // WriteConsoleW bypasses the stdio buffer, so text still held there must go out first to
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

#else

bool IsTerminal(Stream s) { return isatty(s == Stream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1; }

void Write(Stream s, std::string_view utf8) {
    FILE* f = s == Stream::Out ? stdout : stderr;
    const std::string bytes = Utf8ToCodeset(utf8, TerminalCodeset());
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
}

#endif

}  // namespace cli
