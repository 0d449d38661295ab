#include "faxlib/pages.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace lumio {

namespace {

struct Bytes {
    const unsigned char* p;
    size_t n;
    bool big;
    bool U16(size_t at, uint32_t& v) const {
        if (at > n || n - at < 2) return false;
        v = big ? (p[at] << 8 | p[at + 1]) : (p[at + 1] << 8 | p[at]);
        return true;
    }
    bool U32(size_t at, uint32_t& v) const {
        if (at > n || n - at < 4) return false;
        if (big)
            v = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
        else
            v = uint32_t(p[at + 3]) << 24 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 1]) << 8 | p[at];
        return true;
    }
};

bool IsPdfSpace(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsPdfDelimiter(unsigned char c) { return IsPdfSpace(c) || strchr("()<>[]{}/%", c) != nullptr; }

}  // namespace

int CountTiffPages(const unsigned char* data, size_t size) {
    if (!data || size < 8) return 0;
    Bytes b{data, size, false};
    if (data[0] == 'I' && data[1] == 'I')
        b.big = false;
    else if (data[0] == 'M' && data[1] == 'M')
        b.big = true;
    else
        return 0;
    uint32_t magic, offset;
    if (!b.U16(2, magic) || magic != 42 || !b.U32(4, offset)) return 0;
    // A chain that loops back on itself ends where it repeats.
    std::unordered_set<uint32_t> seen;
    int pages = 0;
    while (offset != 0 && pages < INT_MAX) {
        uint32_t entries, next;
        if (offset < 8 || !seen.insert(offset).second || !b.U16(offset, entries)) break;
        size_t nextAt = size_t(offset) + 2 + size_t(entries) * 12;
        if (!b.U32(nextAt, next)) break;
        ++pages;
        offset = next;
    }
    return pages;
}

int CountPdfPages(const unsigned char* data, size_t size) {
    if (!data || size < 5 || memcmp(data, "%PDF-", 5) != 0) return 0;
    static const char kType[] = "/Type";
    static const char kPage[] = "/Page";
    int pages = 0;
    for (size_t i = 0; i + 5 <= size && pages < INT_MAX; ++i) {
        if (memcmp(data + i, kType, 5) != 0) continue;
        size_t j = i + 5;
        while (j < size && IsPdfSpace(data[j])) ++j;
        if (j + 5 > size || memcmp(data + j, kPage, 5) != 0) continue;
        // "/Pages" is the page tree, not a page.
        if (j + 5 == size || IsPdfDelimiter(data[j + 5])) ++pages;
        i = j + 4;
    }
    return pages;
}

int CountPages(const unsigned char* data, size_t size) {
    if (int n = CountTiffPages(data, size)) return n;
    if (int n = CountPdfPages(data, size)) return n;
    return 1;
}

}  // namespace lumio
