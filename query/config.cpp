// Notification settings: e-mail, SMS and mobile phone, passed to the service as given.
#include "client/client.h"
#include "log/fax_log.h"

namespace ravofax {

namespace {
constexpr const char* kConfigLog = "CVelomaFaxClient::VelomaFaxConfig";
}  // namespace

int CVelomaFaxClient::VelomaFaxConfig(int nUseInfoMail, const char* szMail, int nUseInfoSms, const char* szSms,
                                      int nUseInfoMobile, const char* szMobile) {
    BeginOp(kConfigLog, __LINE__);
    if (!RequireLib(kConfigLog, __LINE__, "[FAX CONFIG] VELOMA FAX NOT INITIALIZE")) return 0;
    if (!RequireLogin(kConfigLog, __LINE__, nullptr)) return 0;

    WriteLog(kConfigLog, __LINE__, "%s", kSeparatorLine);
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] READY");
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] USE INFO MAIL    : %d", nUseInfoMail);
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] MAIL             : %s", LogText(szMail));
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] USE INFO SMS     : %d", nUseInfoSms);
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] SMS              : %s", LogText(szSms));
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] USE INFO MOBILE  : %d", nUseInfoMobile);
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] MOBILE           : %s", LogText(szMobile));
    WriteLog(kConfigLog, __LINE__, "%s", kSeparatorLine);

    auto config = LookUp<fn_x_config_t>("fn_x_config", kConfigLog, __LINE__,
                                        "[FAX CONFIG] fn_x_config FUNCTION NOT FOUND");
    if (!config) return 0;
    int retCode = 0;
    const int ret = config(nUseInfoMail, szMail, nUseInfoSms, szSms, nUseInfoMobile, szMobile, &retCode);
    SetLastErrorCode(retCode);
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] RET CODE : %d", retCode);
    if (ret != 0) {
        WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] FAIL");
        return 0;
    }
    WriteLog(kConfigLog, __LINE__, "[FAX CONFIG] OK");
    return 1;
}

}  // namespace ravofax
