// Texts the stand-in hands out or reads: times, ranges, destinations and the
// caret-separated item texts that the module splits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faxlib/state.h"

namespace lumio {

int64_t NowMs();
// YYYYMMDDhhmmss in local time.
std::string TimeText(int64_t ms);
// A reserve time YYYYMMDDhhmm in local time, false when it names no real minute.
bool ParseReserveTime(const char* text, int64_t& ms);

// A time range bound of the list entry points: empty for none, otherwise
// 8, 10, 12 or 14 digits (YYYYMMDD[hh[mm[ss]]]) widened to 14 for comparing
// with TimeText values.
bool RangeStart(const char* text, std::string& out);
bool RangeEnd(const char* text, std::string& out);

struct Destination {
    std::string name;
    std::string number;
};
// "name^number|name^number": the number follows the last caret of its entry.
bool ParseDestinations(const char* text, std::vector<Destination>& out);

// The number with blanks and hyphens dropped; empty when anything else but digits remains.
std::string DialDigits(const std::string& number);

// The job list's item text (job id, sub-job id, subject, result, send time,
// name, fax number, fee number, current number, total), at most 127 bytes.
std::string JobItemText(const Job& job, const SubJob& sub, int current, int total);
// The mailbox item text (message id, sender, receiving number, receive time,
// pages, open flag, current number, total), with no hyphen inside a field.
std::string MailItemText(const MailItem& item, int current, int total);
// The status text of fn_x_jobinfo: subject, send time, total, success and error counts.
std::string StatusText(const Job& job, int all, int sent, int failed);

// Cuts CP949 text to at most `max` bytes without splitting a double-byte character.
std::string CutCp949(const std::string& s, size_t max);

}  // namespace lumio
