// What a destination number does when a fax is sent to it. The table is the
// one in faxlib/README.md and the sample lumio.conf.
#pragma once

#include <string>

namespace lumio {

enum class Outcome {
    Success,
    Busy,
    NoAnswer,
    InvalidNumber,
    LineError,
    Partial,        // half the pages (rounded down) get through
    RetrySucceeds,  // the first attempt fails with a line error, the first retry succeeds
    NeverCompletes,
    NoCredit,
};

struct OutcomeEntry {
    const char* number;
    Outcome outcome;
};

inline constexpr OutcomeEntry kOutcomeTable[] = {
    {"0000000001", Outcome::Busy},          {"0000000002", Outcome::NoAnswer},
    {"0000000003", Outcome::InvalidNumber}, {"0000000004", Outcome::LineError},
    {"0000000005", Outcome::Partial},       {"0000000006", Outcome::RetrySucceeds},
    {"0000000007", Outcome::NeverCompletes}, {"0000000008", Outcome::NoCredit},
};

// `digits` as DialDigits gives it; empty means the number could not be dialled.
inline Outcome OutcomeFor(const std::string& digits) {
    if (digits.empty()) return Outcome::InvalidNumber;
    for (const OutcomeEntry& e : kOutcomeTable)
        if (digits == e.number) return e.outcome;
    return Outcome::Success;
}

}  // namespace lumio
