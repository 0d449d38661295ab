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

// A whole decimal number in [min, max], with an optional sign.
bool ParseInt(std::string_view s, long long min, long long max, long long& out);
// Decimal digits only, leading zeros allowed: no sign, no base prefix, no
// blanks, no overflow.
bool ParseDecimal(std::string_view s, long long min, long long max, long long& out);

// An id or count given on the command line (JOB, SUBJOB, MBN, --page ...):
// decimal, from `min` to 2147483647; anything else is a usage error that
// names the argument.
int IdArgument(const std::string& text, const std::string& name, int min = 1);
// The same, for a bounded number (--lines): the range in words.
int CountArgument(const std::string& text, const std::string& name, int min, int max);
// A positive number of seconds, decimal with an optional fraction ("90", "2.5").
double SecondsArgument(const std::string& text, const std::string& name);
// A fax number given to filter a list (--number), separators dropped; empty
// when none was given, a usage error naming the option when it is no number.
std::string FaxNumberArgument(const std::string& text, const std::string& name);

// At least one character, and every one an ASCII digit.
bool AllDigits(std::string_view s);
// The value of a few digits already checked (at most nine: no overflow).
int DigitsValue(std::string_view digits);
// Without the blanks and tabs at either end.
std::string TrimBlanks(std::string_view s);
// A-Z lowered, every other byte kept, so UTF-8 passes unchanged.
std::string AsciiLower(std::string_view s);

// "1 page", "2 pages".
std::string Plural(long long n, const char* one, const char* many);

}  // namespace cli
