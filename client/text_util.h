// Small text helpers shared by every operation that turns library texts into records.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>

namespace ravofax {

// Decimal conversion as the C library's atoi reads it (leading blanks, a
// sign, digits), with a 32-bit result that saturates instead of overflowing,
// so every platform gives the same value. Null gives 0.
inline int ParseInt(const char* s) {
    if (!s) return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (neg) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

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

}  // namespace ravofax
