// Text across the program is UTF-8; the module speaks CP949 and the terminal
// speaks whatever its locale (or console) says. These are the crossings; the
// ones that need the system's converters live in os_posix.cpp / os_win32.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Bytes that are no CP949 character become U+FFFD, so a damaged text still shows.
std::string Cp949ToUtf8(std::string_view cp949);
// False when some character has no CP949 form (or the input is not UTF-8).
bool Utf8ToCp949(std::string_view utf8, std::string& out);
// Strict: false when some byte sequence is no CP949 character.
bool IsValidCp949(std::string_view s);

bool IsValidUtf8(std::string_view s);
// Invalid sequences become U+FFFD.
std::string SanitizeUtf8(std::string_view s);
// UTF-16 bytes (little- or big-endian) to UTF-8; false on a lone surrogate
// or an odd byte count.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);

// Decodes one code point at s[i] and advances i; U+FFFD for a bad sequence.
char32_t NextCodePoint(std::string_view s, size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

// Columns a terminal gives the text: Hangul and other East Asian wide
// characters take two, combining marks none.
int CodePointWidth(char32_t cp);
int DisplayWidth(std::string_view utf8);
// Cut to at most width columns, ending in "..." when something was cut.
std::string FitWidth(std::string_view utf8, int width);

// The program's arguments as UTF-8: on Windows from the wide command line,
// elsewhere converted from the locale's code set.
std::vector<std::string> ArgumentsUtf8(int argc, char** argv);

// A path as the operating system's narrow file functions take it: the bytes
// unchanged off Windows, the ANSI code page on Windows. False when the path
// cannot be written there.
bool Utf8ToNativePath(std::string_view utf8, std::string& out);

#if !defined(_WIN32)
// The locale's code set as iconv names it; "UTF-8" for the C locale, whose
// ASCII would turn every Korean text into question marks.
std::string TerminalCodeset();
// UTF-8 to a code set; characters it lacks become '?'.
std::string Utf8ToCodeset(std::string_view utf8, const std::string& codeset);
#else
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
#endif

}  // namespace cli
