// The frame every operation that reaches the fax client library runs in. It
// clears the last error and logs the entry, makes the checks in their fixed
// order (library loaded, required arguments present, user logged in), looks
// the entry point up by name, and stores the library's result code as the
// last error, logging the operation's texts at each step. What an operation
// writes itself is its texts and its body.
#pragma once

#include <type_traits>

#include "client/client.h"
#include "interface/lumio_api.h"
#include "log/fax_log.h"

namespace ravofax {

// An operation's own texts for the steps of the frame. For a check, a null
// text means the operation does not make it and "" that it makes it without
// a line.
struct OperationTexts {
    const char* name;              // the log name: "CVelomaFaxClient::" and the operation
    CheckedFormat<> notInit{};       // no library loaded: 3600
    CheckedFormat<> argMissing{};    // a required argument is null: 3501
    CheckedFormat<> notLogin{};      // no user logged in: 3500
    const char* entry = nullptr;   // the library's entry point
    CheckedFormat<> notFound{};      // the library lacks it: 3601
    CheckedFormat<int> result{};     // the library's result code
    CheckedFormat<> fail{};          // after the result when the library refused
};

class Operation {
public:
    // Clears the last error, logs the entry line and makes the checks the
    // texts ask for; argsPresent answers the argument check.
    Operation(CVelomaFaxClient& client, const OperationTexts& texts, bool argsPresent = true,
              int line = __builtin_LINE());
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // False when a check refused: its code is set, its line written.
    explicit operator bool() const { return m_admitted; }

    // The entry point, looked up at every call, never kept: null, with 3601
    // and the texts' line, when the library lacks it. Fn is its exact type.
    template <class Fn>
    Fn Entry(int line = __builtin_LINE()) const {
        static_assert(std::is_pointer_v<Fn>);
        return reinterpret_cast<Fn>(FindEntry(line));
    }

    // Stores the library's result code as the last error and logs it; when
    // ok is false the fail line follows. Answers ok.
    bool Result(int code, bool ok, int line = __builtin_LINE()) const;

    // Refuses with one of the module's own codes after logging the line
    // (without one); answers 0, the operation's failure.
    template <class... Args>
    int Refuse(int code, LogFormat<std::type_identity_t<Args>...> fmt, Args... args) const {
        m_log(fmt, args...);
        m_client.SetLastErrorCode(code);
        return 0;
    }
    int Refuse(int code) const {
        m_client.SetLastErrorCode(code);
        return 0;
    }

    // A line of the operation's own.
    template <class... Args>
    void operator()(LogFormat<std::type_identity_t<Args>...> fmt, Args... args) const {
        m_log(fmt, args...);
    }

private:
    bool Check(bool passed, const CheckedFormat<>& text, int code, int line) const;
    void* FindEntry(int line) const;

    CVelomaFaxClient& m_client;
    const OperationTexts& m_texts;
    Logger m_log;
    bool m_admitted;
};

}  // namespace ravofax
