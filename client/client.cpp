/*
 * Holds the setters of the client's state that are not inline. RecordLogin stores the values of a
 * login attempt without opening the session, and EndSession resets them along with the login flag.
 * Stores, event targets, the last error and the library handle outlive a session.
 */
#include "client/client.h"

#include "client/error_table.h"

namespace ravofax {

CVelomaFaxClient* g_pFaxClient = nullptr;

CVelomaFaxClient::CVelomaFaxClient(Stores stores) noexcept
    : m_lstDestAddr(std::move(stores.destAddrs)),
      m_lstSendDetail(std::move(stores.sendDetails)),
      m_lstRecvDetail(std::move(stores.recvDetails)) {}

void CVelomaFaxClient::RecordLogin(int nBindValue1, int nBindValue2, const char* szUserId,
                                   const char* szSessionId) {
    // Both texts are copied into strings, so neither pointer may be null.
    m_strUserId = szUserId;
    m_strSessionId = szSessionId;
    m_nBindValue1 = nBindValue1;
    m_nBindValue2 = nBindValue2;
}

void CVelomaFaxClient::EndSession() {
    m_bLogin = 0;
    m_strUserId.clear();
    m_strSessionId.clear();
    m_nBindValue1 = -1;
    m_nBindValue2 = -1;
}

void CVelomaFaxClient::SetLastErrorCode(int code) noexcept {
    m_nLastErrorCode = code;
    m_strLastErrorMsg = ErrorMessage(code);
}

void CVelomaFaxClient::SetSendEventTarget(RavoFaxWnd hWnd, unsigned int uMsg) {
    m_hSendEventWnd.store(hWnd);
    m_uSendEventMsg.store(uMsg);
}

void CVelomaFaxClient::SetRecvEventTarget(RavoFaxWnd hWnd, unsigned int uMsg) {
    m_hRecvEventWnd.store(hWnd);
    m_uRecvEventMsg.store(uMsg);
}

}  // namespace ravofax
