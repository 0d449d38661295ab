// Resend and cancel of a job the service already holds. The ids go to the
// library as the host gave them: only the service knows which jobs exist.
#include "client/client.h"
#include "log/fax_log.h"

namespace ravofax {

namespace {
constexpr const char* kReSendLog = "CVelomaFaxClient::VelomaFaxReSend";
constexpr const char* kCancelLog = "CVelomaFaxClient::VelomaFaxJobCancel";
}  // namespace

int CVelomaFaxClient::VelomaFaxReSend(int nJobId, int nSubJobId) {
    BeginOp(kReSendLog, __LINE__);
    if (!RequireLib(kReSendLog, __LINE__, "[FAX RESEND] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireLogin(kReSendLog, __LINE__, "[FAX RESEND]  IS NOT LOGINED")) return 0;

    WriteLog(kReSendLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] READY");
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] SEND JOB ID\t    : %d", nJobId);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] SEND SUB JOB ID : %d", nSubJobId);
    WriteLog(kReSendLog, __LINE__, "%s", kSeparatorLine);

    auto resubmit = LookUp<fn_x_resubmit_t>("fn_x_resubmit", kReSendLog, __LINE__,
                                            "[FAX RESEND] fn_x_resubmit FUNCTION NOT FOUND");
    if (!resubmit) return 0;
    int result = 0;
    const tag_FAX_SUBMIT_RESULT answer = resubmit(m_strUserId.c_str(), nJobId, nSubJobId, &result);

    SetLastErrorCode(answer.nResultCode);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] RESULT CODE : %d", answer.nResultCode);
    if (answer.nResultCode != 0) {
        WriteLog(kReSendLog, __LINE__, "[FAX RESEND] FAIL");
        return 0;
    }
    // The answer's values are for the log: the export has no variables to take them.
    WriteLog(kReSendLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] OK");
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] RET MSG ID   : %d", answer.nMsgId);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] RET JOB ID   : %d", answer.nJobId);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] RET JOB TYPE : %d", answer.nJobType);
    WriteLog(kReSendLog, __LINE__, "[FAX RESEND] RET PAGES    : %d", answer.nPages);
    WriteLog(kReSendLog, __LINE__, "%s", kSeparatorLine);
    return 1;
}

int CVelomaFaxClient::VelomaFaxJobCancel(int nJobId, int nSubJobId) {
    BeginOp(kCancelLog, __LINE__);
    if (!RequireLib(kCancelLog, __LINE__, "[FAX JOBCANCEL] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireLogin(kCancelLog, __LINE__, "[FAX JOBCANCEL] IS NOT LOGINED")) return 0;

    WriteLog(kCancelLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kCancelLog, __LINE__, "[FAX JOBCANCEL] READY");
    WriteLog(kCancelLog, __LINE__, "[FAX JOBCANCEL] SEND JOB ID    : %d", nJobId);
    WriteLog(kCancelLog, __LINE__, "[FAX JOBCANCEL] SEND SBUJOB ID : %d", nSubJobId);
    WriteLog(kCancelLog, __LINE__, "%s", kSeparatorLine);

    auto cancel =
        LookUp<fn_x_cancel_t>("fn_x_cancel", kCancelLog, __LINE__, "[FAX JOBCANCEL] fn_x_cancel FUNCTION NOT FOUND");
    if (!cancel) return 0;
    int result = 0;
    const int code = cancel(nJobId, nSubJobId, &result);

    SetLastErrorCode(code);
    WriteLog(kCancelLog, __LINE__, "[FAX JOB CANCEL] RESULT : %d", code);
    if (code != 0) {
        WriteLog(kCancelLog, __LINE__, "[FAX JOB CANCEL] FAIL");
        return 0;
    }
    WriteLog(kCancelLog, __LINE__, "[FAX JOB CANCEL] OK");
    return 1;
}

}  // namespace ravofax
