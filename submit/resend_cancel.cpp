// Resend and cancel of a job the service already holds.
#include "client/operation.h"
#include "submit/submit.h"

namespace ravofax::submit {

int ReSend(CVelomaFaxClient& c, int nJobId, int nSubJobId) {
    // The doubled blank and the tab are the lines hosts' log parsers have
    // always seen: they stay as they are.
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxReSend",
        .notInit = "[FAX RESEND] VELOMA FAX NOT INITIALIZE",
        .notLogin = "[FAX RESEND]  IS NOT LOGINED",
        .entry = "fn_x_resubmit",
        .notFound = "[FAX RESEND] fn_x_resubmit FUNCTION NOT FOUND",
        .result = "[FAX RESEND] RESULT CODE : %d",
        .fail = "[FAX RESEND] FAIL",
    };
    Operation op(c, kTexts);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX RESEND] READY");
    op("[FAX RESEND] SEND JOB ID\t    : %d", nJobId);
    op("[FAX RESEND] SEND SUB JOB ID : %d", nSubJobId);
    op(kSeparatorLine);

    auto resubmit = op.Entry<fn_x_resubmit_t>();
    if (!resubmit) return 0;
    int result = 0;
    const tag_FAX_SUBMIT_RESULT answer = resubmit(c.UserId().c_str(), nJobId, nSubJobId, &result);
    if (!op.Result(answer.nResultCode, answer.nResultCode == 0)) return 0;

    // The answer's values are for the log: the export has no variables to take them.
    op(kSeparatorLine);
    op("[FAX RESEND] OK");
    op("[FAX RESEND] RET MSG ID   : %d", answer.nMsgId);
    op("[FAX RESEND] RET JOB ID   : %d", answer.nJobId);
    op("[FAX RESEND] RET JOB TYPE : %d", answer.nJobType);
    op("[FAX RESEND] RET PAGES    : %d", answer.nPages);
    op(kSeparatorLine);
    return 1;
}

int JobCancel(CVelomaFaxClient& c, int nJobId, int nSubJobId) {
    // "SBUJOB" and the two spellings of the tag are the lines hosts' log
    // parsers have always seen: they stay as they are.
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxJobCancel",
        .notInit = "[FAX JOBCANCEL] VELOMA FAX NOT INITIALIZE",
        .notLogin = "[FAX JOBCANCEL] IS NOT LOGINED",
        .entry = "fn_x_cancel",
        .notFound = "[FAX JOBCANCEL] fn_x_cancel FUNCTION NOT FOUND",
        .result = "[FAX JOB CANCEL] RESULT : %d",
        .fail = "[FAX JOB CANCEL] FAIL",
    };
    Operation op(c, kTexts);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX JOBCANCEL] READY");
    op("[FAX JOBCANCEL] SEND JOB ID    : %d", nJobId);
    op("[FAX JOBCANCEL] SEND SBUJOB ID : %d", nSubJobId);
    op(kSeparatorLine);

    auto cancel = op.Entry<fn_x_cancel_t>();
    if (!cancel) return 0;
    int result = 0;
    const int code = cancel(nJobId, nSubJobId, &result);
    if (!op.Result(code, code == 0)) return 0;
    op("[FAX JOB CANCEL] OK");
    return 1;
}

}  // namespace ravofax::submit
