// The item-text splitter and the three record fillers over any bytes. The
// splitter must find exactly the fields strtok finds in the text up to its
// first NUL, never read past the buffer, and each filler must write exactly
// the fields the text brings, cut to fit and NUL-terminated, and nothing
// outside its record.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "query/item_text.h"

namespace {

using ravofax::TextField;

// A field no filler wrote keeps this byte throughout, so an untouched int reads as 0xCCCCCCCC and
// can be told apart from one set to 0.
constexpr unsigned char kFill = 0xCC;
constexpr unsigned char kGuard = 0xA5;

// Calls abort rather than assert, so a failed check still stops the run when NDEBUG is defined.
void Check(bool ok) {
    if (!ok) abort();
}

// Puts a record between two 16-byte guard zones. The record starts filled with kFill, so the
// checks can tell written bytes from untouched ones, and a write just past either end changes a
// guard.
template <class T>
struct Guarded {
    unsigned char before[16];
    T value;
    unsigned char after[16];
    Guarded() {
        memset(before, kGuard, sizeof before);
        memset(&value, kFill, sizeof value);
        memset(after, kGuard, sizeof after);
    }
    bool GuardsIntact() const {
        for (size_t i = 0; i < 16; ++i)
            if (before[i] != kGuard || after[i] != kGuard) return false;
        return true;
    }
};

// What strtok finds in the text up to its first NUL (or the buffer's end).
std::vector<std::string> Strtok(const char* buf, size_t size, const char* seps) {
    // strtok_r overwrites separators with NUL, so it works on a copy. strnlen keeps the length
    // within size when the text has no NUL.
    std::string copy(buf, strnlen(buf, size));
    std::vector<std::string> out;
    char* save = nullptr;
    // Runs of separators count as one and leading ones are skipped, so "^^a^b" gives "a" and "b",
    // never an empty field.
    for (char* t = strtok_r(copy.data(), seps, &save); t; t = strtok_r(nullptr, seps, &save)) out.emplace_back(t);
    return out;
}

// atoi as the C library reads it, saturated to 32 bits.
int Atoi(const std::string& s) {
    errno = 0;
    // strtoll itself saturates on overflow, so an endless run of digits still ends at INT_MAX or
    // INT_MIN below. Text without leading digits gives 0.
    long long v = strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Checks field i of the text against a char array of N bytes. With N = 20, a 25-character text
// must leave 19 characters and a NUL.
template <size_t N>
void CheckText(const char (&field)[N], const std::vector<std::string>& want, size_t i) {
    if (i >= want.size()) {
        for (size_t k = 0; k < N; ++k) Check(static_cast<unsigned char>(field[k]) == kFill);
        return;
    }
    const size_t n = want[i].size() < N - 1 ? want[i].size() : N - 1;
    Check(memcmp(field, want[i].data(), n) == 0);
    Check(field[n] == '\0');
    // The bytes behind the NUL must still be fill, so a filler that pads the rest with zeros, as
    // strncpy does, fails here.
    for (size_t k = n + 1; k < N; ++k) Check(static_cast<unsigned char>(field[k]) == kFill);
}

void CheckInt(int value, const std::vector<std::string>& want, size_t i) {
    if (i >= want.size()) {
        // Compares bytewise: a field the text doesn't reach must be left alone, not set to 0.
        unsigned char b[sizeof value];
        memcpy(b, &value, sizeof value);
        for (unsigned char c : b) Check(c == kFill);
        return;
    }
    Check(value == Atoi(want[i]));
}

void SplitAsStrtok(const char* buf, size_t size, const char* seps, size_t maxFields) {
    std::vector<std::string> want = Strtok(buf, size, seps);
    std::vector<TextField> got(maxFields + 1);
    const size_t n = ravofax::SplitItemText(buf, size, seps, got.data(), maxFields);
    // Fields beyond maxFields are dropped: "a^b^c" with a limit of 1 must give 1.
    Check(n == (want.size() < maxFields ? want.size() : maxFields));
    for (size_t i = 0; i < n; ++i) {
        // Each field must be a non-empty slice of the caller's buffer itself, not of a copy.
        Check(got[i].text >= buf && got[i].len > 0 && got[i].text + got[i].len <= buf + size);
        Check(std::string(got[i].text, got[i].len) == want[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the record; the rest is the text.
    const unsigned layout = data[0] % 3;
    // The text alone in a buffer of its exact size, so a read past it shows.
    const size_t len = size - 1;
    std::vector<char> bytes(data + 1, data + size);
    // An empty text is passed as a null pointer with length 0, so the fillers must accept that
    // too.
    const char* buf = len ? bytes.data() : nullptr;
    const std::vector<std::string> want =
        len ? Strtok(buf, len, layout == 2 ? "^-" : "^") : std::vector<std::string>{};

    if (buf) {
        SplitAsStrtok(buf, len, layout == 2 ? "^-" : "^", layout == 0 ? 10 : layout == 1 ? 5 : 8);
        // A limit of 1 makes the splitter stop early on nearly any text with separators.
        SplitAsStrtok(buf, len, layout == 2 ? "^-" : "^", 1);
    }
    // Without an output array the result must be 0, whatever the limit says, and also for a null
    // text.
    Check(ravofax::SplitItemText(buf, len, "^", nullptr, 4) == 0);

    switch (layout) {
        case 0: {
            Guarded<tag_FAX_JOBID_INFO> g;
            ravofax::FillJobIdInfo(g.value, buf, len);
            const tag_FAX_JOBID_INFO& r = g.value;
            // The indexes follow the order of fields in the text, not in the struct: szName is
            // field 5 though it is declared after both numbers.
            CheckInt(r.nJobId, want, 0);
            CheckInt(r.nSubJobId, want, 1);
            CheckText(r.szSubject, want, 2);
            CheckInt(r.nResult, want, 3);
            CheckText(r.szSendTime, want, 4);
            CheckText(r.szName, want, 5);
            CheckText(r.szFaxNum, want, 6);
            CheckText(r.szFeeNum, want, 7);
            CheckInt(r.nCurNo, want, 8);
            CheckInt(r.nTotal, want, 9);
            Check(g.GuardsIntact());
            break;
        }
        case 1: {
            Guarded<tag_FAX_JOB_STATUS_INFO> g;
            ravofax::FillJobStatusInfo(g.value, buf, len);
            const tag_FAX_JOB_STATUS_INFO& r = g.value;
            CheckText(r.szSubject, want, 0);
            CheckText(r.szSendTime, want, 1);
            CheckInt(r.nTotalCnt, want, 2);
            CheckInt(r.nSuccessCnt, want, 3);
            CheckInt(r.nErrorCnt, want, 4);
            // The answer's numbers are not the filler's.
            const std::vector<std::string> none;
            // An empty list makes CheckInt demand untouched fill. These two are the first and last
            // of the ints before szSubject.
            CheckInt(r.nMsgId, none, 0);
            CheckInt(r.nResultCnt, none, 0);
            Check(g.GuardsIntact());
            break;
        }
        default: {
            Guarded<tag_FAX_MBN_INFO> g;
            ravofax::FillMbnInfo(g.value, buf, len);
            const tag_FAX_MBN_INFO& r = g.value;
            CheckInt(r.nMsgId, want, 0);
            CheckText(r.szSendNum, want, 1);
            CheckText(r.szRecvNum, want, 2);
            CheckText(r.szRecvTime, want, 3);
            CheckInt(r.nPages, want, 4);
            // Only the first character counts: "Yes" gives 1, "y" gives 0. Reading it needs no
            // length check, since fields are never empty.
            if (want.size() > 5)
                Check(r.bIsOpen == (want[5][0] == 'Y' ? 1 : 0));
            else
                CheckInt(r.bIsOpen, want, 5);
            CheckInt(r.nCurrentNo, want, 6);
            CheckInt(r.nTotalNo, want, 7);
            Check(g.GuardsIntact());
            break;
        }
    }
    return 0;
}
