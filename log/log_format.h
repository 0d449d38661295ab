// Log formats checked against their arguments while the call compiles, so
// that a format which does not fit its values never reaches printf, and log
// calls that know their own source line.
#pragma once

#include <type_traits>

namespace ravofax {

namespace log_format {

// Not constexpr: a check that reaches it fails the compile at the call whose
// format does not fit its arguments.
void FormatDoesNotMatchItsArguments();

enum class Kind { Int, Unsigned, Text, Other };

template <class T>
constexpr Kind KindOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, int>) return Kind::Int;
    else if constexpr (std::is_same_v<U, unsigned>) return Kind::Unsigned;
    else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return Kind::Text;
    else return Kind::Other;
}

// The conversions the module's log lines use: %d and %i for an int, %u, %x
// and %X for an unsigned or an int, %s for a text, a * width or precision
// for an int, with printf's flags and digits; "%%" is a percent sign.
template <class... Args>
consteval void Check(const char* f) {
    const Kind kinds[sizeof...(Args) + 1] = {KindOf<Args>()..., Kind::Other};
    constexpr unsigned count = sizeof...(Args);
    unsigned next = 0;
    auto take = [&](bool fits) {
        if (next >= count || !fits) FormatDoesNotMatchItsArguments();
        ++next;
    };
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        if (*p == '*') {
            take(kinds[next] == Kind::Int);
            ++p;
        }
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            if (*++p == '*') {
                take(kinds[next] == Kind::Int);
                ++p;
            }
            while (*p >= '0' && *p <= '9') ++p;
        }
        switch (*p) {
            case 'd':
            case 'i': take(kinds[next] == Kind::Int); break;
            case 'u':
            case 'x':
            case 'X': take(kinds[next] == Kind::Int || kinds[next] == Kind::Unsigned); break;
            case 's': take(kinds[next] == Kind::Text); break;
            default: FormatDoesNotMatchItsArguments();
        }
    }
    if (next != count) FormatDoesNotMatchItsArguments();
}

}  // namespace log_format

// A printf format that fits the argument types Args. Made only from a
// constant text, so outside text can never be a format. A default one is
// null: "no such line".
template <class... Args>
class CheckedFormat {
public:
    constexpr CheckedFormat() = default;
    consteval CheckedFormat(const char* text) : m_text(text) { log_format::Check<Args...>(text); }
    constexpr const char* text() const { return m_text; }
    constexpr explicit operator bool() const { return m_text != nullptr; }

private:
    const char* m_text = nullptr;
};

// The format of one log call with the source line of that call: a text
// written at the call, or one checked where it was written down.
template <class... Args>
struct LogFormat {
    consteval LogFormat(const char* text, int at = __builtin_LINE()) : format(text), line(at) {}
    constexpr LogFormat(CheckedFormat<Args...> checked, int at = __builtin_LINE()) : format(checked), line(at) {}
    CheckedFormat<Args...> format;
    int line;
};

}  // namespace ravofax
