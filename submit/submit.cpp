// Send and reserve: one fax to every entry of the destination list, through
// fn_x_submit. The twins differ only in the kind value, the time they pass
// and their texts, so both run one body over a table of their own texts.
#include <cstdio>

#include "client/operation.h"
#include "submit/dest_list.h"
#include "submit/submit.h"

namespace ravofax::submit {

namespace {

// The texts of one of the twins: the frame's, then the lines of its request
// and of the service's answer. A null text logs no line.
struct SubmitTexts {
    OperationTexts frame;
    int kind;
    CheckedFormat<> ready{};
    CheckedFormat<int> msgId{};
    CheckedFormat<int> jobType{};
    CheckedFormat<int> feeType{};
    CheckedFormat<const char*> subject{};
    CheckedFormat<const char*> filePath{};
    CheckedFormat<const char*> reserveTime{};
    CheckedFormat<const char*> destAddr{};
    CheckedFormat<> ok{};
    CheckedFormat<int> retMsgId{};
    CheckedFormat<int> retJobId{};
    CheckedFormat<int> retJobType{};
    CheckedFormat<int> retPages{};
};

// The spellings are the ones hosts' log parsers have always seen ("JOBT YPE"
// included): they stay as they are.
constexpr SubmitTexts kSend = {
    .frame = {.name = "CVelomaFaxClient::VelomaFaxSend",
              .notInit = "[FAX SEND] VELOMA FAX NOT INITIALIZE",
              .argMissing = "[FAX SEND] FAX FILE PATH NOT FOUND",
              .notLogin = "[FAX SEND] IS NOT LOGINED",
              .entry = "fn_x_submit",
              .notFound = "[FAX SEND] fn_x_submit FUNCTION NOT FOUND",
              .result = "[FAX SEND] RESULT CODE : %d",
              .fail = "[FAX SEND] FAIL"},
    .kind = 1,
    .ready = "[FAX SEND] READY",
    .msgId = "[FAX SEND] SEND MSG ID  : %d",
    .jobType = "[FAX SEND] SEND JOB TYPE: %d",
    .feeType = "[FAX SEND] SEND FEE TYPE: %d",
    .subject = "[FAX SEND] SEND SUBJECT : %s",
    .filePath = "[FAX SEND] FAX FILEPATH : %s",
    .destAddr = "[FAX SEND] DEST ADDR :%s",
    .ok = "[FAX SEND] OK",
    .retMsgId = "[FAX SEND] RET MSG ID   : %d",
    .retJobId = "[FAX SEND] RET JOB ID   : %d",
    .retJobType = "[FAX SEND] RET JOB TYPE : %d",
    .retPages = "[FAX SEND] RET PAGES    : %d",
};

constexpr SubmitTexts kReserve = {
    .frame = {.name = "CVelomaFaxClient::VelomaFaxReserve",
              .notInit = "[FAX RESERVE] VELOMA FAX NOT INITIALIZE",
              .argMissing = "[FAX RESERVE] FAX FILE PATH OR RESERVE TIME NOT FOUND",
              .notLogin = "[FAX RESERVE] IS NOT LOGINED",
              .entry = "fn_x_submit",
              .notFound = "[FAX RESERVE] fn_x_submit FUNCTION NOT FOUND",
              .result = "[FAX RESERVE] RESULT CODE : %d",
              .fail = "[FAX RESERVE] FAIL"},
    .kind = 2,
    .ready = "[FAX RESERVE] READY",
    .msgId = "[FAX RESERVE] SEND MSG ID      : %d",
    .jobType = "[FAX RESERVE] SEND JOBT YPE    : %d",
    .subject = "[FAX RESERVE] SEND SUBJECT     : %s",
    .filePath = "[FAX RESERVE] SEND FAX FILEPATH: %s",
    .reserveTime = "[FAX RESERVE] SEND RESERVE TIME: %s",
    .destAddr = "[FAX RESERVE] DEST ADDR : %s",
    .ok = "[FAX RESERVE] OK",
    .retMsgId = "[FAX RESERVE] RET MSG ID  : %d",
    .retJobId = "[FAX RESERVE] RET JOB ID  : %d",
    .retJobType = "[FAX RESERVE] RET JOB TYPE: %d",
    .retPages = "[FAX RESERVE] RET PAGES   : %d",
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

void Store(int* p, int value) {
    if (p) *p = value;
}

// From the checks to the answer. `time` is the send's current time or the
// reserve's time, read before the entry point is looked up.
int Submit(CVelomaFaxClient& c, const SubmitTexts& t, const SubmitRequest& r, bool argsPresent,
           const char* (*time)(const SubmitRequest&, char (&buf)[20])) {
    Operation op(c, t.frame, argsPresent);
    if (!op) return 0;
    op(kSeparatorLine);
    op(t.ready);
    op(t.msgId, r.nMsgId);
    op(t.jobType, r.nJobType);
    op(t.feeType, r.nFeeType);
    op(t.subject, LogText(r.szSubject));
    op(t.filePath, LogText(r.szFilePath));
    op(t.reserveTime, LogText(r.szReserveTime));
    op(kSeparatorLine);

    char buf[20] = {0};
    const char* szTime = time(r, buf);
    auto submit = op.Entry<fn_x_submit_t>();
    if (!submit) return 0;

    const std::string& dest = MakeDestAddrString(c.DestAddrs());
    op(t.destAddr, dest.c_str());
    int result = 0;
    const tag_FAX_SUBMIT_RESULT answer =
        submit(r.nMsgId, r.nJobType, 34, c.UserId().c_str(), c.SessionId().c_str(), r.szSubject, t.kind, szTime,
               szTime, "", "", 0, 0, "", DestAddrCount(c), dest.c_str(), "", "", 1, r.szFilePath, r.nFeeType, 0, 0,
               &result);
    if (!op.Result(answer.nResultCode, answer.nResultCode == 0)) return 0;

    Store(r.pnRetMsgId, answer.nMsgId);
    Store(r.pnRetJobId, answer.nJobId);
    Store(r.pnRetJobType, answer.nJobType);
    Store(r.pnRetPages, answer.nPages);
    op(kSeparatorLine);
    op(t.ok);
    op(t.retMsgId, answer.nMsgId);
    op(t.retJobId, answer.nJobId);
    op(t.retJobType, answer.nJobType);
    op(t.retPages, answer.nPages);
    op(kSeparatorLine);
    return 1;
}

// Each field cut to its width keeps the text at twelve digits.
const char* Now(const SubmitRequest&, char (&buf)[20]) {
    const platform::LocalTime now = platform::Now();
    snprintf(buf, sizeof buf, "%.4d%.2d%.2d%.2d%.2d", now.year % 10000, now.month % 100, now.day % 100,
             now.hour % 100, now.minute % 100);
    return buf;
}

const char* ReserveTime(const SubmitRequest& r, char (&)[20]) { return r.szReserveTime; }

}  // namespace

int Send(CVelomaFaxClient& c, int nMsgId, int nJobType, int nFeeType, const char* szSubject, const char* szFilePath,
         int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType, int* pnRetPages) {
    const SubmitRequest r = {nMsgId,     nJobType,   nFeeType,     szSubject, szFilePath, nullptr,
                             pnRetMsgId, pnRetJobId, pnRetJobType, pnRetPages};
    return Submit(c, kSend, r, szFilePath != nullptr, Now);
}

int Reserve(CVelomaFaxClient& c, int nMsgId, int nJobType, int nFeeType, const char* szSubject,
            const char* szFilePath, const char* szReserveTime, int* pnRetMsgId, int* pnRetJobId, int* pnRetJobType,
            int* pnRetPages) {
    const SubmitRequest r = {nMsgId,     nJobType,   nFeeType,     szSubject, szFilePath, szReserveTime,
                             pnRetMsgId, pnRetJobId, pnRetJobType, pnRetPages};
    return Submit(c, kReserve, r, szFilePath && szReserveTime, ReserveTime);
}

}  // namespace ravofax::submit
