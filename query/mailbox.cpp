// The received-fax mailbox: new faxes, all faxes in a range, one mailbox call.
#include <cstring>

#include "client/client.h"
#include "log/fax_log.h"
#include "query/item_text.h"
#include "query/list_answer.h"

namespace ravofax {

namespace {
constexpr const char* kMbnNewLog = "CVelomaFaxClient::VelomaFaxMbnNew";
constexpr const char* kMbnListLog = "CVelomaFaxClient::VelomaFaxMbnList";
constexpr const char* kMbnInfoLog = "CVelomaFaxClient::VelomaFaxMbnInfo";
constexpr const char* kGetMbnInfoLog = "CVelomaFaxClient::GetMbnInfo";
constexpr const char* kDashLine = "--------------------------------------------------";
}  // namespace

int CVelomaFaxClient::VelomaFaxMbnNew(int nPageLines, int nPageIndex, const char* szStartTime,
                                      const char* szEndTime, tag_FAX_MBN_INFO_LIST* pMbnInfoList) {
    BeginOp(kMbnNewLog, __LINE__);
    if (!RequireLib(kMbnNewLog, __LINE__, "[FAX MBNNEW] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireArgs(pMbnInfoList != nullptr, kMbnNewLog, __LINE__, "[FAX MBNNEW] MBN INFO LIST IS NULL")) return 0;
    if (!RequireLogin(kMbnNewLog, __LINE__, "[FAX MBNNEW] IS NOT LOGINED")) return 0;

    WriteLog(kMbnNewLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kMbnNewLog, __LINE__, "[FAX MBNNEW] READY");
    WriteLog(kMbnNewLog, __LINE__, "[FAX MBNNEW] SEND PAGE LINES  : %d", nPageLines);
    WriteLog(kMbnNewLog, __LINE__, "[FAX MBNNEW] SEND PAGE INDEX  : %d", nPageIndex);
    WriteLog(kMbnNewLog, __LINE__, "[FAX MBNNEW] SEND START TIME  : %s", LogText(szStartTime));
    WriteLog(kMbnNewLog, __LINE__, "[FAX MBNNEW] SEND END TIME    : %s", LogText(szEndTime));
    WriteLog(kMbnNewLog, __LINE__, "%s", kSeparatorLine);

    auto mbnnew = LookUp<fn_x_mbnnew_t>("fn_x_mbnnew", kMbnNewLog, __LINE__,
                                        "[FAX MBNNEW] fn_x_mbnnew FUNCTION NOT FOUND");
    if (!mbnnew) return 0;
    int result = 0;
    const tag_FAX_LIST_RESULT answer = mbnnew(szStartTime, szEndTime, nPageLines, nPageIndex, &result);

    static constexpr ListAnswerTexts kTexts{kMbnNewLog, "[FAX MBNNEW]", true, true};
    return StoreListAnswer(*this, kTexts, answer, pMbnInfoList->nCount, pMbnInfoList->pMbnInfo,
                           [this](tag_FAX_MBN_INFO& info, char* text) { GetMbnInfo(&info, text); });
}

int CVelomaFaxClient::VelomaFaxMbnList(int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
                                       tag_FAX_MBN_INFO_LIST* pMbnInfoList) {
    BeginOp(kMbnListLog, __LINE__);
    if (!RequireLib(kMbnListLog, __LINE__, "[FAX MBN LIST] VELOMA FAX NOT INITIALIZE")) return 0;
    // An answer with items would be written through a null record.
    if (!RequireArgs(pMbnInfoList != nullptr, kMbnListLog, __LINE__, "[FAX MBN LIST] MBN INFO LIST IS NULL"))
        return 0;
    if (!RequireLogin(kMbnListLog, __LINE__, "[FAX MBN LIST] IS NOT LOGINED")) return 0;

    WriteLog(kMbnListLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kMbnListLog, __LINE__, "[FAX MBN LIST] READY");
    WriteLog(kMbnListLog, __LINE__, "[FAX MBN LIST] SEND PAGE LINES   : %d", nPageLines);
    WriteLog(kMbnListLog, __LINE__, "[FAX MBN LIST] SEND PAGE INDEX   : %d", nPageIndex);
    WriteLog(kMbnListLog, __LINE__, "[FAX MBN LIST] SEND START TIME   : %d", nStartTime);
    WriteLog(kMbnListLog, __LINE__, "[FAX MBN LIST] SEND END TIME     : %d", nEndTime);
    WriteLog(kMbnListLog, __LINE__, "%s", kSeparatorLine);

    auto mbnlist = LookUp<fn_x_mbnlist_t>("fn_x_mbnlist", kMbnListLog, __LINE__,
                                          "[FAX MBN LIST] fn_x_mbnlist FUNCTION NOT FOUND");
    if (!mbnlist) return 0;
    int result = 0;
    const tag_FAX_LIST_RESULT answer = mbnlist(nStartTime, nEndTime, nPageLines, nPageIndex, &result);

    static constexpr ListAnswerTexts kTexts{kMbnListLog, "[FAX MBN LIST]", false, false};
    return StoreListAnswer(*this, kTexts, answer, pMbnInfoList->nCount, pMbnInfoList->pMbnInfo,
                           [this](tag_FAX_MBN_INFO& info, char* text) { GetMbnInfo(&info, text); });
}

int CVelomaFaxClient::VelomaFaxMbnInfo(int nMbnArg) {
    BeginOp(kMbnInfoLog, __LINE__);
    if (!RequireLib(kMbnInfoLog, __LINE__, "[FAX MBNINFO] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireLogin(kMbnInfoLog, __LINE__, "[FAX MBNINFO] IS NOT LOGINED")) return 0;
    auto mbninfo = LookUp<fn_x_mbninfo_t>("fn_x_mbninfo", kMbnInfoLog, __LINE__,
                                          "[FAX MBNINFO] fn_x_mbninfo FUNCTION NOT FOUND");
    if (!mbninfo) return 0;

    int retCode = 0;
    const int ret = mbninfo(nMbnArg, &retCode);
    // Success is the function's result; the last error is the code it set.
    SetLastErrorCode(retCode);
    WriteLog(kMbnInfoLog, __LINE__, "[FAX MBNINFO] RET CODE : %d", retCode);
    if (ret != 0) {
        WriteLog(kMbnInfoLog, __LINE__, "[FAX MBNINFO] FAIL");
        return 0;
    }
    WriteLog(kMbnInfoLog, __LINE__, "[FAX MBNINFO] OK");
    return 1;
}

int CVelomaFaxClient::GetMbnInfo(tag_FAX_MBN_INFO* pInfo, char* szMbnInfo) {
    BeginOp(kGetMbnInfoLog, __LINE__);
    if (!RequireArgs(pInfo && szMbnInfo, kGetMbnInfoLog, __LINE__, nullptr)) return 0;
    FillMbnInfo(*pInfo, szMbnInfo, strlen(szMbnInfo));

    const tag_FAX_MBN_INFO& r = *pInfo;
    WriteLog(kGetMbnInfoLog, __LINE__, "%s", kDashLine);
    WriteLog(kGetMbnInfoLog, __LINE__, "MSG ID   : %d", r.nMsgId);
    WriteLog(kGetMbnInfoLog, __LINE__, "SEND NUM : %s", r.szSendNum);
    WriteLog(kGetMbnInfoLog, __LINE__, "RECV NUM : %s", r.szRecvNum);
    WriteLog(kGetMbnInfoLog, __LINE__, "RECV TIME: %s", r.szRecvTime);
    WriteLog(kGetMbnInfoLog, __LINE__, "PAGES    : %d", r.nPages);
    WriteLog(kGetMbnInfoLog, __LINE__, "IS OPEN  : %d", r.bIsOpen);
    WriteLog(kGetMbnInfoLog, __LINE__, "CURRENTNO: %d", r.nCurrentNo);
    WriteLog(kGetMbnInfoLog, __LINE__, "TOTAL NO : %d", r.nTotalNo);
    WriteLog(kGetMbnInfoLog, __LINE__, "%s", kDashLine);
    return 1;
}

}  // namespace ravofax
