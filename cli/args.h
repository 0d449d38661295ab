// Checks of what people and files give the program, before any of it
// reaches the module.
#pragma once

#include <string>
#include <string_view>

namespace cli {

struct Destination {
    std::string name;    // UTF-8
    std::string number;  // digits only
};

// A fax number as people write it, with its separators dropped: "02-123 4567" -> "021234567".
std::string NormalizeNumber(std::string_view number);

// "NAME=NUMBER"; the name may itself hold '=', the number cannot.
bool ParseDestinationArg(std::string_view arg, Destination& d, std::string& error);

// Empty when the destination fits the module's records and cannot change the
// destination text that the module joins with '^' and '|'; else the reason.
std::string CheckDestination(const Destination& d);
std::string CheckSubject(std::string_view subject);

// YYYYMMDDhhmm naming a real minute.
bool IsValidMinute(std::string_view t);
// YYYYMMDD naming a real day.
bool IsValidDay(std::string_view t);

// A whole decimal number in [min, max].
bool ParseInt(std::string_view s, long long min, long long max, long long& out);

}  // namespace cli
