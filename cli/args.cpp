/*
 * Checks and converts text given on the command line or in files, in two styles. The predicates,
 * parsers and checkers return false or a reason text, which lets a caller collect errors; the
 * functions whose names end in Argument build on them and throw a Failure with kExitUsage instead.
 * A destination takes two steps: ParseDestinationArg splits and normalizes, then CheckDestination
 * judges the parts. Nothing here keeps state between calls.
 */
#include "args.h"

#include <climits>

#include "encoding.h"
#include "output.h"

namespace cli {

namespace {
constexpr size_t kNameBytes = 49;    // the record's 50 bytes less the NUL
constexpr size_t kNumberBytes = 19;  // 20 less the NUL
constexpr size_t kSubjectBytes = 255;

// The loop has no step of its own: NextCodePoint takes i and has to move it past the character it
// read.
bool HasControl(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x20 || cp == 0x7F) return true;
    }
    return false;
}
}  // namespace

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int DigitsValue(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Drops only the listed separators; anything else stays, so that AllDigits can refuse it
// afterwards: "+82-2" becomes "+822", which is no number.
std::string NormalizeNumber(std::string_view number) {
    std::string out;
    for (char c : number)
        if (c != '-' && c != ' ' && c != '.' && c != '(' && c != ')' && c != '\t') out += c;
    return out;
}

bool ParseDestinationArg(std::string_view arg, Destination& d, std::string& error) {
    // Splitting at the last '=' keeps earlier ones in the name: "A=B=02-123" gives the name "A=B"
    // and the number "02123". The parts are left for CheckDestination to judge.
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
    // A Hangul syllable takes two bytes in CP949, so 24 of them make 48 bytes and fit, while 25
    // make 50 and leave no room for the NUL.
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
    const int y = DigitsValue(t.substr(0, 4)), m = DigitsValue(t.substr(4, 2)), d = DigitsValue(t.substr(6, 2));
    if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // For 20240229, 2024 divides by 4 and not by 100, so February gets 28 + 1 = 29 days; 1900
    // divides by 100 but not by 400 and keeps 28. The month was checked above, which keeps m - 1
    // inside the table.
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool IsValidMinute(std::string_view t) {
    if (t.size() != 12 || !AllDigits(t) || !IsValidDay(t.substr(0, 8))) return false;
    return DigitsValue(t.substr(8, 2)) < 24 && DigitsValue(t.substr(10, 2)) < 60;
}

bool ParseInt(std::string_view s, long long min, long long max, long long& out) {
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // Eighteen digits stay below the limit of long long, so the sum cannot overflow. Leading zeros
    // count toward the 18 here, unlike in ParseDecimal, which strips them first.
    if (!AllDigits(s) || s.size() > 18) return false;
    long long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    if (neg) v = -v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseDecimal(std::string_view s, long long min, long long max, long long& out) {
    if (!AllDigits(s)) return false;
    while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
    if (s.size() > 18) return false;
    long long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    if (v < min || v > max) return false;
    out = v;
    return true;
}

int IdArgument(const std::string& text, const std::string& name, int min) {
    long long v = 0;
    if (!ParseDecimal(text, min, INT_MAX, v)) {
        const std::string what = min <= 0 ? "a whole number, 0 or more" : "a whole number, 1 or more";
        throw Failure(kExitUsage, name + " " + text + ": expected " + what + ", written in decimal digits");
    }
    return static_cast<int>(v);
}

int CountArgument(const std::string& text, const std::string& name, int min, int max) {
    long long v = 0;
    if (!ParseDecimal(text, min, max, v))
        throw Failure(kExitUsage, name + " " + text + ": expected a whole number from " + std::to_string(min) +
                                      " to " + std::to_string(max));
    return static_cast<int>(v);
}

double SecondsArgument(const std::string& text, const std::string& name) {
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    long long w = 0;
    // ".5" passes with w left at 0, "2." fails because AllDigits refuses an empty fraction, and
    // "." fails because both parts are empty.
    const bool ok = (whole.empty() ? !frac.empty() : ParseDecimal(whole, 0, 100000000, w)) &&
                    (dot == std::string::npos || (AllDigits(frac) && frac.size() <= 9));
    double v = static_cast<double>(w);
    double scale = 0.1;
    // Adds the digits by falling weight: "2.5" takes v from 2 to 2.5. This runs before ok is
    // looked at; for a malformed text the throw below discards v.
    for (char c : frac) {
        v += (c - '0') * scale;
        scale /= 10;
    }
    if (!ok || v <= 0)
        throw Failure(kExitUsage, name + " " + text + ": expected a number of seconds above 0 (such as 90 or 2.5)");
    return v;
}

std::string FaxNumberArgument(const std::string& text, const std::string& name) {
    const std::string number = NormalizeNumber(text);
    // An empty text means no filter and passes, but "-" is not empty and normalizes to nothing, so
    // it is refused.
    if (!text.empty() && !AllDigits(number)) throw Failure(kExitUsage, name + " " + text + ": expected a fax number");
    return number;
}

std::string Plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace cli
