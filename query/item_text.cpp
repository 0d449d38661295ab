#include "query/item_text.h"

#include <cstdint>

#include "client/text_util.h"

namespace ravofax {

namespace {

constexpr const char* kJobSeparators = "^";
constexpr const char* kMbnSeparators = "^-";

class SeparatorSet {
public:
    explicit SeparatorSet(const char* separators) {
        for (const unsigned char* s = reinterpret_cast<const unsigned char*>(separators); *s; ++s)
            m_bits[*s >> 6] |= uint64_t{1} << (*s & 63);
    }
    bool Has(unsigned char c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }

private:
    uint64_t m_bits[4] = {};
};

int Number(const TextField& f) { return ParseInt(f.text, f.len); }

}  // namespace

size_t SplitItemText(const char* buf, size_t size, const char* separators, TextField* fields, size_t maxFields) {
    if (!buf || !fields || maxFields == 0) return 0;
    const SeparatorSet seps(separators ? separators : "");
    size_t count = 0;
    size_t start = 0;
    bool inField = false;
    size_t i = 0;
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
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
    if (inField) fields[count++] = {buf + start, i - start};
    return count;
}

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
    if (n > 5) info.bIsOpen = f[5].text[0] == 'Y' ? 1 : 0;
    if (n > 6) info.nCurrentNo = Number(f[6]);
    if (n > 7) info.nTotalNo = Number(f[7]);
}

}  // namespace ravofax
