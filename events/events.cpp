// Send results and received faxes: stored as records, announced by window message.
#include "events/events.h"

#include <cstdio>
#include <memory>
#include <new>

#include "client/text_util.h"
#include "events/download_address.h"
#include "events/event_store.h"
#include "log/fax_log.h"

namespace ravofax::events {

namespace {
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
    Logger info;
    CheckedFormat<> nullArg;
    CheckedFormat<> notFound;
    CheckedFormat<> found;
    Logger rmv;
    CheckedFormat<unsigned> removed;
    Logger all;
    CheckedFormat<> allRemoved;
};

// "[ FAX RMV ...]" with its blank is the line hosts' log parsers have always seen: it stays.
constexpr DetailTexts kSendTexts = {
    .info = Logger("CVelomaFaxClient::VelomaFaxSendDetailInfo"),
    .nullArg = "[FAX GET SEND DETAIL INFO] POS OR SEND DETAIL INFO IS NULL",
    .notFound = "[FAX GET SEND DETAIL] NOT FOUND SEND DETAIL INFO",
    .found = "[FAX GET SEND DETAIL] OK",
    .rmv = Logger("CVelomaFaxClient::VelomaFaxRmvSendDetail"),
    .removed = "[ FAX RMV SEND DETAIL] POS : 0x%08x",
    .all = Logger("CVelomaFaxClient::RemoveAllSendDetailList"),
    .allRemoved = "[FAX RMV ALL SEND DETAIL LIST]",
};
constexpr DetailTexts kRecvTexts = {
    .info = Logger("CVelomaFaxClient::VelomaFaxRecvDetailInfo"),
    .nullArg = "[FAX GET RECV DETAIL INFO] POS OR RECV DETAIL INFO IS NULL",
    .notFound = "[FAX GET RECV DETAIL] NOT FOUND RECV DETAIL INFO",
    .found = "[FAX GET RECV DETAIL] OK",
    .rmv = Logger("CVelomaFaxClient::VelomaFaxRmvRecvDetail"),
    .removed = "[ FAX RMV RECV DETAIL] POS : 0x%08x",
    .all = Logger("CVelomaFaxClient::RemoveAllRecvDetailList"),
    .allRemoved = "[FAX RMV ALL RECV DETAIL LIST]",
};

template <class R>
int CopyDetail(const EventStore<R>& store, const DetailTexts& t, uint64_t pos, R* out) {
    t.info("");
    if (pos == 0 || !out) {
        t.info(t.nullArg);
        return 0;
    }
    R copy;
    if (!store.Copy(pos, &copy)) {
        t.info(t.notFound);
        return 0;
    }
    t.info(t.found);
    *out = copy;
    return 1;
}

template <class R>
void RemoveDetail(EventStore<R>& store, const DetailTexts& t, uint64_t pos) {
    t.rmv("");
    if (store.Remove(pos)) t.rmv(t.removed, static_cast<unsigned>(pos));
}

template <class R>
void RemoveAll(EventStore<R>& store, const DetailTexts& t) {
    t.all("");
    store.Clear();
    t.all(t.allRemoved);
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

void SetSendEvent(CVelomaFaxClient& c, RavoFaxWnd hWnd, unsigned int uMsg) { c.SetSendEventTarget(hWnd, uMsg); }

void SetRecvEvent(CVelomaFaxClient& c, RavoFaxWnd hWnd, unsigned int uMsg) { c.SetRecvEventTarget(hWnd, uMsg); }

void OnSendDetail(CVelomaFaxClient& c, const char* szJobType, int nJobId, int nSubJobId, const char* szDestAddr,
                  int nRetCode, const char* szStartTime, const char* szEndTime, int nDuration, int nPages, int nFee,
                  const char* szDownFile, const char* szRecvId) {
    const CVelomaFaxClient::EventTarget target = c.SendEventTarget();
    if (!target.wnd || target.msg == 0) return;
    static constexpr Logger log("CVelomaFaxClient::VelomaFaxSendDetail");
    log("");

    std::unique_ptr<tag_FAX_SEND_DETAIL_INFO> rec(new (std::nothrow) tag_FAX_SEND_DETAIL_INFO());
    if (!rec) return;
    tag_FAX_SEND_DETAIL_INFO& r = *rec;
    FillShared(r, r.nJobType, r.szDestAddr,
               {szJobType, nJobId, nSubJobId, szDestAddr, nRetCode, szStartTime, szEndTime, nDuration, nPages, nFee});
    FillRecvFile(r.szRecvFile, r.szDestAddr, r.szStartTime, szDownFile,
                 IsMobileNumber(r.szDestAddr) ? "%s(%s).csd" : "%s(%s).tiff");
    CopyField(r.szRecvId, szRecvId);

    log(kSeparatorLine);
    log("[FAX SEND DETAIL] RECV");
    log("[FAX SEND DETAIL] JOB TYPE   : %d", r.nJobType);
    log("[FAX SEND DETAIL] JOB ID     : %d", r.nJobId);
    log("[FAX SEND DETAIL] SUB JOB ID : %d", r.nSubJobId);
    log("[FAX SEND DETAIL] DEST ADDR  : %s", r.szDestAddr);
    log("[FAX SEND DETAIL] RET CODE   : %d", r.nRetCode);
    log("[FAX SEND DETAIL] START TIME : %s", r.szStartTime);
    log("[FAX SEND DETAIL] END TIME   : %s", r.szEndTime);
    log("[FAX SEND DETAIL] DURATION   : %d", r.nDuration);
    log("[FAX SEND DETAIL] PAGES      : %d", r.nPages);
    log("[FAX SEND DETAIL] FEE        : %d", r.nFee);
    log("[FAX SEND DETAIL] RECV FILE  : %s", r.szRecvFile);
    log("[FAX SEND DETAIL] RECV ID    : %s", r.szRecvId);
    log(kSeparatorLine);

    uint32_t pos = c.SendDetails().Append(std::move(rec));
    platform::PostWindowMessage(target.wnd, target.msg, 0, static_cast<intptr_t>(pos));
}

void OnRecvDetail(CVelomaFaxClient& c, const char* szMbnNo, int nJobId, int nSubJobId, const char* szSndAddr,
                  int nRetCode, const char* szStartTime, const char* szEndTime, int nDuration, int nPages, int nFee,
                  const char* szDownFile, int nMsgId) {
    const CVelomaFaxClient::EventTarget target = c.RecvEventTarget();
    if (!target.wnd || target.msg == 0) return;
    static constexpr Logger log("CVelomaFaxClient::VelomaFaxRecvDetail");
    log("");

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
    uint32_t pos = c.RecvDetails().Append(std::move(rec));

    log(kSeparatorLine);
    log("[FAX RECV DETAIL] RECV");
    log("[FAX RECV DETAIL] MBN NO      : %d", copy.nMbnNo);
    log("[FAX RECV DETAIL] JOB ID      : %d", copy.nJobId);
    log("[FAX RECV DETAIL] SUB JOB ID  : %d", copy.nSubJobId);
    log("[FAX RECV DETAIL] SND ADDR    : %s", copy.szSndAddr);
    log("[FAX RECV DETAIL] RET CODE    : %d", copy.nRetCode);
    log("[FAX RECV DETAIL] START TIME  : %s", copy.szStartTime);
    log("[FAX RECV DETAIL] END TIME    : %s", copy.szEndTime);
    log("[FAX RECV DETAIL] DURATION    : %d", copy.nDuration);
    log("[FAX RECV DETAIL] PAGES       : %d", copy.nPages);
    log("[FAX RECV DETAIL] FEE         : %d", copy.nFee);
    log("[FAX RECV DETAIL] RECV FILE   : %s", copy.szRecvFile);
    log("[FAX RECV DETAIL] MSG ID      : %d", copy.nMsgId);
    log(kSeparatorLine);

    platform::PostWindowMessage(target.wnd, target.msg, 0, static_cast<intptr_t>(pos));
}

int SendDetailInfo(CVelomaFaxClient& c, uint64_t posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo) {
    return CopyDetail(c.SendDetails(), kSendTexts, posDetail, pSendDetailInfo);
}

int RecvDetailInfo(CVelomaFaxClient& c, uint64_t posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo) {
    return CopyDetail(c.RecvDetails(), kRecvTexts, posDetail, pRecvDetailInfo);
}

void RmvSendDetail(CVelomaFaxClient& c, uint64_t posDetail) { RemoveDetail(c.SendDetails(), kSendTexts, posDetail); }

void RmvRecvDetail(CVelomaFaxClient& c, uint64_t posDetail) { RemoveDetail(c.RecvDetails(), kRecvTexts, posDetail); }

void RemoveAllSendDetailList(CVelomaFaxClient& c) { RemoveAll(c.SendDetails(), kSendTexts); }

void RemoveAllRecvDetailList(CVelomaFaxClient& c) { RemoveAll(c.RecvDetails(), kRecvTexts); }

}  // namespace ravofax::events
