#include "cli/args.h"

#include "cli/encoding.h"

namespace cli {

namespace {
constexpr size_t kNameBytes = 49;    // the record's 50 bytes less the NUL
constexpr size_t kNumberBytes = 19;  // 20 less the NUL
constexpr size_t kSubjectBytes = 255;

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int Num(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

bool HasControl(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x20 || cp == 0x7F) return true;
    }
    return false;
}
}  // namespace

std::string NormalizeNumber(std::string_view number) {
    std::string out;
    for (char c : number)
        if (c != '-' && c != ' ' && c != '.' && c != '(' && c != ')' && c != '\t') out += c;
    return out;
}

bool ParseDestinationArg(std::string_view arg, Destination& d, std::string& error) {
    const size_t eq = arg.rfind('=');
    if (eq == std::string_view::npos) {
        error = "expected NAME=NUMBER";
        return false;
    }
    d.name = std::string(arg.substr(0, eq));
    d.number = NormalizeNumber(arg.substr(eq + 1));
    return true;
}

std::string CheckDestination(const Destination& d) {
    if (!AllDigits(d.number)) return "the fax number must be digits (separators - . ( ) and blanks are dropped)";
    if (d.number.size() > kNumberBytes) return "the fax number is longer than 19 digits";
    if (d.name.find_first_of("^|") != std::string::npos) return "the name may not contain ^ or |";
    if (HasControl(d.name)) return "the name may not contain control characters";
    std::string cp;
    if (!Utf8ToCp949(d.name, cp)) return "the name has characters that CP949 cannot write";
    if (cp.size() > kNameBytes) return "the name is longer than 49 bytes in CP949 (24 Hangul syllables)";
    return {};
}

std::string CheckSubject(std::string_view subject) {
    if (subject.find('^') != std::string_view::npos) return "the subject may not contain ^ (the job list splits at it)";
    if (HasControl(subject)) return "the subject may not contain control characters";
    std::string cp;
    if (!Utf8ToCp949(subject, cp)) return "the subject has characters that CP949 cannot write";
    if (cp.size() > kSubjectBytes) return "the subject is longer than 255 bytes in CP949";
    return {};
}

bool IsValidDay(std::string_view t) {
    if (t.size() != 8 || !AllDigits(t)) return false;
    const int y = Num(t.substr(0, 4)), m = Num(t.substr(4, 2)), d = Num(t.substr(6, 2));
    if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool IsValidMinute(std::string_view t) {
    if (t.size() != 12 || !AllDigits(t) || !IsValidDay(t.substr(0, 8))) return false;
    return Num(t.substr(8, 2)) < 24 && Num(t.substr(10, 2)) < 60;
}

bool ParseInt(std::string_view s, long long min, long long max, long long& out) {
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!AllDigits(s) || s.size() > 18) return false;
    long long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    if (neg) v = -v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace cli
