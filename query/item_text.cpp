/*
 * Cuts a separated text into fields and stores them by position in the job and message records.
 * The Fill functions call SplitItemText, which picks the SSE2 or the bytewise splitter; both must
 * give the same fields. A field is a pointer and a length into the caller's buffer, so the buffer
 * must outlive it. A run of separators counts as one and no field is empty: "a^^b" gives two
 * fields. Splitting stops at the first NUL, at the given size or when the field array is full.
 */
#include "query/item_text.h"

#include <cstdint>
#include <cstring>

#include "client/text_util.h"
#include "query/item_split.h"

#if defined(__x86_64__) || defined(__i386__)
#define RAVOFAX_SPLIT_SSE2 1
#include <emmintrin.h>
#if defined(__i386__) && !defined(__SSE2__)
#include <cpuid.h>
#endif
#endif

namespace ravofax {

namespace {

constexpr const char* kJobSeparators = "^";
// A dash separates here just as '^' does: "5^a-b" gives the three fields 5, a and b.
constexpr const char* kMbnSeparators = "^-";

// The top two bits of a byte pick the word and the low six the bit: '^' is 94, so word 1, bit 30.
class SeparatorSet {
public:
    // Read as unsigned, since a byte above 127 would otherwise give a negative index. The loop
    // ends at the NUL, so NUL is never in the set.
    explicit SeparatorSet(const char* separators) {
        for (const unsigned char* s = reinterpret_cast<const unsigned char*>(separators); *s; ++s)
            m_bits[*s >> 6] |= uint64_t{1} << (*s & 63);
    }
    bool Has(unsigned char c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }

private:
    uint64_t m_bits[4] = {};
};

// The length goes along because a field ends at a separator, not at a NUL of its own.
int Number(const TextField& f) { return ParseInt(f.text, f.len); }

#if RAVOFAX_SPLIT_SSE2

bool DetectSse2() {
#if defined(__SSE2__)
    return true;
#else
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2);
#endif
}

// Asked once at start-up, so a split does not pay for the processor query.
const bool kHaveSse2 = DetectSse2();

// m must not be zero: the builtin's result is undefined then.
inline size_t LowestBit(uint64_t m) { return static_cast<size_t>(__builtin_ctzll(m)); }

// One bit per byte of 64, from the top bits of four compares.
__attribute__((target("sse2"), always_inline)) inline uint64_t Bits64(__m128i a, __m128i b, __m128i c, __m128i d) {
    // Byte 0 of a becomes bit 0 and byte 0 of b bit 16. The casts come before the shifts because
    // moving bit 15 to bit 31 would overflow an int.
    const uint32_t lo = static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
    const uint32_t hi = static_cast<uint32_t>(_mm_movemask_epi8(c)) | static_cast<uint32_t>(_mm_movemask_epi8(d)) << 16;
    return static_cast<uint64_t>(hi) << 32 | lo;
}

// 64 bytes per round: a bit per byte that belongs to no field (a separator or
// NUL), and field edges where that bit changes. Bytes after the first NUL
// are cut off; a last round of fewer than 64 bytes runs on a zero-padded
// copy, so nothing beyond the buffer is ever loaded.
template <size_t K>
__attribute__((target("sse2"), noinline)) size_t SplitSse2(const char* buf, size_t size, const unsigned char* seps,
                                                  TextField* fields, size_t maxFields) {
    // An array cannot have length zero, so the empty set still gets one unused element.
    __m128i sep[K ? K : 1];
    for (size_t k = 0; k < K; ++k) sep[k] = _mm_set1_epi8(static_cast<char>(seps[k]));
    const __m128i zero = _mm_setzero_si128();

    size_t count = 0;
    size_t start = 0;
    bool inField = false;
    for (size_t base = 0; base < size; base += 64) {
        const char* p = buf + base;
        char pad[64];
        const size_t left = size - base;
        // With size 70 the second round copies 6 bytes and leaves 58 zeros. Those zeros act as the
        // NUL that closes an open field and ends the loop.
        if (left < 64) {
            memset(pad, 0, sizeof pad);
            memcpy(pad, p, left);
            p = pad;
        }
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        const __m128i n0 = _mm_cmpeq_epi8(v0, zero), n1 = _mm_cmpeq_epi8(v1, zero);
        const __m128i n2 = _mm_cmpeq_epi8(v2, zero), n3 = _mm_cmpeq_epi8(v3, zero);
        __m128i g0 = n0, g1 = n1, g2 = n2, g3 = n3;
        for (size_t k = 0; k < K; ++k) {
            g0 = _mm_or_si128(g0, _mm_cmpeq_epi8(v0, sep[k]));
            g1 = _mm_or_si128(g1, _mm_cmpeq_epi8(v1, sep[k]));
            g2 = _mm_or_si128(g2, _mm_cmpeq_epi8(v2, sep[k]));
            g3 = _mm_or_si128(g3, _mm_cmpeq_epi8(v3, sep[k]));
        }
        uint64_t text = ~Bits64(g0, g1, g2, g3);
        const bool last = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(n0, n1), _mm_or_si128(n2, n3))) != 0;
        if (last) {
            const uint64_t nuls = Bits64(n0, n1, n2, n3);
            // Isolates the lowest NUL bit and keeps the bits below it: NULs at bytes 4 and 6 give
            // 16 - 1 = 15, so bytes 0 to 3 stay.
            text &= (nuls & (0 - nuls)) - 1;
        }
        // Bit j of `after`: byte j - 1 belongs to a field.
        const uint64_t after = (text << 1) | (inField ? 1u : 0u);
        // For "ab^c" and a NUL, text has bits 0, 1 and 3, and after has bits 1, 2 and 4. That
        // gives starts 0 and 3, ends 2 and 4: the fields "ab" and "c".
        uint64_t starts = text & ~after;
        uint64_t ends = ~text & after;
        // A field carried over from an earlier block has no bit in starts, so its end must be
        // taken first or the pairs below would be mismatched. Without an end here it fills the
        // whole block and stays open.
        if (inField && ends) {
            fields[count++] = {buf + start, base + LowestBit(ends) - start};
            if (count == maxFields) return count;
            ends &= ends - 1;
            inField = false;
        }
        // Every end left has its start in this block.
        while (ends) {
            const size_t s = base + LowestBit(starts);
            fields[count++] = {buf + s, base + LowestBit(ends) - s};
            if (count == maxFields) return count;
            starts &= starts - 1;
            ends &= ends - 1;
        }
        if (starts) {
            start = base + LowestBit(starts);
            inField = true;
        }
        if (last) return count;
    }
    // Reached with an open field only if the size is a multiple of 64 and no NUL was found. There
    // is room for it, as a full array has returned already.
    if (inField) fields[count++] = {buf + start, size - start};
    return count;
}

#endif  // RAVOFAX_SPLIT_SSE2

}  // namespace

namespace item_split {

size_t Portable(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields) {
    if (!buf || !fields || maxFields == 0) return 0;
    const SeparatorSet seps(separators ? separators : "");
    size_t count = 0;
    size_t start = 0;
    bool inField = false;
    size_t i = 0;
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        // Tested before the set, which does not hold NUL and would take it for text.
        if (c == '\0') break;
        if (seps.Has(c)) {
            if (inField) {
                fields[count++] = {buf + start, i - start};
                if (count == maxFields) return count;
                inField = false;
            }
        } else if (!inField) {
            start = i;
            inField = true;
        }
    }
    // Closes the last field whether the loop stopped at a NUL or at size, as i is the end in both
    // cases.
    if (inField) fields[count++] = {buf + start, i - start};
    return count;
}

bool HaveWide() {
#if RAVOFAX_SPLIT_SSE2
    return kHaveSse2;
#else
    return false;
#endif
}

size_t Wide(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields) {
#if RAVOFAX_SPLIT_SSE2
    if (!buf || !fields || maxFields == 0) return 0;
    if (!separators) separators = "";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(separators);
    size_t k = 0;
    while (k <= kWideMaxSeparators && s[k]) ++k;
    // k stops at 5, which stands for any longer set and falls through to Portable.
    switch (k) {
    case 0:
        return SplitSse2<0>(buf, size, s, fields, maxFields);
    case 1:
        return SplitSse2<1>(buf, size, s, fields, maxFields);
    case 2:
        return SplitSse2<2>(buf, size, s, fields, maxFields);
    case 3:
        return SplitSse2<3>(buf, size, s, fields, maxFields);
    case 4:
        return SplitSse2<4>(buf, size, s, fields, maxFields);
    default:
        break;
    }
#endif
    return Portable(buf, size, separators, fields, maxFields);
}

}  // namespace item_split

size_t SplitItemText(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields) {
    return item_split::HaveWide() ? item_split::Wide(buf, size, separators, fields, maxFields)
                                  : item_split::Portable(buf, size, separators, fields, maxFields);
}

// Fields the text lacks leave their members untouched, so the caller must have set them
// beforehand.
void FillJobIdInfo(tag_FAX_JOBID_INFO& info, const char* buf, size_t size) {
    TextField f[10];
    const size_t n = SplitItemText(buf, size, kJobSeparators, f, 10);
    // The text's order, which is not the record's.
    if (n > 0) info.nJobId = Number(f[0]);
    if (n > 1) info.nSubJobId = Number(f[1]);
    if (n > 2) CopyField(info.szSubject, f[2].text, f[2].len);
    if (n > 3) info.nResult = Number(f[3]);
    if (n > 4) CopyField(info.szSendTime, f[4].text, f[4].len);
    if (n > 5) CopyField(info.szName, f[5].text, f[5].len);
    if (n > 6) CopyField(info.szFaxNum, f[6].text, f[6].len);
    if (n > 7) CopyField(info.szFeeNum, f[7].text, f[7].len);
    if (n > 8) info.nCurNo = Number(f[8]);
    if (n > 9) info.nTotal = Number(f[9]);
}

void FillJobStatusInfo(tag_FAX_JOB_STATUS_INFO& info, const char* buf, size_t size) {
    TextField f[5];
    const size_t n = SplitItemText(buf, size, kJobSeparators, f, 5);
    if (n > 0) CopyField(info.szSubject, f[0].text, f[0].len);
    if (n > 1) CopyField(info.szSendTime, f[1].text, f[1].len);
    if (n > 2) info.nTotalCnt = Number(f[2]);
    if (n > 3) info.nSuccessCnt = Number(f[3]);
    if (n > 4) info.nErrorCnt = Number(f[4]);
}

void FillMbnInfo(tag_FAX_MBN_INFO& info, const char* buf, size_t size) {
    TextField f[8];
    const size_t n = SplitItemText(buf, size, kMbnSeparators, f, 8);
    if (n > 0) info.nMsgId = Number(f[0]);
    if (n > 1) CopyField(info.szSendNum, f[1].text, f[1].len);
    if (n > 2) CopyField(info.szRecvNum, f[2].text, f[2].len);
    if (n > 3) CopyField(info.szRecvTime, f[3].text, f[3].len);
    if (n > 4) info.nPages = Number(f[4]);
    // Reading the first byte needs no length test because a field has at least one. Only a capital
    // 'Y' there counts as open.
    if (n > 5) info.bIsOpen = f[5].text[0] == 'Y' ? 1 : 0;
    if (n > 6) info.nCurrentNo = Number(f[6]);
    if (n > 7) info.nTotalNo = Number(f[7]);
}

}  // namespace ravofax
