// Times as people write them on the command line, and as the service and
// scripts want them.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// A moment with the precision it was given in: 8 (a day), 10 (an hour),
// 12 (a minute) or 14 (a second) digits of YYYYMMDDhhmmss.
struct When {
    long long t = 0;  // seconds since 1970, UTC
    int digits = 14;
};

// What a bare duration ("7d") means for the option that takes it.
enum class Bare { Ago, Ahead };

// Parses, relative to `now`:
//   YYYYMMDD, YYYYMMDDhh, YYYYMMDDhhmm, YYYYMMDDhhmmss, with any of "-: T/."
//   between the parts ("2026-12-24 09:30");
//   today, yesterday, tomorrow, each with an optional time of day
//   ("tomorrow 09:00"), and now;
//   +N or -N followed by m (minutes), h, d or w ("+2h", "-7d"); a bare "7d"
//   counts as `bare` says.
// False with the reason in words.
bool ParseWhen(std::string_view text, long long now, Bare bare, When& out, std::string& error);

// The local time of t in the service's form, cut to `digits` (8 to 14).
std::string ServiceTime(long long t, int digits);
// "2026-12-24 09:30" (with seconds when `seconds`), local time.
std::string ShowMoment(long long t, bool seconds);
// A service time text (YYYYMMDDhhmm[ss]) as a moment; false for anything else.
bool ParseServiceTime(std::string_view text, long long& t);
// For people: "20250131153002" -> "2025-01-31 15:30:02"; other texts as they are.
std::string ShowTime(const std::string& serviceText);
// ISO 8601 with the local offset, "2026-12-22T19:12:28+09:00"; empty for a
// text that is no time.
std::string IsoTime(const std::string& serviceText);
std::string IsoMoment(long long t);

}  // namespace cli
