// Login and logout: the session at the service.
#include "client/client.h"
#include "events/callbacks.h"
#include "log/fax_log.h"

namespace ravofax {

namespace {
constexpr const char* kLoginLog = "CVelomaFaxClient::VelomaFaxLogin";
constexpr const char* kLogoutLog = "CVelomaFaxClient::VelomaFaxLogout";
}  // namespace

int CVelomaFaxClient::VelomaFaxLogin(int nBindValue1, int nBindValue2, const char* szUserId,
                                     const char* szSessionId) {
    BeginOp(kLoginLog, __LINE__);
    if (!RequireArgs(szUserId && szSessionId, kLoginLog, __LINE__, "[LOGIN FAIL] USER ID, SESSION ID IS NULL"))
        return 0;
    if (m_bLogin) {
        WriteLog(kLoginLog, __LINE__, "[LOGIN FAIL] ALREADY LOGIN");
        SetLastErrorCode(kErrAlreadyLoggedIn);
        return 0;
    }
    // With no library loaded the look-up finds nothing: that is the only test.
    auto bind = LookUp<fn_x_bind_t>("fn_x_bind", kLoginLog, __LINE__, "[LOGIN FAIL] fn_x_bind FUNCTION NOT FOUND");
    if (!bind) return 0;

    m_strUserId = szUserId;
    m_strSessionId = szSessionId;
    m_nBindValue1 = nBindValue1;
    m_nBindValue2 = nBindValue2;

    // The library resolves its own files against the current directory during
    // the bind; the host's directory comes back right after it.
    platform::SavedDirectory saved;
    platform::ChangeDirectory(m_strFaxLibDir);
    WriteLog(kLoginLog, __LINE__, "[LOGIN] DIRECTORY : %s", m_strFaxLibDir.c_str());

    int bindResult = 0;
    tag_FAX_BIND_RESULT answer = bind(nBindValue1, szUserId, nBindValue2, szSessionId, &FaxSendDetailCallback,
                                      &FaxRecvDetailCallback, &bindResult);
    (void)answer;
    saved.Restore();

    SetLastErrorCode(bindResult);
    if (bindResult != 1) {
        WriteLog(kLoginLog, __LINE__, "[LOGIN FAIL] RET CODE : %d", bindResult);
        return 0;
    }
    WriteLog(kLoginLog, __LINE__, "[LOGIN OK]");
    m_bLogin = 1;
    return 1;
}

void CVelomaFaxClient::VelomaFaxLogout() {
    BeginOp(kLogoutLog, __LINE__);
    if (!m_hFaxLib) {
        WriteLog(kLogoutLog, __LINE__, "[LOGOUT] VELOMA FAX NOT INITIALIZE");
        return;
    }
    if (m_bLogin) {
        auto unbind = LookUp<fn_x_unbind_t>("fn_x_unbind", kLogoutLog, __LINE__,
                                            "[LOGOUT FAIL] fn_x_unbind FUNCTION NOT FOUND");
        if (unbind) {
            int result = 0;
            unbind(m_strUserId.c_str(), &result);
            WriteLog(kLogoutLog, __LINE__, "[LOGOUT] RET CODE : %d", result);
            SetLastErrorCode(result);
        }
        m_bLogin = 0;
        m_strUserId.clear();
        m_strSessionId.clear();
        m_nBindValue1 = -1;
        m_nBindValue2 = -1;
    }
    RemoveAllSendDetailList();
    RemoveAllRecvDetailList();
}

}  // namespace ravofax
