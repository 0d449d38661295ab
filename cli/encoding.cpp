#include "cli/encoding.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#else
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#endif

namespace cli {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
constexpr const char* kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

char32_t NextCodePoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(cc)) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        if (NextCodePoint(s, i) == kReplacement && !(i - at == 3 && s.substr(at, 3) == kReplacementUtf8)) return false;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) AppendUtf8(out, NextCodePoint(s, i));
    return out;
}

int CodePointWidth(char32_t cp) {
    struct Range {
        char32_t first, last;
    };
    // Marks that join the character before them, Hangul's medial and final
    // jamo among them.
    static constexpr Range kZero[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0E31, 0x0E31},
        {0x0E34, 0x0E3A}, {0x1160, 0x11FF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A},
        {0xD7B0, 0xD7FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    };
    static constexpr Range kWide[] = {
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E}, {0x3041, 0x33FF},
        {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 0;
    for (const Range& r : kZero)
        if (cp >= r.first && cp <= r.last) return 0;
    for (const Range& r : kWide)
        if (cp >= r.first && cp <= r.last) return 2;
    return 1;
}

int DisplayWidth(std::string_view utf8) {
    int w = 0;
    for (size_t i = 0; i < utf8.size();) w += CodePointWidth(NextCodePoint(utf8, i));
    return w;
}

std::string FitWidth(std::string_view utf8, int width) {
    if (DisplayWidth(utf8) <= width) return std::string(utf8);
    const int room = width >= 3 ? width - 3 : width;
    std::string out;
    int w = 0;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        const int cw = CodePointWidth(NextCodePoint(utf8, i));
        if (w + cw > room) break;
        w += cw;
        out.append(utf8.substr(at, i - at));
    }
    if (width >= 3) out += "...";
    return out;
}

#if defined(_WIN32)

namespace {
constexpr UINT kCp949 = 949;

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
    BOOL* pUsed = cp == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, pUsed);
    if (n <= 0) return false;
    out.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, pUsed);
    return !usedDefault;
}
}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return MultiToWide(CP_UTF8, SanitizeUtf8(utf8), 0); }

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    WideToMulti(CP_UTF8, wide, out);
    return out;
}

std::string Cp949ToUtf8(std::string_view cp949) {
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
        if (w.size() == 1 && w[0] != 0xFFFD) {
            std::string u;
            WideToMulti(CP_UTF8, w, u);
            out += u;
            i += 2;
        } else {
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

bool Utf8ToNativePath(std::string_view utf8, std::string& out) {
    if (!IsValidUtf8(utf8)) return false;
    return WideToMulti(CP_ACP, MultiToWide(CP_UTF8, utf8, 0), out);
}

std::vector<std::string> ArgumentsUtf8(int, char**) {
    std::vector<std::string> args;
    int n = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wargv) return args;
    for (int k = 0; k < n; ++k) args.push_back(WideToUtf8(wargv[k]));
    LocalFree(wargv);
    return args;
}

#else

namespace {
// One conversion with iconv; a character the target lacks, or a byte the
// source does not know, is replaced and the conversion goes on.
std::string Iconv(const char* to, const char* from, std::string_view in, std::string_view replacement,
                  size_t badInputSkip, bool* lossless) {
    if (lossless) *lossless = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (lossless) *lossless = false;
        return std::string(in);
    }
    std::string out;
    std::string buf(in);
    char* src = buf.data();
    size_t srcLeft = buf.size();
    char chunk[1024];
    while (srcLeft > 0) {
        char* dst = chunk;
        size_t dstLeft = sizeof chunk;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(chunk, sizeof chunk - dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: a sequence the source or the target cannot take.
        if (lossless) *lossless = false;
        out.append(replacement);
        size_t skip = badInputSkip;
        if (skip == 0) {
            // Skip one whole UTF-8 character.
            size_t i = 0;
            NextCodePoint(std::string_view(src, srcLeft), i);
            skip = i;
        }
        skip = skip > srcLeft ? srcLeft : skip;
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(chunk, sizeof chunk - dstLeft);
    iconv_close(cd);
    return out;
}

bool IsUtf8Name(const std::string& cs) { return cs == "UTF-8" || cs == "utf8" || cs == "UTF8" || cs == "utf-8"; }
}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) { return Iconv("UTF-8", "CP949", cp949, kReplacementUtf8, 1, nullptr); }

bool Utf8ToCp949(std::string_view utf8, std::string& out) {
    out.clear();
    if (!IsValidUtf8(utf8)) return false;
    bool lossless = true;
    out = Iconv("CP949", "UTF-8", utf8, "?", 0, &lossless);
    return lossless;
}

bool Utf8ToNativePath(std::string_view utf8, std::string& out) {
    out.assign(utf8);
    return true;
}

std::string TerminalCodeset() {
    static const std::string cs = [] {
        const char* saved = setlocale(LC_CTYPE, nullptr);
        std::string keep = saved ? saved : "C";
        setlocale(LC_CTYPE, "");
        std::string name = nl_langinfo(CODESET);
        setlocale(LC_CTYPE, keep.c_str());
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
            return std::string("UTF-8");
        return name;
    }();
    return cs;
}

std::string Utf8ToCodeset(std::string_view utf8, const std::string& codeset) {
    if (IsUtf8Name(codeset)) return SanitizeUtf8(utf8);
    return Iconv(codeset.c_str(), "UTF-8", SanitizeUtf8(utf8), "?", 0, nullptr);
}

std::vector<std::string> ArgumentsUtf8(int argc, char** argv) {
    const std::string cs = TerminalCodeset();
    std::vector<std::string> args;
    for (int k = 0; k < argc; ++k) {
        std::string_view a(argv[k]);
        if (IsUtf8Name(cs))
            args.emplace_back(a);
        else
            args.push_back(Iconv("UTF-8", cs.c_str(), a, kReplacementUtf8, 1, nullptr));
    }
    return args;
}

#endif

}  // namespace cli
