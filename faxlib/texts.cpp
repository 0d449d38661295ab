/*
 * Builds the item and status texts from jobs and mailbox items, and reads times, range bounds and
 * destination lists from callers' text. The builders first shorten a text with CutCp949 and then
 * pass it through Field, which swaps separators byte for byte, so the length stays within the cut
 * unless an empty text becomes one blank. The time readers check for digits first, then take
 * numbers out with Num, then ask RealDate. Readers treat null as empty text and report bad input
 * by returning false. No state is kept between calls.
 */
#include "faxlib/texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "faxlib/os.h"

namespace lumio {

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The range must hold digits, since stoi throws on anything else; callers run AllDigits and a
// length check first.
int Num(const std::string& s, size_t at, size_t n) { return std::stoi(s.substr(at, n)); }

// The month is checked before it indexes kDays. 2024 gives February 29 days; 2100 gives 28, being
// divisible by 100 but not by 400.
bool RealDate(int y, int mo, int d, int h, int mi, int s) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int days = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
    return d >= 1 && d <= days;
}

// A bound must name a real moment as far as it goes; the rest is filled in.
bool RangeBound(const char* text, char fill, std::string& out) {
    std::string s = text ? text : "";
    if (s.empty()) {
        out.clear();
        return true;
    }
    if (!AllDigits(s) || (s.size() != 8 && s.size() != 10 && s.size() != 12 && s.size() != 14)) return false;
    // Missing parts count as 0 for the check only. Checking after the fill would refuse each
    // shortened end bound, as 99 is no hour.
    int h = s.size() >= 10 ? Num(s, 8, 2) : 0;
    int mi = s.size() >= 12 ? Num(s, 10, 2) : 0;
    int sec = s.size() >= 14 ? Num(s, 12, 2) : 0;
    if (!RealDate(Num(s, 0, 4), Num(s, 4, 2), Num(s, 6, 2), h, mi, sec)) return false;
    out = s + std::string(14 - s.size(), fill);
    return true;
}

// The module splits item texts at these bytes and merges empty fields, so
// neither may reach it inside a field. No CP949 trail byte is a caret or a
// hyphen, so replacing single bytes never splits a character.
std::string Field(const std::string& s, const char* separators) {
    std::string out = s;
    // strchr also finds the terminating NUL of separators, so a NUL byte inside the text becomes a
    // blank too.
    for (char& c : out)
        if (strchr(separators, c)) c = ' ';
    if (out.empty()) out = " ";
    return out;
}

}  // namespace

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TimeText(int64_t ms) {
    std::tm tm = os::LocalTm(ms / 1000);
    char buf[32];
    snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
             tm.tm_min, tm.tm_sec);
    return buf;
}

bool ParseReserveTime(const char* text, int64_t& ms) {
    std::string s = text ? text : "";
    if (s.size() != 12 || !AllDigits(s)) return false;
    std::tm tm{};
    tm.tm_year = Num(s, 0, 4) - 1900;
    tm.tm_mon = Num(s, 4, 2) - 1;
    tm.tm_mday = Num(s, 6, 2);
    tm.tm_hour = Num(s, 8, 2);
    tm.tm_min = Num(s, 10, 2);
    tm.tm_isdst = -1;
    // Checked before the conversion, because mktime-style functions turn 30 February into a day in
    // March instead of failing.
    if (!RealDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, 0)) return false;
    int64_t t = os::FromLocalTm(tm);
    if (t == -1) return false;
    ms = t * 1000;
    return true;
}

bool RangeStart(const char* text, std::string& out) { return RangeBound(text, '0', out); }
bool RangeEnd(const char* text, std::string& out) { return RangeBound(text, '9', out); }

// On false, out keeps the entries before the bad one: "A^1|B" leaves A. A trailing bar fails too,
// as it opens an entry without a caret.
bool ParseDestinations(const char* text, std::vector<Destination>& out) {
    out.clear();
    std::string s = text ? text : "";
    if (s.empty()) return true;
    size_t pos = 0;
    while (true) {
        size_t bar = s.find('|', pos);
        std::string entry = s.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        size_t caret = entry.rfind('^');
        if (caret == std::string::npos) return false;
        out.push_back({entry.substr(0, caret), entry.substr(caret + 1)});
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    return true;
}

std::string DialDigits(const std::string& number) {
    std::string out;
    for (char c : number) {
        if (c == ' ' || c == '-') continue;
        if (c < '0' || c > '9') return "";
        out += c;
    }
    return out;
}

// Walks from the start, because a trail byte can look like a lead byte when seen alone. A lead
// byte at the very end counts as one byte.
std::string CutCp949(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    size_t i = 0;
    while (i < s.size()) {
        size_t w = static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
        if (i + w > max) break;
        i += w;
    }
    return s.substr(0, i);
}

std::string JobItemText(const Job& job, const SubJob& sub, int current, int total) {
    std::string head = std::to_string(job.jobId) + "^" + std::to_string(sub.subId) + "^";
    std::string mid = "^" + std::to_string(sub.result) + "^" + Field(CutCp949(job.scheduled, 19), "^") + "^";
    std::string tail = "^" + Field(CutCp949(sub.number, 19), "^") + "^" + std::to_string(sub.fee) + "^" +
                       std::to_string(current) + "^" + std::to_string(total);
    // What the two free texts may share. The subtraction is unsigned, so the fixed parts must not
    // exceed 127 bytes together.
    size_t avail = 127 - head.size() - mid.size() - tail.size();
    std::string name = CutCp949(sub.name, std::min<size_t>(49, avail / 2));
    // The subject gets what the name left over. An empty name still counts as 1, for the blank
    // Field puts in its place.
    std::string subject = CutCp949(job.subject, std::min<size_t>(255, avail - std::max<size_t>(name.size(), 1)));
    return head + Field(subject, "^") + mid + Field(name, "^") + tail;
}

std::string MailItemText(const MailItem& item, int current, int total) {
    const char* seps = "^-";
    return std::to_string(item.msgId) + "^" + Field(CutCp949(item.sender, 19), seps) + "^" +
           Field(CutCp949(item.recipient, 19), seps) + "^" + Field(CutCp949(item.received, 19), seps) + "^" +
           std::to_string(item.pages) + "^" + (item.opened ? "Y" : "N") + "^" + std::to_string(current) + "^" +
           std::to_string(total);
}

// Has no overall limit like JobItemText; subject and time are cut separately, and hyphens stay.
std::string StatusText(const Job& job, int all, int sent, int failed) {
    return Field(CutCp949(job.subject, 255), "^") + "^" + Field(CutCp949(job.scheduled, 19), "^") + "^" +
           std::to_string(all) + "^" + std::to_string(sent) + "^" + std::to_string(failed);
}

}  // namespace lumio
