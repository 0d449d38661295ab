// Send results and received faxes: stored as records, announced by window message.
#include <cstdio>
#include <memory>
#include <new>

#include "client/client.h"
#include "client/text_util.h"
#include "events/download_address.h"
#include "log/fax_log.h"

namespace ravofax {

namespace {
constexpr const char* kSendLog = "CVelomaFaxClient::VelomaFaxSendDetail";
constexpr const char* kRecvLog = "CVelomaFaxClient::VelomaFaxRecvDetail";
constexpr const char* kSendInfoLog = "CVelomaFaxClient::VelomaFaxSendDetailInfo";
constexpr const char* kRecvInfoLog = "CVelomaFaxClient::VelomaFaxRecvDetailInfo";
constexpr const char* kRmvSendLog = "CVelomaFaxClient::VelomaFaxRmvSendDetail";
constexpr const char* kRmvRecvLog = "CVelomaFaxClient::VelomaFaxRmvRecvDetail";
constexpr const char* kRmvAllSendLog = "CVelomaFaxClient::RemoveAllSendDetailList";
constexpr const char* kRmvAllRecvLog = "CVelomaFaxClient::RemoveAllRecvDetailList";

template <size_t N>
void FillRecvFile(char (&field)[N], const char* addr, const char* startTime, const char* downFile,
                  const char* ext) {
    if (!downFile) return;
    char name[256];
    snprintf(name, sizeof name, ext, addr, startTime);
    BuildDownloadAddress(field, N, DownloadHost(), name, downFile);
}
}  // namespace

void CVelomaFaxClient::SetSendEvent(RavoFaxWnd hWnd, unsigned int uMsg) {
    m_hSendEventWnd.store(hWnd);
    m_uSendEventMsg.store(uMsg);
}

void CVelomaFaxClient::SetRecvEvent(RavoFaxWnd hWnd, unsigned int uMsg) {
    m_hRecvEventWnd.store(hWnd);
    m_uRecvEventMsg.store(uMsg);
}

void CVelomaFaxClient::VelomaFaxSendDetail(const char* szJobType, int nJobId, int nSubJobId, const char* szDestAddr,
                                           int nRetCode, const char* szStartTime, const char* szEndTime,
                                           int nDuration, int nPages, int nFee, const char* szDownFile,
                                           const char* szRecvId) {
    RavoFaxWnd wnd = m_hSendEventWnd.load();
    unsigned int msg = m_uSendEventMsg.load();
    if (!wnd || msg == 0) return;
    WriteLog(kSendLog, __LINE__, "");

    std::unique_ptr<tag_FAX_SEND_DETAIL_INFO> rec(new (std::nothrow) tag_FAX_SEND_DETAIL_INFO());
    if (!rec) return;
    tag_FAX_SEND_DETAIL_INFO& r = *rec;
    r.nJobType = ParseInt(szJobType);
    r.nJobId = nJobId;
    r.nSubJobId = nSubJobId;
    CopyField(r.szDestAddr, szDestAddr);
    r.nRetCode = nRetCode;
    CopyField(r.szStartTime, szStartTime);
    CopyField(r.szEndTime, szEndTime);
    r.nDuration = nDuration;
    r.nPages = nPages;
    r.nFee = nFee;
    FillRecvFile(r.szRecvFile, r.szDestAddr, r.szStartTime, szDownFile,
                 IsMobileNumber(r.szDestAddr) ? "%s(%s).csd" : "%s(%s).tiff");
    CopyField(r.szRecvId, szRecvId);

    WriteLog(kSendLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] RECV");
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] JOB TYPE   : %d", r.nJobType);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] JOB ID     : %d", r.nJobId);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] SUB JOB ID : %d", r.nSubJobId);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] DEST ADDR  : %s", r.szDestAddr);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] RET CODE   : %d", r.nRetCode);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] START TIME : %s", r.szStartTime);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] END TIME   : %s", r.szEndTime);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] DURATION   : %d", r.nDuration);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] PAGES      : %d", r.nPages);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] FEE        : %d", r.nFee);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] RECV FILE  : %s", r.szRecvFile);
    WriteLog(kSendLog, __LINE__, "[FAX SEND DETAIL] RECV ID    : %s", r.szRecvId);
    WriteLog(kSendLog, __LINE__, "%s", kSeparatorLine);

    uint32_t pos = m_lstSendDetail.Append(std::move(rec));
    platform::PostWindowMessage(wnd, msg, 0, static_cast<intptr_t>(pos));
}

void CVelomaFaxClient::VelomaFaxRecvDetail(const char* szMbnNo, int nJobId, int nSubJobId, const char* szSndAddr,
                                           int nRetCode, const char* szStartTime, const char* szEndTime,
                                           int nDuration, int nPages, int nFee, const char* szDownFile,
                                           int nMsgId) {
    RavoFaxWnd wnd = m_hRecvEventWnd.load();
    unsigned int msg = m_uRecvEventMsg.load();
    if (!wnd || msg == 0) return;
    WriteLog(kRecvLog, __LINE__, "");

    std::unique_ptr<tag_FAX_RECV_DETAIL_INFO> rec(new (std::nothrow) tag_FAX_RECV_DETAIL_INFO());
    if (!rec) return;
    tag_FAX_RECV_DETAIL_INFO& r = *rec;
    r.nMbnNo = ParseInt(szMbnNo);
    r.nJobId = nJobId;
    r.nSubJobId = nSubJobId;
    CopyField(r.szSndAddr, szSndAddr);
    r.nRetCode = nRetCode;
    CopyField(r.szStartTime, szStartTime);
    CopyField(r.szEndTime, szEndTime);
    r.nDuration = nDuration;
    r.nPages = nPages;
    r.nFee = nFee;
    // A received fax is always a TIFF image.
    FillRecvFile(r.szRecvFile, r.szSndAddr, r.szStartTime, szDownFile, "%s(%s).tiff");
    r.nMsgId = nMsgId;

    // The record is logged from a copy: once appended, the host may remove it.
    const tag_FAX_RECV_DETAIL_INFO copy = r;
    uint32_t pos = m_lstRecvDetail.Append(std::move(rec));

    WriteLog(kRecvLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] RECV");
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] MBN NO      : %d", copy.nMbnNo);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] JOB ID      : %d", copy.nJobId);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] SUB JOB ID  : %d", copy.nSubJobId);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] SND ADDR    : %s", copy.szSndAddr);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] RET CODE    : %d", copy.nRetCode);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] START TIME  : %s", copy.szStartTime);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] END TIME    : %s", copy.szEndTime);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] DURATION    : %d", copy.nDuration);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] PAGES       : %d", copy.nPages);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] FEE         : %d", copy.nFee);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] RECV FILE   : %s", copy.szRecvFile);
    WriteLog(kRecvLog, __LINE__, "[FAX RECV DETAIL] MSG ID      : %d", copy.nMsgId);
    WriteLog(kRecvLog, __LINE__, "%s", kSeparatorLine);

    platform::PostWindowMessage(wnd, msg, 0, static_cast<intptr_t>(pos));
}

int CVelomaFaxClient::VelomaFaxSendDetailInfo(uint64_t posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo) {
    WriteLog(kSendInfoLog, __LINE__, "");
    if (posDetail == 0 || !pSendDetailInfo) {
        WriteLog(kSendInfoLog, __LINE__, "[FAX GET SEND DETAIL INFO] POS OR SEND DETAIL INFO IS NULL");
        return 0;
    }
    tag_FAX_SEND_DETAIL_INFO copy;
    if (!m_lstSendDetail.Copy(posDetail, &copy)) {
        WriteLog(kSendInfoLog, __LINE__, "[FAX GET SEND DETAIL] NOT FOUND SEND DETAIL INFO");
        return 0;
    }
    WriteLog(kSendInfoLog, __LINE__, "[FAX GET SEND DETAIL] OK");
    *pSendDetailInfo = copy;
    return 1;
}

int CVelomaFaxClient::VelomaFaxRecvDetailInfo(uint64_t posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo) {
    WriteLog(kRecvInfoLog, __LINE__, "");
    if (posDetail == 0 || !pRecvDetailInfo) {
        WriteLog(kRecvInfoLog, __LINE__, "[FAX GET RECV DETAIL INFO] POS OR RECV DETAIL INFO IS NULL");
        return 0;
    }
    tag_FAX_RECV_DETAIL_INFO copy;
    if (!m_lstRecvDetail.Copy(posDetail, &copy)) {
        WriteLog(kRecvInfoLog, __LINE__, "[FAX GET RECV DETAIL] NOT FOUND RECV DETAIL INFO");
        return 0;
    }
    WriteLog(kRecvInfoLog, __LINE__, "[FAX GET RECV DETAIL] OK");
    *pRecvDetailInfo = copy;
    return 1;
}

void CVelomaFaxClient::VelomaFaxRmvSendDetail(uint64_t posDetail) {
    WriteLog(kRmvSendLog, __LINE__, "");
    if (m_lstSendDetail.Remove(posDetail))
        WriteLog(kRmvSendLog, __LINE__, "[ FAX RMV SEND DETAIL] POS : 0x%08x", static_cast<unsigned>(posDetail));
}

void CVelomaFaxClient::VelomaFaxRmvRecvDetail(uint64_t posDetail) {
    WriteLog(kRmvRecvLog, __LINE__, "");
    if (m_lstRecvDetail.Remove(posDetail))
        WriteLog(kRmvRecvLog, __LINE__, "[ FAX RMV RECV DETAIL] POS : 0x%08x", static_cast<unsigned>(posDetail));
}

void CVelomaFaxClient::RemoveAllSendDetailList() {
    WriteLog(kRmvAllSendLog, __LINE__, "");
    m_lstSendDetail.Clear();
    WriteLog(kRmvAllSendLog, __LINE__, "[FAX RMV ALL SEND DETAIL LIST]");
}

void CVelomaFaxClient::RemoveAllRecvDetailList() {
    WriteLog(kRmvAllRecvLog, __LINE__, "");
    m_lstRecvDetail.Clear();
    WriteLog(kRmvAllRecvLog, __LINE__, "[FAX RMV ALL RECV DETAIL LIST]");
}

}  // namespace ravofax
