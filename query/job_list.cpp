// The job list: one page of the user's sent jobs.
#include <cstring>

#include "client/operation.h"
#include "query/item_text.h"
#include "query/list_answer.h"
#include "query/query.h"

namespace ravofax::query {

namespace {
// Fetches one page of sent jobs from the library and hangs it on the host's record as an array.
// JobList checks and logs the request, calls the library entry and hands the answer to
// StoreListAnswer, which calls GetJobIDInfo for each item it keeps. GetJobIDInfo splits that
// item's text into its array element and logs the result, so the details of a job follow its index
// line in the log.
constexpr const char* kDashLine = "-----------------------------------------------";
}  // namespace

int JobList(CVelomaFaxClient& c, int nPageLines, int nPageIndex, const char* szStartTime, const char* szEndTime,
            tag_FAX_JOBID_LIST* pJobIdList) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxJobList",
        .notInit = "[FAX JOB LIST] VELOMA FAX NOT INITIALIZE",
        .argMissing = "[FAX JOB LIST] JOB ID LIST IS NULL",
        .notLogin = "[FAX JOB LIST] IS NOT LOGINED",
        .entry = "fn_x_joblist",
        .notFound = "[FAX JOB LIST] fn_x_joblist FUNCTION NOT FOUND",
        .result = "[FAX JOB LIST] RESULT CODE : %d",
    };
    // The record is tested before anything else because StoreListAnswer is later given references
    // to its members, which a null pointer could not provide.
    Operation op(c, kTexts, pJobIdList != nullptr);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX JOB LIST] READY");
    op("[FAX JOB LIST] SEND PAGE LINES  : %d", nPageLines);
    op("[FAX JOB LIST] SEND PAGE INDEX  : %d", nPageIndex);
    op("[FAX JOB LIST] SEND START TIME  : %s", LogText(szStartTime));
    op("[FAX JOB LIST] SEND END TIME    : %s", LogText(szEndTime));
    op(kSeparatorLine);

    auto joblist = op.Entry<fn_x_joblist_t>();
    if (!joblist) return 0;
    int result = 0;
    const tag_FAX_LIST_RESULT answer = joblist(szStartTime, szEndTime, nPageLines, nPageIndex, &result);
    // A page holds up to 32 jobs: if the library reported 40, the record would get a count of 32
    // and the log both numbers. The lambda may capture the client by reference because it runs
    // only inside this call.
    return StoreListAnswer(op, "[FAX JOB LIST]", true, answer, pJobIdList->nCount, pJobIdList->pJobIdInfo,
                           [&c](tag_FAX_JOBID_INFO& info, char* text) { GetJobIDInfo(c, &info, text); });
}

int GetJobIDInfo(CVelomaFaxClient& c, tag_FAX_JOBID_INFO* pInfo, char* szJobInfo) {
    // "TOTOAL" is the line hosts' log parsers have always seen: it stays.
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::GetJobIDInfo",
        .argMissing = "[FAX JOBIDINFO] JOBID INFO OR JOBINFO IS NULL",
    };
    Operation op(c, kTexts, pInfo && szJobInfo);
    if (!op) return 0;
    // strlen relies on the NUL that StoreListAnswer puts behind its copy of each item; other
    // callers must terminate their text themselves.
    FillJobIdInfo(*pInfo, szJobInfo, strlen(szJobInfo));

    const tag_FAX_JOBID_INFO& r = *pInfo;
    op(kDashLine);
    op("JOB ID     : %d", r.nJobId);
    op("SUB JOB ID : %d", r.nSubJobId);
    op("SUBJECT    : %s", r.szSubject);
    op("RESULT     : %d", r.nResult);
    op("SENDTIME   : %s", r.szSendTime);
    op("NAME       : %s", r.szName);
    op("FAX NUM    : %s", r.szFaxNum);
    op("FEE NUM    : %s", r.szFeeNum);
    op("CUR NO     : %d", r.nCurNo);
    op("TOTOAL     : %d", r.nTotal);
    op(kDashLine);
    return 1;
}

}  // namespace ravofax::query
