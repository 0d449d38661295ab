// Login and logout: the session at the service.
#include "client/operation.h"
#include "events/callbacks.h"
#include "events/events.h"
#include "session/session.h"

namespace ravofax::session {

int Login(CVelomaFaxClient& c, int nBindValue1, int nBindValue2, const char* szUserId, const char* szSessionId) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxLogin",
        .argMissing = "[LOGIN FAIL] USER ID, SESSION ID IS NULL",
        .entry = "fn_x_bind",
        .notFound = "[LOGIN FAIL] fn_x_bind FUNCTION NOT FOUND",
    };
    Operation op(c, kTexts, szUserId && szSessionId);
    if (!op) return 0;
    if (c.IsLoggedIn()) return op.Refuse(RAVOFAX_ERR_ALREADY_LOGGED_IN, "[LOGIN FAIL] ALREADY LOGIN");
    // With no library loaded the look-up finds nothing: that is the only test.
    auto bind = op.Entry<fn_x_bind_t>();
    if (!bind) return 0;

    c.RecordLogin(nBindValue1, nBindValue2, szUserId, szSessionId);

    // The library resolves its own files against the current directory during
    // the bind; the host's directory comes back right after it.
    platform::SavedDirectory saved;
    platform::ChangeDirectory(c.FaxLibDir());
    op("[LOGIN] DIRECTORY : %s", c.FaxLibDir().c_str());

    int bindResult = 0;
    tag_FAX_BIND_RESULT answer = bind(nBindValue1, szUserId, nBindValue2, szSessionId, &FaxSendDetailCallback,
                                      &FaxRecvDetailCallback, &bindResult);
    (void)answer;
    saved.Restore();

    c.SetLastErrorCode(bindResult);
    if (bindResult != 1) {
        op("[LOGIN FAIL] RET CODE : %d", bindResult);
        return 0;
    }
    op("[LOGIN OK]");
    c.OpenSession();
    return 1;
}

void Logout(CVelomaFaxClient& c) {
    static constexpr OperationTexts kTexts{
        .name = "CVelomaFaxClient::VelomaFaxLogout",
        .entry = "fn_x_unbind",
        .notFound = "[LOGOUT FAIL] fn_x_unbind FUNCTION NOT FOUND",
        .result = "[LOGOUT] RET CODE : %d",
    };
    Operation op(c, kTexts);
    // Without a library there is no session to end, and nothing is refused.
    if (!c.FaxLib()) {
        op("[LOGOUT] VELOMA FAX NOT INITIALIZE");
        return;
    }
    if (c.IsLoggedIn()) {
        if (auto unbind = op.Entry<fn_x_unbind_t>()) {
            int result = 0;
            unbind(c.UserId().c_str(), &result);
            op.Result(result, true);
        }
        c.EndSession();
    }
    events::RemoveAllSendDetailList(c);
    events::RemoveAllRecvDetailList(c);
}

}  // namespace ravofax::session
