// Small text helpers shared by every operation that turns library texts into records.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ravofax {

// Decimal conversion as the C library's atoi reads it (leading blanks, a
// sign, digits), with a 32-bit result that saturates instead of overflowing,
// so every platform gives the same value. Reads at most n bytes and stops at
// a NUL, so a field inside a longer text converts on its own.
inline int ParseInt(const char* s, size_t n) {
    size_t i = 0;
    while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long long v = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (neg) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The same over a NUL-terminated text; null gives 0.
inline int ParseInt(const char* s) { return s ? ParseInt(s, SIZE_MAX) : 0; }

// Copies src into a fixed field of `width` bytes: cut to width - 1 and always
// NUL-terminated; the bytes after the text are left as they were (the caller
// zero-fills). A null src leaves the field alone.
inline void CopyField(char* dst, size_t width, const char* src) {
    if (!src || width == 0) return;
    size_t n = strnlen(src, width - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

template <size_t N>
inline void CopyField(char (&dst)[N], const char* src) {
    CopyField(dst, N, src);
}

// The same for the n bytes at src, a field inside a longer text.
template <size_t N>
inline void CopyField(char (&dst)[N], const char* src, size_t n) {
    static_assert(N > 0);
    if (n > N - 1) n = N - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace ravofax
