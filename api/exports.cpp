// The exported functions: each enters the guard and calls one operation.
#define RAVOFAX_BUILDING 1
#include <cstddef>

#include "RavoFax.h"
#include "api/guard.h"
#include "client/list_alloc.h"
#include "events/events.h"
#include "query/query.h"
#include "session/session.h"
#include "submit/submit.h"

using namespace ravofax;

// Each export wraps its arguments in a lambda and hands it to Guarded or GuardedVoid, which runs
// it at once on the module's one client, so capturing parameters by reference is sound. The work
// happens in the session, submit, events and query functions; an export only adapts the result,
// turning bool into 1 or 0 and passing int through. Before module start-up has made the client, or
// after shutdown has cleared it, the lambda never runs and the caller gets the fallback. The
// assertions pin the record layouts that cross this C boundary, since a caller built against other
// offsets would read the wrong bytes.
static_assert(sizeof(int) == 4, "32-bit int");
// With the number at offset 50 and a total of 70, the number and whatever follows it have 20
// bytes, and entry i of an array starts at byte 70 * i.
static_assert(sizeof(tag_FAX_DEST_ADDR) == 70, "dest addr");
static_assert(offsetof(tag_FAX_DEST_ADDR, szFaxNumber) == 50, "dest addr");
// The offsets catch a resized field that the total alone could miss: if one field grew by 4 bytes
// and a later one shrank by 4, the size would still be 388 while everything between them had
// moved.
static_assert(sizeof(tag_FAX_JOBID_INFO) == 388, "job record");
static_assert(offsetof(tag_FAX_JOBID_INFO, szSendTime) == 264, "job record");
static_assert(offsetof(tag_FAX_JOBID_INFO, szName) == 324, "job record");
static_assert(offsetof(tag_FAX_JOBID_INFO, nResult) == 376, "job record");
// From nTotalCnt at 304 to the end at 316 there is room for three 4-byte values, so adding a field
// here breaks the build instead of shifting the host's view.
static_assert(sizeof(tag_FAX_JOB_STATUS_INFO) == 316, "status record");
static_assert(offsetof(tag_FAX_JOB_STATUS_INFO, szSendTime) == 284, "status record");
static_assert(offsetof(tag_FAX_JOB_STATUS_INFO, nTotalCnt) == 304, "status record");
static_assert(sizeof(tag_FAX_MBN_INFO) == 80, "mailbox record");
static_assert(offsetof(tag_FAX_MBN_INFO, nPages) == 64, "mailbox record");
// szRecvFile has at most 512 bytes before szRecvId (644 - 132), and szRecvId at most 20 before the
// end (664 - 644).
static_assert(sizeof(tag_FAX_SEND_DETAIL_INFO) == 664, "send detail");
static_assert(offsetof(tag_FAX_SEND_DETAIL_INFO, nRetCode) == 76, "send detail");
static_assert(offsetof(tag_FAX_SEND_DETAIL_INFO, szRecvFile) == 132, "send detail");
static_assert(offsetof(tag_FAX_SEND_DETAIL_INFO, szRecvId) == 644, "send detail");
// nMsgId starts at 644 of 648, so just four bytes remain and no field can follow it unnoticed.
static_assert(sizeof(tag_FAX_RECV_DETAIL_INFO) == 648, "recv detail");
static_assert(offsetof(tag_FAX_RECV_DETAIL_INFO, nMsgId) == 644, "recv detail");
// VelomaFreeList gets an untyped pointer and is not told which list it holds, so the array pointer
// must sit at the same offset in all three list types as in ListRecord.
static_assert(offsetof(tag_FAX_JOBID_LIST, pJobIdInfo) == offsetof(ListRecord, pArray), "list record");
static_assert(offsetof(tag_FAX_MBN_INFO_LIST, pMbnInfo) == offsetof(ListRecord, pArray), "list record");
static_assert(offsetof(tag_FAX_DEST_ADDR_LIST, pDestAddr) == offsetof(ListRecord, pArray), "list record");

extern "C" {

// The int from InitVelomaFax goes back unchanged; a 0 can also mean that there was no client or
// that something was thrown.
int RAVOFAX_CALL VelomaFaxInit(const char* szFaxLibDir) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return session::InitVelomaFax(c, szFaxLibDir); });
}

int RAVOFAX_CALL VelomaIsInit(void) {
    return Guarded(0, [](CVelomaFaxClient& c) { return c.IsInit() ? 1 : 0; });
}

// This leaves the client object in place; RavoFaxModuleShutdown deletes it, after running the same
// ExitVelomaFax again, so that function has to bear being called twice.
void RAVOFAX_CALL VelomaFaxExit(void) {
    GuardedVoid([](CVelomaFaxClient& c) { session::ExitVelomaFax(c); });
}

int RAVOFAX_CALL VelomaFaxLogin(int nBindValue1, int nBindValue2, const char* szUserId, const char* szSessionId) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return session::Login(c, nBindValue1, nBindValue2, szUserId, szSessionId) ? 1 : 0;
    });
}

void RAVOFAX_CALL VelomaFaxLogout(void) {
    GuardedVoid([](CVelomaFaxClient& c) { session::Logout(c); });
}

// If there is no client, the four output values are left untouched because the lambda is what
// passes them on, so a host should read them only after a result of 1.
int RAVOFAX_CALL VelomaFaxSend(int nMsgId, int nJobType, int nFeeType, const char* szSubject, const char* szFilePath,
                               int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType, int* pnRetPages) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return submit::Send(c, nMsgId, nJobType, nFeeType, szSubject, szFilePath, pnRetMsgId, pnRetJobId,
                            pnRetJobType, pnRetPages) ? 1 : 0;
    });
}

int RAVOFAX_CALL VelomaFaxReserve(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                  const char* szFilePath, const char* szReserveTime, int* pnRetMsgId,
                                  int* pnRetJobId, int* pnRetJobType, int* pnRetPages) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return submit::Reserve(c, nMsgId, nJobType, nFeeType, szSubject, szFilePath, szReserveTime, pnRetMsgId,
                               pnRetJobId, pnRetJobType, pnRetPages) ? 1 : 0;
    });
}

int RAVOFAX_CALL VelomaFaxCancel(int nJobId, int nSubJobId) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return submit::JobCancel(c, nJobId, nSubJobId) ? 1 : 0; });
}

// Having no result, this gives the host no sign when it is called without a client and the window
// is not registered.
void RAVOFAX_CALL VelomaFaxSendEvent(RavoFaxWnd hWnd, unsigned int uMsg) {
    GuardedVoid([&](CVelomaFaxClient& c) { events::SetSendEvent(c, hWnd, uMsg); });
}

void RAVOFAX_CALL VelomaFaxRecvEvent(RavoFaxWnd hWnd, unsigned int uMsg) {
    GuardedVoid([&](CVelomaFaxClient& c) { events::SetRecvEvent(c, hWnd, uMsg); });
}

int RAVOFAX_CALL VelomaGetFaxNumbers(tag_FAX_DEST_ADDR_LIST* pDestAddrList) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return submit::GetDestAddr(c, pDestAddrList); });
}

int RAVOFAX_CALL VelomaFaxGetNumberCount(void) {
    return Guarded(0, [](CVelomaFaxClient& c) { return submit::DestAddrCount(c); });
}

// posDetail is the position that the host receives in the posted message's lparam. Read the record
// before passing the same position to VelomaFaxRmvSendDetail.
int RAVOFAX_CALL VelomaFaxSendDetailInfo(RAVOFAX_POS posDetail, tag_FAX_SEND_DETAIL_INFO* pSendDetailInfo) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return events::SendDetailInfo(c, posDetail, pSendDetailInfo); });
}

int RAVOFAX_CALL VelomaFaxRecvDetailInfo(RAVOFAX_POS posDetail, tag_FAX_RECV_DETAIL_INFO* pRecvDetailInfo) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return events::RecvDetailInfo(c, posDetail, pRecvDetailInfo); });
}

int RAVOFAX_CALL VelomaFaxReSend(int nJobId, int nSubJobId) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return submit::ReSend(c, nJobId, nSubJobId) ? 1 : 0; });
}

void RAVOFAX_CALL VelomaFaxRmvSendDetail(RAVOFAX_POS posDetail) {
    GuardedVoid([&](CVelomaFaxClient& c) { events::RmvSendDetail(c, posDetail); });
}

void RAVOFAX_CALL VelomaFaxRmvRecvDetail(RAVOFAX_POS posDetail) {
    GuardedVoid([&](CVelomaFaxClient& c) { events::RmvRecvDetail(c, posDetail); });
}

int RAVOFAX_CALL VelomaFaxJobList(int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
                                 tag_FAX_JOBID_LIST* pJobIdList) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return query::JobList(c, nPageLines, nPageIndex, szStartTime, szEndTime, pJobIdList) ? 1 : 0;
    });
}

int RAVOFAX_CALL VelomaFaxJobInfo(int nJobId, int nSubJobId) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return query::JobInfo(c, nJobId, nSubJobId); });
}

int RAVOFAX_CALL VelomaFaxJobStatusInfo(int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return query::JobStatusInfo(c, nJobId, pJobStatusInfo) ? 1 : 0; });
}

int RAVOFAX_CALL VelomaFaxMbnInfo(int nMbnArg) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return query::MbnInfo(c, nMbnArg) ? 1 : 0; });
}

// The time range is given as text here but as two ints in VelomaFaxMbnList, so the arguments of
// the two calls are not interchangeable.
int RAVOFAX_CALL VelomaFaxMbnNew(int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
                                tag_FAX_MBN_INFO_LIST* pMbnInfoList) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return query::MbnNew(c, nPageLines, nPageIndex, szStartTime, szEndTime, pMbnInfoList) ? 1 : 0;
    });
}

int RAVOFAX_CALL VelomaFaxMbnList(int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
                                 tag_FAX_MBN_INFO_LIST* pMbnInfoList) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return query::MbnList(c, nPageLines, nPageIndex, nStartTime, nEndTime, pMbnInfoList) ? 1 : 0;
    });
}

int RAVOFAX_CALL VelomaFaxConfig(int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
                                int nUseInfoMobile, const char* szMobile) {
    return Guarded(0, [&](CVelomaFaxClient& c) {
        return query::Config(c, nUseInfoMail, szMail, nUseInfoSms, szSms, nUseInfoMobile, szMobile) ? 1 : 0;
    });
}

// The client is not used, yet the guard still requires one: called after module shutdown, this
// frees nothing. It also keeps an exception from reaching the host.
void RAVOFAX_CALL VelomaFreeList(void* pList) {
    GuardedVoid([&](CVelomaFaxClient&) { FreeListArray(pList); });
}

int RAVOFAX_CALL VelomaAddFaxNumber(const char* szName, const char* szFaxNumber) {
    return Guarded(0, [&](CVelomaFaxClient& c) { return submit::AddDestAddr(c, szName, szFaxNumber); });
}

// The one export whose fallback is 1: without a client, or when something is thrown, the caller
// sees 1, the opposite of the other int exports.
int RAVOFAX_CALL VelomaClearFaxNumber(void) {
    return Guarded(1, [](CVelomaFaxClient& c) { return submit::ClearDestAddr(c); });
}

// A 0 is also what comes back without a client, so it does not prove that an operation ran. After
// a failed allocation in a guarded call, this is where the out-of-memory code shows up.
int RAVOFAX_CALL VelomaFaxLastErrorCode(void) {
    return Guarded(0, [](CVelomaFaxClient& c) { return c.LastErrorCode(); });
}

// The fallback is an empty literal, not null, so a host may print the result even without a
// client. The type is spelled out to keep the fallback and the lambda's result at const char*.
const char* RAVOFAX_CALL VelomaFaxLastErrorMsg(void) {
    return Guarded<const char*>("", [](CVelomaFaxClient& c) { return c.LastErrorMsg(); });
}

void RAVOFAX_CALL VelomaFaxDebug(int nDebug) {
    GuardedVoid([&](CVelomaFaxClient& c) { session::Debug(c, nDebug); });
}

}  // extern "C"
