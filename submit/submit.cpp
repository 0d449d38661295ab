// Send and reserve: one fax to every entry of the destination list, through
// fn_x_submit. The twins differ only in the kind value, the time they pass
// and their log texts, so both run one body over a table of their own texts.
#include <cstdio>
#include <string>

#include "client/client.h"
#include "log/fax_log.h"
#include "submit/dest_list.h"

namespace ravofax {

namespace {

// Texts with a value are prefixes, logged as "%s%d" / "%s%s" so that every
// format stays a literal the compiler checks. A null prefix logs no line.
struct SubmitTexts {
    const char* log;
    int kind;
    const char* notInit;
    const char* argMissing;
    const char* notLogin;
    const char* ready;
    const char* msgId;
    const char* jobType;
    const char* feeType;
    const char* subject;
    const char* filePath;
    const char* reserveTime;
    const char* notFound;
    const char* destAddr;
    const char* resultCode;
    const char* ok;
    const char* retMsgId;
    const char* retJobId;
    const char* retJobType;
    const char* retPages;
    const char* fail;
};

constexpr SubmitTexts kSend = {
    "CVelomaFaxClient::VelomaFaxSend",
    1,
    "[FAX SEND] VELOMA FAX NOT INITIALIZE",
    "[FAX SEND] FAX FILE PATH NOT FOUND",
    "[FAX SEND] IS NOT LOGINED",
    "[FAX SEND] READY",
    "[FAX SEND] SEND MSG ID  : ",
    "[FAX SEND] SEND JOB TYPE: ",
    "[FAX SEND] SEND FEE TYPE: ",
    "[FAX SEND] SEND SUBJECT : ",
    "[FAX SEND] FAX FILEPATH : ",
    nullptr,
    "[FAX SEND] fn_x_submit FUNCTION NOT FOUND",
    "[FAX SEND] DEST ADDR :",
    "[FAX SEND] RESULT CODE : ",
    "[FAX SEND] OK",
    "[FAX SEND] RET MSG ID   : ",
    "[FAX SEND] RET JOB ID   : ",
    "[FAX SEND] RET JOB TYPE : ",
    "[FAX SEND] RET PAGES    : ",
    "[FAX SEND] FAIL",
};

constexpr SubmitTexts kReserve = {
    "CVelomaFaxClient::VelomaFaxReserve",
    2,
    "[FAX RESERVE] VELOMA FAX NOT INITIALIZE",
    "[FAX RESERVE] FAX FILE PATH OR RESERVE TIME NOT FOUND",
    "[FAX RESERVE] IS NOT LOGINED",
    "[FAX RESERVE] READY",
    "[FAX RESERVE] SEND MSG ID      : ",
    "[FAX RESERVE] SEND JOBT YPE    : ",
    nullptr,
    "[FAX RESERVE] SEND SUBJECT     : ",
    "[FAX RESERVE] SEND FAX FILEPATH: ",
    "[FAX RESERVE] SEND RESERVE TIME: ",
    "[FAX RESERVE] fn_x_submit FUNCTION NOT FOUND",
    "[FAX RESERVE] DEST ADDR : ",
    "[FAX RESERVE] RESULT CODE : ",
    "[FAX RESERVE] OK",
    "[FAX RESERVE] RET MSG ID  : ",
    "[FAX RESERVE] RET JOB ID  : ",
    "[FAX RESERVE] RET JOB TYPE: ",
    "[FAX RESERVE] RET PAGES   : ",
    "[FAX RESERVE] FAIL",
};

struct SubmitRequest {
    int nMsgId;
    int nJobType;
    int nFeeType;
    const char* szSubject;
    const char* szFilePath;
    const char* szReserveTime;
    int* pnRetMsgId;
    int* pnRetJobId;
    int* pnRetJobType;
    int* pnRetPages;
};

void LogValue(const SubmitTexts& t, int line, const char* prefix, int value) {
    if (prefix) WriteLog(t.log, line, "%s%d", prefix, value);
}

void LogValue(const SubmitTexts& t, int line, const char* prefix, const char* value) {
    if (prefix) WriteLog(t.log, line, "%s%s", prefix, LogText(value));
}

void LogRequest(const SubmitTexts& t, const SubmitRequest& r) {
    WriteLog(t.log, __LINE__, "%s", kSeparatorLine);
    WriteLog(t.log, __LINE__, "%s", t.ready);
    LogValue(t, __LINE__, t.msgId, r.nMsgId);
    LogValue(t, __LINE__, t.jobType, r.nJobType);
    LogValue(t, __LINE__, t.feeType, r.nFeeType);
    LogValue(t, __LINE__, t.subject, r.szSubject);
    LogValue(t, __LINE__, t.filePath, r.szFilePath);
    LogValue(t, __LINE__, t.reserveTime, r.szReserveTime);
    WriteLog(t.log, __LINE__, "%s", kSeparatorLine);
}

void Store(int* p, int value) {
    if (p) *p = value;
}

// Steps after the entry point is found: the call, the result code and the
// answer. The caller's variables are written only when the service accepted.
int Submit(CVelomaFaxClient& c, const SubmitTexts& t, fn_x_submit_t submit, const SubmitRequest& r,
           const char* szTime) {
    const std::string dest = MakeDestAddrString(c.m_lstDestAddr);
    LogValue(t, __LINE__, t.destAddr, dest.c_str());

    int result = 0;
    const tag_FAX_SUBMIT_RESULT answer =
        submit(r.nMsgId, r.nJobType, 34, c.m_strUserId.c_str(), c.m_strSessionId.c_str(), r.szSubject, t.kind,
               szTime, szTime, "", "", 0, 0, "", c.DestAddrCount(), dest.c_str(), "", "", 1, r.szFilePath,
               r.nFeeType, 0, 0, &result);

    c.SetLastErrorCode(answer.nResultCode);
    LogValue(t, __LINE__, t.resultCode, answer.nResultCode);
    if (answer.nResultCode != 0) {
        WriteLog(t.log, __LINE__, "%s", t.fail);
        return 0;
    }
    Store(r.pnRetMsgId, answer.nMsgId);
    Store(r.pnRetJobId, answer.nJobId);
    Store(r.pnRetJobType, answer.nJobType);
    Store(r.pnRetPages, answer.nPages);
    WriteLog(t.log, __LINE__, "%s", kSeparatorLine);
    WriteLog(t.log, __LINE__, "%s", t.ok);
    LogValue(t, __LINE__, t.retMsgId, answer.nMsgId);
    LogValue(t, __LINE__, t.retJobId, answer.nJobId);
    LogValue(t, __LINE__, t.retJobType, answer.nJobType);
    LogValue(t, __LINE__, t.retPages, answer.nPages);
    WriteLog(t.log, __LINE__, "%s", kSeparatorLine);
    return 1;
}

}  // namespace

int CVelomaFaxClient::VelomaFaxSend(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                    const char* szFilePath, int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType,
                                    int* pnRetPages) {
    const SubmitTexts& t = kSend;
    BeginOp(t.log, __LINE__);
    if (!RequireLib(t.log, __LINE__, t.notInit)) return 0;
    if (!RequireArgs(szFilePath != nullptr, t.log, __LINE__, t.argMissing)) return 0;
    if (!RequireLogin(t.log, __LINE__, t.notLogin)) return 0;

    const SubmitRequest r = {nMsgId,     nJobType,   nFeeType,     szSubject, szFilePath, nullptr,
                             pnRetMsgId, pnRetJobId, pnRetJobType, pnRetPages};
    LogRequest(t, r);

    // Each field cut to its width keeps the text at twelve digits.
    const platform::LocalTime now = platform::Now();
    char szNow[20] = {0};
    snprintf(szNow, sizeof szNow, "%.4d%.2d%.2d%.2d%.2d", now.year % 10000, now.month % 100, now.day % 100,
             now.hour % 100, now.minute % 100);

    auto submit = LookUp<fn_x_submit_t>("fn_x_submit", t.log, __LINE__, t.notFound);
    if (!submit) return 0;
    return Submit(*this, t, submit, r, szNow);
}

int CVelomaFaxClient::VelomaFaxReserve(int nMsgId, int nJobType, int nFeeType, const char* szSubject,
                                       const char* szFilePath, const char* szReserveTime, int* pnRetMsgId,
                                       int* pnRetJobId, int* pnRetJobType, int* pnRetPages) {
    const SubmitTexts& t = kReserve;
    BeginOp(t.log, __LINE__);
    if (!RequireLib(t.log, __LINE__, t.notInit)) return 0;
    if (!RequireArgs(szFilePath && szReserveTime, t.log, __LINE__, t.argMissing)) return 0;
    if (!RequireLogin(t.log, __LINE__, t.notLogin)) return 0;

    const SubmitRequest r = {nMsgId,     nJobType,   nFeeType,     szSubject, szFilePath, szReserveTime,
                             pnRetMsgId, pnRetJobId, pnRetJobType, pnRetPages};
    LogRequest(t, r);

    auto submit = LookUp<fn_x_submit_t>("fn_x_submit", t.log, __LINE__, t.notFound);
    if (!submit) return 0;
    return Submit(*this, t, submit, r, szReserveTime);
}

}  // namespace ravofax
