// Status queries about one sent job.
#include <cstring>

#include "client/operation.h"
#include "query/item_text.h"
#include "query/query.h"

namespace ravofax::query {

namespace {
// Asks the library about one sent job in two independent ways, both under the client's user id.
// JobInfo reports only whether the library answered with code 0. JobStatusInfo copies the numbers
// of a different entry's answer into the host's record, then passes the answer's text to
// GetJobStatusInfo. That function fills in what the text brings and logs the completed record.
constexpr const char* kDashLine = "-----------------------------------------------";
}  // namespace

int JobInfo(CVelomaFaxClient& c, int nJobId, int nSubJobId) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxJobInfo",
        .notInit = "[FAX JOBINFO] VELOMA FAX NOT INITIALIZE",
        .notLogin = "[FAX JOBINFO] IS NOT LOGINED",
        .entry = "fn_x_statusd",
        .notFound = "[FAX JOBINFO] fn_x_statusd FUNCTION NOT FOUND",
        .result = "[FAX JOBINFO] RESULT CODE : %d",
        .fail = "[FAX JOBINFO] FAIL",
    };
    Operation op(c, kTexts);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX JOBINFO] READY");
    op("[FAX JOBINFO] SEND JOB ID    : %d", nJobId);
    op("[FAX JOBINFO] SEND SUBJOB ID : %d", nSubJobId);
    op(kSeparatorLine);

    auto statusd = op.Entry<fn_x_statusd_t>();
    if (!statusd) return 0;
    int result = 0;
    const tag_FAX_JOBINFO_RESULT answer = statusd(c.UserId().c_str(), nJobId, nSubJobId, &result);
    // Only the code decides here: 0 leads to a return of 1, any other value to 0. The rest of the
    // answer is not handed to the host, which gets it from JobStatusInfo instead.
    if (!op.Result(answer.nResultCode, answer.nResultCode == 0)) return 0;
    op("[FAX JOBINFO] OK");
    return 1;
}

// Returns 1 once the library has been called, whatever code the answer carries; 0 means that the
// call was not made. A host that needs the outcome has to read nResultCode in the record.
int JobStatusInfo(CVelomaFaxClient& c, int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxJobStatusInfo",
        .notInit = "[FAX JOBSTATUS] VELOMA FAX NOT INITIALIZE",
        .argMissing = "[FAX JOBSTATUS] JOB STATUS INFO IS NULL",
        .notLogin = "[FAX JOBSTATUS] IS NOT LOGINED",
        .entry = "fn_x_jobinfo",
        .notFound = "[FAX JOBSTATUS] fn_x_jobinfo FUNCTION NOT FOUND",
    };
    Operation op(c, kTexts, pJobStatusInfo != nullptr);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX JOBSTATUS] READY");
    op("[FAX JOBSTATUS] SEND JOB ID : %d", nJobId);
    op(kSeparatorLine);

    auto jobinfo = op.Entry<fn_x_jobinfo_t>();
    if (!jobinfo) return 0;
    int result = 0;
    const tag_FAX_JOBINFO_RESULT answer = jobinfo(c.UserId().c_str(), nJobId, &result);

    tag_FAX_JOB_STATUS_INFO& r = *pJobStatusInfo;
    // The numbers go in before the text is parsed. Copied afterwards, they would replace any value
    // that the text had brought for the same field.
    r.nMsgId = answer.nMsgId;
    r.nJobId = answer.nJobId;
    r.nSubJobId = answer.nSubJobId;
    r.nJobType = answer.nJobType;
    r.nReportType = answer.nReportType;
    r.nResultCode = answer.nResultCode;
    r.nResultCnt = answer.nResultCnt;

    op(kSeparatorLine);
    op("[FAX JOBSTATUS] RECV");
    op("[FAX JOBSTATUS] RET MSG ID     : %d", r.nMsgId);
    op("[FAX JOBSTATUS] RET JOB ID     : %d", r.nJobId);
    op("[FAX JOBSTATUS] RET SUBJOB ID  : %d", r.nSubJobId);
    op("[FAX JOBSTATUS] RET JOB TYPE   : %d", r.nJobType);
    op("[FAX JOBSTATUS] RET REPORT TYPE: %d", r.nReportType);
    op("[FAX JOBSTATUS] RET RESULT CODE: %d", r.nResultCode);
    op("[FAX JOBSTATUS] RET RESULT CNT : %d", r.nResultCnt);
    op(kSeparatorLine);

    // A text that fills the answer's 504 bytes still ends there.
    char text[sizeof answer.szText + 1];
    // With 504 bytes of text the copy fills indexes 0 to 503 and the added NUL sits at 504, so the
    // strlen in GetJobStatusInfo cannot run past the array. A shorter text ends at its own NUL.
    memcpy(text, answer.szText, sizeof answer.szText);
    text[sizeof answer.szText] = '\0';
    GetJobStatusInfo(c, pJobStatusInfo, text);
    // The answer's own code reaches the host in the record, not as the last error.
    return 1;
}

// Needs a NUL-terminated text, since strlen measures it. Called from JobStatusInfo, the record
// already holds the answer's numbers, and those that the text lacks are logged as they were
// copied.
int GetJobStatusInfo(CVelomaFaxClient& c, tag_FAX_JOB_STATUS_INFO* pInfo, char* szJobInfo) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::GetJobStatusInfo",
        .argMissing = "[FAX JOBSTATUSINFO] JOB STATUS INFO OR JOB INFO IS NULL",
    };
    Operation op(c, kTexts, pInfo && szJobInfo);
    if (!op) return 0;
    FillJobStatusInfo(*pInfo, szJobInfo, strlen(szJobInfo));

    // Fields the text did not bring hold whatever the host left in them,
    // terminated or not: their log lines stop at the field's end.
    const tag_FAX_JOB_STATUS_INFO& r = *pInfo;
    op(kDashLine);
    op("MSG ID   : %d", r.nMsgId);
    op("JOB ID   : %d", r.nJobId);
    op("SUBJOB ID: %d", r.nSubJobId);
    op("JOB TYPE : %d", r.nJobType);
    op("RRT TYPE : %d", r.nReportType);
    op("RESULT   : %d", r.nResultCode);
    op("RST CNT  : %d", r.nResultCnt);
    // strnlen gives the text's length, or the full field size if there is no NUL in it, and the
    // precision stops the output there: "fax" followed by a NUL prints 3 characters. The cast is
    // needed because .* reads an int, not a size_t.
    op("SUBJECT  : %.*s", static_cast<int>(strnlen(r.szSubject, sizeof r.szSubject)), r.szSubject);
    op("SEND TIME: %.*s", static_cast<int>(strnlen(r.szSendTime, sizeof r.szSendTime)), r.szSendTime);
    op("TOTAL CNT: %d", r.nTotalCnt);
    op("S COUNT  : %d", r.nSuccessCnt);
    op("E COUNT  : %d", r.nErrorCnt);
    op(kDashLine);
    return 1;
}

}  // namespace ravofax::query
