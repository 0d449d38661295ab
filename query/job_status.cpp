// Status queries about one sent job.
#include <cstring>

#include "client/client.h"
#include "log/fax_log.h"
#include "query/item_text.h"

namespace ravofax {

namespace {
constexpr const char* kJobInfoLog = "CVelomaFaxClient::VelomaFaxJobInfo";
constexpr const char* kJobStatusLog = "CVelomaFaxClient::VelomaFaxJobStatusInfo";
constexpr const char* kJobStatusInfoLog = "CVelomaFaxClient::GetJobStatusInfo";
constexpr const char* kDashLine = "-----------------------------------------------";
}  // namespace

int CVelomaFaxClient::VelomaFaxJobInfo(int nJobId, int nSubJobId) {
    BeginOp(kJobInfoLog, __LINE__);
    if (!RequireLib(kJobInfoLog, __LINE__, "[FAX JOBINFO] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireLogin(kJobInfoLog, __LINE__, "[FAX JOBINFO] IS NOT LOGINED")) return 0;

    WriteLog(kJobInfoLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kJobInfoLog, __LINE__, "[FAX JOBINFO] READY");
    WriteLog(kJobInfoLog, __LINE__, "[FAX JOBINFO] SEND JOB ID    : %d", nJobId);
    WriteLog(kJobInfoLog, __LINE__, "[FAX JOBINFO] SEND SUBJOB ID : %d", nSubJobId);
    WriteLog(kJobInfoLog, __LINE__, "%s", kSeparatorLine);

    auto statusd = LookUp<fn_x_statusd_t>("fn_x_statusd", kJobInfoLog, __LINE__,
                                          "[FAX JOBINFO] fn_x_statusd FUNCTION NOT FOUND");
    if (!statusd) return 0;
    int result = 0;
    const tag_FAX_JOBINFO_RESULT answer = statusd(m_strUserId.c_str(), nJobId, nSubJobId, &result);

    SetLastErrorCode(answer.nResultCode);
    WriteLog(kJobInfoLog, __LINE__, "[FAX JOBINFO] RESULT CODE : %d", answer.nResultCode);
    if (answer.nResultCode != 0) {
        WriteLog(kJobInfoLog, __LINE__, "[FAX JOBINFO] FAIL");
        return 0;
    }
    WriteLog(kJobInfoLog, __LINE__, "[FAX JOBINFO] OK");
    return 1;
}

int CVelomaFaxClient::VelomaFaxJobStatusInfo(int nJobId, tag_FAX_JOB_STATUS_INFO* pJobStatusInfo) {
    BeginOp(kJobStatusLog, __LINE__);
    if (!RequireLib(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireArgs(pJobStatusInfo != nullptr, kJobStatusLog, __LINE__, "[FAX JOBSTATUS] JOB STATUS INFO IS NULL"))
        return 0;
    if (!RequireLogin(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] IS NOT LOGINED")) return 0;

    WriteLog(kJobStatusLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] READY");
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] SEND JOB ID : %d", nJobId);
    WriteLog(kJobStatusLog, __LINE__, "%s", kSeparatorLine);

    auto jobinfo = LookUp<fn_x_jobinfo_t>("fn_x_jobinfo", kJobStatusLog, __LINE__,
                                          "[FAX JOBSTATUS] fn_x_jobinfo FUNCTION NOT FOUND");
    if (!jobinfo) return 0;
    int result = 0;
    const tag_FAX_JOBINFO_RESULT answer = jobinfo(m_strUserId.c_str(), nJobId, &result);

    tag_FAX_JOB_STATUS_INFO& r = *pJobStatusInfo;
    r.nMsgId = answer.nMsgId;
    r.nJobId = answer.nJobId;
    r.nSubJobId = answer.nSubJobId;
    r.nJobType = answer.nJobType;
    r.nReportType = answer.nReportType;
    r.nResultCode = answer.nResultCode;
    r.nResultCnt = answer.nResultCnt;

    WriteLog(kJobStatusLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RECV");
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET MSG ID     : %d", r.nMsgId);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET JOB ID     : %d", r.nJobId);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET SUBJOB ID  : %d", r.nSubJobId);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET JOB TYPE   : %d", r.nJobType);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET REPORT TYPE: %d", r.nReportType);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET RESULT CODE: %d", r.nResultCode);
    WriteLog(kJobStatusLog, __LINE__, "[FAX JOBSTATUS] RET RESULT CNT : %d", r.nResultCnt);
    WriteLog(kJobStatusLog, __LINE__, "%s", kSeparatorLine);

    // A text that fills the answer's 504 bytes still ends there.
    char text[sizeof answer.szText + 1];
    memcpy(text, answer.szText, sizeof answer.szText);
    text[sizeof answer.szText] = '\0';
    GetJobStatusInfo(pJobStatusInfo, text);
    // The answer's own code reaches the host in the record, not as the last error.
    return 1;
}

int CVelomaFaxClient::GetJobStatusInfo(tag_FAX_JOB_STATUS_INFO* pInfo, char* szJobInfo) {
    BeginOp(kJobStatusInfoLog, __LINE__);
    if (!RequireArgs(pInfo && szJobInfo, kJobStatusInfoLog, __LINE__,
                     "[FAX JOBSTATUSINFO] JOB STATUS INFO OR JOB INFO IS NULL"))
        return 0;
    FillJobStatusInfo(*pInfo, szJobInfo, strlen(szJobInfo));

    // Fields the text did not bring hold whatever the host left in them,
    // terminated or not: their log lines stop at the field's end.
    const tag_FAX_JOB_STATUS_INFO& r = *pInfo;
    WriteLog(kJobStatusInfoLog, __LINE__, "%s", kDashLine);
    WriteLog(kJobStatusInfoLog, __LINE__, "MSG ID   : %d", r.nMsgId);
    WriteLog(kJobStatusInfoLog, __LINE__, "JOB ID   : %d", r.nJobId);
    WriteLog(kJobStatusInfoLog, __LINE__, "SUBJOB ID: %d", r.nSubJobId);
    WriteLog(kJobStatusInfoLog, __LINE__, "JOB TYPE : %d", r.nJobType);
    WriteLog(kJobStatusInfoLog, __LINE__, "RRT TYPE : %d", r.nReportType);
    WriteLog(kJobStatusInfoLog, __LINE__, "RESULT   : %d", r.nResultCode);
    WriteLog(kJobStatusInfoLog, __LINE__, "RST CNT  : %d", r.nResultCnt);
    WriteLog(kJobStatusInfoLog, __LINE__, "SUBJECT  : %.*s", static_cast<int>(strnlen(r.szSubject, sizeof r.szSubject)),
             r.szSubject);
    WriteLog(kJobStatusInfoLog, __LINE__, "SEND TIME: %.*s",
             static_cast<int>(strnlen(r.szSendTime, sizeof r.szSendTime)), r.szSendTime);
    WriteLog(kJobStatusInfoLog, __LINE__, "TOTAL CNT: %d", r.nTotalCnt);
    WriteLog(kJobStatusInfoLog, __LINE__, "S COUNT  : %d", r.nSuccessCnt);
    WriteLog(kJobStatusInfoLog, __LINE__, "E COUNT  : %d", r.nErrorCnt);
    WriteLog(kJobStatusInfoLog, __LINE__, "%s", kDashLine);
    return 1;
}

}  // namespace ravofax
