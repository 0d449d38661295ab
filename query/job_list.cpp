// The job list: one page of the user's sent jobs.
#include <cstring>

#include "client/client.h"
#include "log/fax_log.h"
#include "query/item_text.h"
#include "query/list_answer.h"

namespace ravofax {

namespace {
constexpr const char* kJobListLog = "CVelomaFaxClient::VelomaFaxJobList";
constexpr const char* kJobIdInfoLog = "CVelomaFaxClient::GetJobIDInfo";
constexpr const char* kDashLine = "-----------------------------------------------";
}  // namespace

int CVelomaFaxClient::VelomaFaxJobList(int nPageLines, int nPageIndex, const char* szStartTime,
                                       const char* szEndTime, tag_FAX_JOBID_LIST* pJobIdList) {
    BeginOp(kJobListLog, __LINE__);
    if (!RequireLib(kJobListLog, __LINE__, "[FAX JOB LIST] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireArgs(pJobIdList != nullptr, kJobListLog, __LINE__, "[FAX JOB LIST] JOB ID LIST IS NULL")) return 0;
    if (!RequireLogin(kJobListLog, __LINE__, "[FAX JOB LIST] IS NOT LOGINED")) return 0;

    WriteLog(kJobListLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kJobListLog, __LINE__, "[FAX JOB LIST] READY");
    WriteLog(kJobListLog, __LINE__, "[FAX JOB LIST] SEND PAGE LINES  : %d", nPageLines);
    WriteLog(kJobListLog, __LINE__, "[FAX JOB LIST] SEND PAGE INDEX  : %d", nPageIndex);
    WriteLog(kJobListLog, __LINE__, "[FAX JOB LIST] SEND START TIME  : %s", LogText(szStartTime));
    WriteLog(kJobListLog, __LINE__, "[FAX JOB LIST] SEND END TIME    : %s", LogText(szEndTime));
    WriteLog(kJobListLog, __LINE__, "%s", kSeparatorLine);

    auto joblist = LookUp<fn_x_joblist_t>("fn_x_joblist", kJobListLog, __LINE__,
                                          "[FAX JOB LIST] fn_x_joblist FUNCTION NOT FOUND");
    if (!joblist) return 0;
    int result = 0;
    const tag_FAX_LIST_RESULT answer = joblist(szStartTime, szEndTime, nPageLines, nPageIndex, &result);

    static constexpr ListAnswerTexts kTexts{kJobListLog, "[FAX JOB LIST]", false, true};
    return StoreListAnswer(*this, kTexts, answer, pJobIdList->nCount, pJobIdList->pJobIdInfo,
                           [this](tag_FAX_JOBID_INFO& info, char* text) { GetJobIDInfo(&info, text); });
}

int CVelomaFaxClient::GetJobIDInfo(tag_FAX_JOBID_INFO* pInfo, char* szJobInfo) {
    BeginOp(kJobIdInfoLog, __LINE__);
    if (!RequireArgs(pInfo && szJobInfo, kJobIdInfoLog, __LINE__, "[FAX JOBIDINFO] JOBID INFO OR JOBINFO IS NULL"))
        return 0;
    FillJobIdInfo(*pInfo, szJobInfo, strlen(szJobInfo));

    const tag_FAX_JOBID_INFO& r = *pInfo;
    WriteLog(kJobIdInfoLog, __LINE__, "%s", kDashLine);
    WriteLog(kJobIdInfoLog, __LINE__, "JOB ID     : %d", r.nJobId);
    WriteLog(kJobIdInfoLog, __LINE__, "SUB JOB ID : %d", r.nSubJobId);
    WriteLog(kJobIdInfoLog, __LINE__, "SUBJECT    : %s", r.szSubject);
    WriteLog(kJobIdInfoLog, __LINE__, "RESULT     : %d", r.nResult);
    WriteLog(kJobIdInfoLog, __LINE__, "SENDTIME   : %s", r.szSendTime);
    WriteLog(kJobIdInfoLog, __LINE__, "NAME       : %s", r.szName);
    WriteLog(kJobIdInfoLog, __LINE__, "FAX NUM    : %s", r.szFaxNum);
    WriteLog(kJobIdInfoLog, __LINE__, "FEE NUM    : %s", r.szFeeNum);
    WriteLog(kJobIdInfoLog, __LINE__, "CUR NO     : %d", r.nCurNo);
    WriteLog(kJobIdInfoLog, __LINE__, "TOTOAL     : %d", r.nTotal);
    WriteLog(kJobIdInfoLog, __LINE__, "%s", kDashLine);
    return 1;
}

}  // namespace ravofax
