// Result and error codes in words: every code of the module's message table
// (the service's codes and the module's own), and the delivery results the
// service reports per destination, in English and Korean.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Delivery results of one destination, as the service reports them in send
// results and the job list.
inline constexpr int kResultDelivered = 0;
inline constexpr int kResultPending = 50;
inline constexpr int kResultBusy = 51;
inline constexpr int kResultNoAnswer = 52;
inline constexpr int kResultInvalidNumber = 53;
inline constexpr int kResultLineError = 54;
inline constexpr int kResultPartial = 55;
inline constexpr int kResultCancelled = 56;

enum class Lang { English, Korean };
// The user's language (see os::KoreanLanguage), decided once.
Lang UserLanguage();

struct Reason {
    int code;
    const char* english;
    const char* korean;  // UTF-8
    bool delivery;       // a delivery result rather than an error of a call
};
const std::vector<Reason>& Reasons();

// The words for a code; for a code outside the table, "code N" (English) or
// "코드 N".
std::string ReasonText(int code, Lang lang);
// English words, for JSON.
inline std::string ReasonWords(int code) { return ReasonText(code, Lang::English); }
// For tables: "delivered", "busy (51)".
std::string ResultCell(int code, Lang lang);

// The result's class: a destination still waiting is no failure, nor is one
// that was cancelled.
inline bool IsPendingResult(int code) { return code == kResultPending; }
inline bool IsFailedResult(int code) {
    return code != kResultDelivered && code != kResultPending && code != kResultCancelled;
}

}  // namespace cli
