/*
 * Converts between moments in epoch seconds and local time texts, in both directions. ParseWhen
 * tries "now", named days, durations and plain digits in that order; named days and digits both
 * end in FromDigits, which checks them and records their precision. The output functions break a
 * moment down with os::LocalTime, while ShowTime and IsoTime first test the service's text with
 * ParseServiceTime.
 */
#include "when.h"

#include <cstdio>

#include "args.h"
#include "os.h"

namespace cli {

namespace {

// 8 to 14 digits of a real local time, padded with zeros; false otherwise.
bool FromDigits(const std::string& d, When& out) {
    // Has to come first: a longer text would make the unsigned 14 - d.size() below wrap around.
    // Callers pass digits only.
    if (d.size() != 8 && d.size() != 10 && d.size() != 12 && d.size() != 14) return false;
    // "2026122409" becomes "20261224090000", the start of that hour.
    const std::string full = d + std::string(14 - d.size(), '0');
    // IsValidMinute sees only the first 12 digits, so the seconds need their own test; 60 is
    // refused.
    if (!IsValidMinute(full.substr(0, 12)) || DigitsValue(full.substr(12, 2)) > 59) return false;
    long long t = 0;
    if (!os::FromLocal(DigitsValue(full.substr(0, 4)), DigitsValue(full.substr(4, 2)),
                       DigitsValue(full.substr(6, 2)), DigitsValue(full.substr(8, 2)),
                       DigitsValue(full.substr(10, 2)), DigitsValue(full.substr(12, 2)), t))
        return false;
    // out is written only on success, and digits keeps the length given, not the padded one.
    out = {t, static_cast<int>(d.size())};
    return true;
}

// "09:30", "0930", "9", "09:30:15" -> the digits hhmm[ss]; false otherwise.
bool TimeOfDay(const std::string& text, std::string& hhmmss) {
    std::string d;
    for (char c : text)
        if (c != ':') d += c;
    if (!AllDigits(d)) return false;
    // Restores a dropped leading zero: "9:30" is "930" here and becomes "0930", and "9" becomes
    // "09", then "0900" below. Five digits, as from "9:30:15", are refused.
    if (d.size() == 1 || d.size() == 3) d = "0" + d;
    if (d.size() == 2) d += "00";
    if (d.size() != 4 && d.size() != 6) return false;
    if (DigitsValue(d.substr(0, 2)) > 23 || DigitsValue(d.substr(2, 2)) > 59 ||
        (d.size() == 6 && DigitsValue(d.substr(4, 2)) > 59))
        return false;
    hhmmss = d;
    return true;
}

}  // namespace

bool ParseWhen(std::string_view given, long long now, Bare bare, When& out, std::string& error) {
    // Lower case lets the tests below accept "Tomorrow", "2H" and the "T" between date and time.
    const std::string text = AsciiLower(TrimBlanks(given));
    error.clear();
    if (text.empty()) {
        error = "no time given";
        return false;
    }
    if (text == "now") {
        out = {now, 14};
        return true;
    }
    // Named days, with an optional time of day.
    for (const auto& [word, shift] : {std::pair<const char*, int>{"yesterday", -1}, {"today", 0}, {"tomorrow", 1}}) {
        const std::string w = word;
        // Only the start has to match, so "tomorrow09:00" works too. Once a day word matches, the
        // loop returns success or an error and the later forms are not tried.
        if (text.compare(0, w.size(), w) != 0) continue;
        const std::string rest = TrimBlanks(std::string_view(text).substr(w.size()));
        const os::LocalTm d = os::LocalTime(now + shift * 86400LL);
        char day[16];
        snprintf(day, sizeof day, "%04d%02d%02d", d.year, d.month, d.day);
        std::string hhmmss;
        if (!rest.empty() && !TimeOfDay(rest, hhmmss)) {
            error = "expected a time of day such as 09:30 after " + w;
            return false;
        }
        // The length sets the precision: "tomorrow" alone gives 8 digits, a day, and "tomorrow
        // 09:00" gives 12, a minute.
        if (FromDigits(day + hhmmss, out)) return true;
        error = "that time does not exist here";
        return false;
    }
    // Durations.
    const char sign = text[0];
    std::string_view num = text;
    if (sign == '+' || sign == '-') num.remove_prefix(1);
    size_t n = 0;
    while (n < num.size() && num[n] >= '0' && num[n] <= '9') ++n;
    const std::string unit = TrimBlanks(num.substr(n));
    // Plain digits such as "20261224" have no unit and go on to the date parser. So does
    // "2026-12-24", whose unit "-12-24" matches no scale.
    if (n > 0 && !unit.empty() && AllDigits(num.substr(0, n))) {
        long long count = 0, scale = 0;
        if (unit == "m" || unit == "min" || unit == "mins" || unit == "minute" || unit == "minutes")
            scale = 60;
        else if (unit == "h" || unit == "hour" || unit == "hours")
            scale = 3600;
        else if (unit == "d" || unit == "day" || unit == "days")
            scale = 86400;
        else if (unit == "w" || unit == "week" || unit == "weeks")
            scale = 7 * 86400;
        // The limit keeps the product far inside long long: 1000000 weeks are 604800000000
        // seconds.
        if (scale > 0 && ParseDecimal(num.substr(0, n), 0, 1000000, count)) {
            // A written sign beats bare: "-7d" is past even for Bare::Ahead, and only "7d" follows
            // the option's default.
            const bool ahead = sign == '+' || (sign != '-' && bare == Bare::Ahead);
            out = {now + (ahead ? 1 : -1) * count * scale, 14};
            return true;
        }
    }
    // A date and time in digits.
    std::string digits;
    // Separators are dropped wherever they stand, so "2026-12-24T09:30" leaves "202612240930". Any
    // other character empties digits, which leads to the error below.
    for (char c : text) {
        if (c == '-' || c == ':' || c == ' ' || c == 't' || c == '/' || c == '.') continue;
        if (c < '0' || c > '9') {
            digits.clear();
            break;
        }
        digits += c;
    }
    if (!digits.empty() && FromDigits(digits, out)) return true;
    error = "expected a time such as 2026-12-24 09:30, 20261224, tomorrow 09:00, +2h or 7d";
    return false;
}

std::string ServiceTime(long long t, int digits) {
    const os::LocalTm d = os::LocalTime(t);
    char buf[32];
    snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    // digits is clamped to 8 to 14, so the result has at least the whole date.
    return std::string(buf).substr(0, static_cast<size_t>(digits < 8 ? 8 : digits > 14 ? 14 : digits));
}

std::string ShowMoment(long long t, bool seconds) {
    const os::LocalTm d = os::LocalTime(t);
    char buf[32];
    if (seconds)
        snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    else
        snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
    return buf;
}

bool ParseServiceTime(std::string_view text, long long& t) {
    // Narrower than FromDigits: a bare day or hour is not a service time. t stays unchanged on
    // failure.
    if ((text.size() != 12 && text.size() != 14) || !AllDigits(text)) return false;
    When w;
    if (!FromDigits(std::string(text), w)) return false;
    t = w.t;
    return true;
}

std::string ShowTime(const std::string& t) {
    long long moment = 0;
    if (!ParseServiceTime(t, moment)) return t;
    char out[32];
    // The text itself is rearranged; moment only proves that it is a real time. With 12 digits the
    // last two parts are empty: "202501311530" gives "2025-01-31 15:30".
    snprintf(out, sizeof out, "%.4s-%.2s-%.2s %.2s:%.2s%s%.2s", t.data(), t.data() + 4, t.data() + 6, t.data() + 8,
             t.data() + 10, t.size() == 14 ? ":" : "", t.size() == 14 ? t.data() + 12 : "");
    return out;
}

std::string IsoMoment(long long t) {
    const os::LocalTm d = os::LocalTime(t);
    // The sign is printed apart, so hours and minutes come from the absolute value: an offset of
    // -12600 seconds gives "-03:30".
    const long off = d.offset < 0 ? -d.offset : d.offset;
    char buf[48];
    snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", d.year, d.month, d.day, d.hour, d.minute,
             d.second, d.offset < 0 ? '-' : '+', off / 3600, (off / 60) % 60);
    return buf;
}

std::string IsoTime(const std::string& t) {
    long long moment = 0;
    if (!ParseServiceTime(t, moment)) return {};
    return IsoMoment(moment);
}

}  // namespace cli
