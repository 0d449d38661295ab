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

// The ten fields both records begin with, in the same places.
struct SharedArgs {
    const char* number;
    int job, sub;
    const char* addr;
    int ret;
    const char* start;
    const char* end;
    int duration, pages, fee;
};

template <class R, size_t N>
void FillShared(R& r, int& first, char (&addr)[N], const SharedArgs& a) {
    first = ParseInt(a.number);
    r.nJobId = a.job;
    r.nSubJobId = a.sub;
    CopyField(addr, a.addr);
    r.nRetCode = a.ret;
    CopyField(r.szStartTime, a.start);
    CopyField(r.szEndTime, a.end);
    r.nDuration = a.duration;
    r.nPages = a.pages;
    r.nFee = a.fee;
}

// The copy, removal and clearing of stored records, with each list's texts.
struct DetailTexts {
    const char* infoLog;
    const char* nullText;
    const char* notFound;
    const char* found;
    const char* rmvLog;
    const char* rmvPrefix;
    const char* allLog;
    const char* allText;
};

constexpr DetailTexts kSendTexts = {kSendInfoLog,
                                    "[FAX GET SEND DETAIL INFO] POS OR SEND DETAIL INFO IS NULL",
                                    "[FAX GET SEND DETAIL] NOT FOUND SEND DETAIL INFO",
                                    "[FAX GET SEND DETAIL] OK",
                                    kRmvSendLog,
                                    "[ FAX RMV SEND DETAIL] POS : ",
                                    kRmvAllSendLog,
                                    "[FAX RMV ALL SEND DETAIL LIST]"};
constexpr DetailTexts kRecvTexts = {kRecvInfoLog,
                                    "[FAX GET RECV DETAIL INFO] POS OR RECV DETAIL INFO IS NULL",
                                    "[FAX GET RECV DETAIL] NOT FOUND RECV DETAIL INFO",
                                    "[FAX GET RECV DETAIL] OK",
                                    kRmvRecvLog,
                                    "[ FAX RMV RECV DETAIL] POS : ",
                                    kRmvAllRecvLog,
                                    "[FAX RMV ALL RECV DETAIL LIST]"};

template <class R>
int CopyDetail(const EventStore<R>& store, const DetailTexts& t, uint64_t pos, R* out) {
    WriteLog(t.infoLog, __LINE__, "");
    if (pos == 0 || !out) {
        WriteLog(t.infoLog, __LINE__, "%s", t.nullText);
        return 0;
    }
    R copy;
    if (!store.Copy(pos, &copy)) {
        WriteLog(t.infoLog, __LINE__, "%s", t.notFound);
        return 0;
    }
    WriteLog(t.infoLog, __LINE__, "%s", t.found);
    *out = copy;
    return 1;
}

template <class R>
void RemoveDetail(EventStore<R>& store, const DetailTexts& t, uint64_t pos) {
    WriteLog(t.rmvLog, __LINE__, "");
    if (store.Remove(pos)) WriteLog(t.rmvLog, __LINE__, "%s0x%08x", t.rmvPrefix, static_cast<unsigned>(pos));
}

template <class R>
void RemoveAll(EventStore<R>& store, const DetailTexts& t) {
    WriteLog(t.allLog, __LINE__, "");
    store.Clear();
    WriteLog(t.allLog, __LINE__, "%s", t.allText);
}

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
    FillShared(r, r.nJobType, r.szDestAddr,
               {szJobType, nJobId, nSubJobId, szDestAddr, nRetCode, szStartTime, szEndTime, nDuration, nPages, nFee});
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
    FillShared(r, r.nMbnNo, r.szSndAddr,
               {szMbnNo, nJobId, nSubJobId, szSndAddr, nRetCode, szStartTime, szEndTime, nDuration, nPages, nFee});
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
    return CopyDetail(m_lstSendDetail, kSendTexts, posDetail, pSendDetailInfo);
}

int CVelomaFaxClient::VelomaFaxRecvDetailInfo(uint64_t posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo) {
    return CopyDetail(m_lstRecvDetail, kRecvTexts, posDetail, pRecvDetailInfo);
}

void CVelomaFaxClient::VelomaFaxRmvSendDetail(uint64_t posDetail) { RemoveDetail(m_lstSendDetail, kSendTexts, posDetail); }

void CVelomaFaxClient::VelomaFaxRmvRecvDetail(uint64_t posDetail) { RemoveDetail(m_lstRecvDetail, kRecvTexts, posDetail); }

void CVelomaFaxClient::RemoveAllSendDetailList() { RemoveAll(m_lstSendDetail, kSendTexts); }

void CVelomaFaxClient::RemoveAllRecvDetailList() { RemoveAll(m_lstRecvDetail, kRecvTexts); }

}  // namespace ravofax
