// The received-fax mailbox: new faxes, all faxes in a range, one mailbox call.
#include <cstring>

#include "client/operation.h"
#include "query/item_text.h"
#include "query/list_answer.h"
#include "query/query.h"

namespace ravofax::query {

namespace {
// Reads the received-fax mailbox through three library entries. MbnNew and MbnList each request a
// page and give the answer to StoreListAnswer, which allocates the array and has GetMbnInfo fill
// and log one element per item. They differ in the entry they call and in the time range, which is
// text for MbnNew and integers for MbnList. MbnInfo stands apart: it passes a single number on and
// reports only success or failure, with no record to fill.
constexpr const char* kDashLine = "--------------------------------------------------";
}  // namespace

int MbnNew(CVelomaFaxClient& c, int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
           tag_FAX_MBN_INFO_LIST* pMbnInfoList) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxMbnNew",
        .notInit = "[FAX MBNNEW] VELOMA FAX NOT INITIALIZE",
        .argMissing = "[FAX MBNNEW] MBN INFO LIST IS NULL",
        .notLogin = "[FAX MBNNEW] IS NOT LOGINED",
        .entry = "fn_x_mbnnew",
        .notFound = "[FAX MBNNEW] fn_x_mbnnew FUNCTION NOT FOUND",
        .result = "[FAX MBNNEW] RESULT CODE : %d",
        .fail = "[FAX MBNNEW] FAIL",
    };
    // A null record has to be refused here, since its count and array pointer are bound to
    // references when the answer is stored.
    Operation op(c, kTexts, pMbnInfoList != nullptr);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX MBNNEW] READY");
    op("[FAX MBNNEW] SEND PAGE LINES  : %d", nPageLines);
    op("[FAX MBNNEW] SEND PAGE INDEX  : %d", nPageIndex);
    op("[FAX MBNNEW] SEND START TIME  : %s", LogText(szStartTime));
    op("[FAX MBNNEW] SEND END TIME    : %s", LogText(szEndTime));
    op(kSeparatorLine);

    auto mbnnew = op.Entry<fn_x_mbnnew_t>();
    if (!mbnnew) return 0;
    int result = 0;
    // The times are passed on exactly as the host gave them, null included; LogText is applied to
    // the log lines alone.
    const tag_FAX_LIST_RESULT answer = mbnnew(szStartTime, szEndTime, nPageLines, nPageIndex, &result);
    // StoreListAnswer writes the count and the array pointer before it fills the elements. For an
    // answer of 3 items the lambda runs three times, on elements 0 to 2, while the log numbers
    // them 1 to 3.
    return StoreListAnswer(op, "[FAX MBNNEW]", true, answer, pMbnInfoList->nCount, pMbnInfoList->pMbnInfo,
                           [&c](tag_FAX_MBN_INFO& info, char* text) { GetMbnInfo(c, &info, text); });
}

int MbnList(CVelomaFaxClient& c, int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
            tag_FAX_MBN_INFO_LIST* pMbnInfoList) {
    // A null record is refused: an answer with items would be written through it.
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxMbnList",
        .notInit = "[FAX MBN LIST] VELOMA FAX NOT INITIALIZE",
        .argMissing = "[FAX MBN LIST] MBN INFO LIST IS NULL",
        .notLogin = "[FAX MBN LIST] IS NOT LOGINED",
        .entry = "fn_x_mbnlist",
        .notFound = "[FAX MBN LIST] fn_x_mbnlist FUNCTION NOT FOUND",
        .result = "[FAX MBN LIST] RESULT CODE : %d",
    };
    Operation op(c, kTexts, pMbnInfoList != nullptr);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX MBN LIST] READY");
    op("[FAX MBN LIST] SEND PAGE LINES   : %d", nPageLines);
    op("[FAX MBN LIST] SEND PAGE INDEX   : %d", nPageIndex);
    op("[FAX MBN LIST] SEND START TIME   : %d", nStartTime);
    op("[FAX MBN LIST] SEND END TIME     : %d", nEndTime);
    op(kSeparatorLine);

    auto mbnlist = op.Entry<fn_x_mbnlist_t>();
    if (!mbnlist) return 0;
    int result = 0;
    // All four values are plain ints, so the compiler would not notice a swap: the entry takes the
    // time range first and the page second, the reverse of this function's own parameters.
    const tag_FAX_LIST_RESULT answer = mbnlist(nStartTime, nEndTime, nPageLines, nPageIndex, &result);
    // The false leaves out the separator line after the last item, which MbnNew does write.
    // Nothing else in the handling of the two answers differs.
    return StoreListAnswer(op, "[FAX MBN LIST]", false, answer, pMbnInfoList->nCount, pMbnInfoList->pMbnInfo,
                           [&c](tag_FAX_MBN_INFO& info, char* text) { GetMbnInfo(c, &info, text); });
}

int MbnInfo(CVelomaFaxClient& c, int nMbnArg) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxMbnInfo",
        .notInit = "[FAX MBNINFO] VELOMA FAX NOT INITIALIZE",
        .notLogin = "[FAX MBNINFO] IS NOT LOGINED",
        .entry = "fn_x_mbninfo",
        .notFound = "[FAX MBNINFO] fn_x_mbninfo FUNCTION NOT FOUND",
        .result = "[FAX MBNINFO] RET CODE : %d",
        .fail = "[FAX MBNINFO] FAIL",
    };
    Operation op(c, kTexts);
    if (!op) return 0;
    auto mbninfo = op.Entry<fn_x_mbninfo_t>();
    if (!mbninfo) return 0;

    int retCode = 0;
    // Two codes come back and must not be mixed up: ret decides between success and failure,
    // retCode is what gets reported. A ret of 0 with a retCode of 5 is a success that reports 5.
    const int ret = mbninfo(nMbnArg, &retCode);
    // Success is the function's result; the last error is the code it set.
    if (!op.Result(retCode, ret == 0)) return 0;
    op("[FAX MBNINFO] OK");
    return 1;
}

int GetMbnInfo(CVelomaFaxClient& c, tag_FAX_MBN_INFO* pInfo, char* szMbnInfo) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::GetMbnInfo",
        .argMissing = "",
    };
    Operation op(c, kTexts, pInfo && szMbnInfo);
    if (!op) return 0;
    // The text must end in a NUL for strlen; the copies that StoreListAnswer makes do, even when
    // an item fills its whole slot.
    FillMbnInfo(*pInfo, szMbnInfo, strlen(szMbnInfo));

    const tag_FAX_MBN_INFO& r = *pInfo;
    op(kDashLine);
    op("MSG ID   : %d", r.nMsgId);
    op("SEND NUM : %s", r.szSendNum);
    op("RECV NUM : %s", r.szRecvNum);
    op("RECV TIME: %s", r.szRecvTime);
    op("PAGES    : %d", r.nPages);
    op("IS OPEN  : %d", r.bIsOpen);
    op("CURRENTNO: %d", r.nCurrentNo);
    op("TOTAL NO : %d", r.nTotalNo);
    op(kDashLine);
    return 1;
}

}  // namespace ravofax::query
