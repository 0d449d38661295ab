// Notification settings: e-mail, SMS and mobile phone, passed to the service as given.
#include "client/operation.h"
#include "query/query.h"

namespace ravofax::query {

// Returns 1 once op.Result accepts the service's answer, and 0 otherwise. If op tests false or the
// entry is not found, it returns 0 without calling the service.
int Config(CVelomaFaxClient& c, int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
           int nUseInfoMobile, const char* szMobile) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxConfig",
        .notInit = "[FAX CONFIG] VELOMA FAX NOT INITIALIZE",
        .notLogin = "",
        .entry = "fn_x_config",
        .notFound = "[FAX CONFIG] fn_x_config FUNCTION NOT FOUND",
        .result = "[FAX CONFIG] RET CODE : %d",
        .fail = "[FAX CONFIG] FAIL",
    };
    Operation op(c, kTexts);
    if (!op) return 0;
    op(kSeparatorLine);
    op("[FAX CONFIG] READY");
    op("[FAX CONFIG] USE INFO MAIL    : %d", nUseInfoMail);
    op("[FAX CONFIG] MAIL             : %s", LogText(szMail));
    op("[FAX CONFIG] USE INFO SMS     : %d", nUseInfoSms);
    op("[FAX CONFIG] SMS              : %s", LogText(szSms));
    op("[FAX CONFIG] USE INFO MOBILE  : %d", nUseInfoMobile);
    op("[FAX CONFIG] MOBILE           : %s", LogText(szMobile));
    op(kSeparatorLine);

    auto config = op.Entry<fn_x_config_t>();
    if (!config) return 0;
    // Set before the call so that op.Result gets a defined value even if the entry leaves it
    // unwritten.
    int retCode = 0;
    // The caller's own pointers go in, not the LogText forms, so a null text reaches the entry as
    // null although it is logged as empty.
    const int ret = config(nUseInfoMail, szMail, nUseInfoSms, szSms, nUseInfoMobile, szMobile, &retCode);
    if (!op.Result(retCode, ret == 0)) return 0;
    op("[FAX CONFIG] OK");
    return 1;
}

}  // namespace ravofax::query
