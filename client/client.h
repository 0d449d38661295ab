// CVelomaFaxClient: the one object that holds all state of the module. The
// operations are functions of their folders (session/, submit/, query/,
// events/) that work on it through the accessors below.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "RavoFax.h"
#include "platform/platform.h"

namespace ravofax {

// What the client holds without knowing it: each is defined where its
// operations are, and made with its deleter by session::NewClient.
class DestAddrList;                        // submit/dest_list.h
template <class Record> class EventStore;  // events/event_store.h
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

using SendDetailStore = EventStore<tag_FAX_SEND_DETAIL_INFO>;
using RecvDetailStore = EventStore<tag_FAX_RECV_DETAIL_INFO>;

class CVelomaFaxClient {
public:
    struct Stores {
        Owned<DestAddrList> destAddrs;
        Owned<SendDetailStore> sendDetails;
        Owned<RecvDetailStore> recvDetails;
    };
    explicit CVelomaFaxClient(Stores stores) noexcept;
    CVelomaFaxClient(const CVelomaFaxClient&) = delete;
    CVelomaFaxClient& operator=(const CVelomaFaxClient&) = delete;

    // The fax client library: loaded by init, freed by exit.
    platform::LibHandle FaxLib() const { return m_hFaxLib; }
    bool IsInit() const { return m_hFaxLib != nullptr; }
    void SetFaxLib(platform::LibHandle lib) { m_hFaxLib = lib; }
    // Its directory as the last init named it (or the current one of that moment).
    const std::string& FaxLibDir() const { return m_strFaxLibDir; }
    void SetFaxLibDir(std::string dir) { m_strFaxLibDir = std::move(dir); }

    // The session at the service. A login attempt that reaches the library
    // records its values, a failed one included; only a successful one opens
    // the session. Ending it puts back the values of construction.
    bool IsLoggedIn() const { return m_bLogin != 0; }
    const std::string& UserId() const { return m_strUserId; }
    const std::string& SessionId() const { return m_strSessionId; }
    void RecordLogin(int nBindValue1, int nBindValue2, const char* szUserId, const char* szSessionId);
    void OpenSession() { m_bLogin = 1; }
    void EndSession();

    // The last error: a code and its message from the fixed table.
    void SetLastErrorCode(int code) noexcept;
    int LastErrorCode() const { return m_nLastErrorCode; }
    const char* LastErrorMsg() const { return m_strLastErrorMsg; }

    // The host's windows for the two kinds of event; read on the library's threads.
    struct EventTarget {
        RavoFaxWnd wnd;
        unsigned int msg;
    };
    void SetSendEventTarget(RavoFaxWnd hWnd, unsigned int uMsg);
    void SetRecvEventTarget(RavoFaxWnd hWnd, unsigned int uMsg);
    EventTarget SendEventTarget() const { return {m_hSendEventWnd.load(), m_uSendEventMsg.load()}; }
    EventTarget RecvEventTarget() const { return {m_hRecvEventWnd.load(), m_uRecvEventMsg.load()}; }

    // The held stores.
    DestAddrList& DestAddrs() const { return *m_lstDestAddr; }
    SendDetailStore& SendDetails() const { return *m_lstSendDetail; }
    RecvDetailStore& RecvDetails() const { return *m_lstRecvDetail; }

    // The value last given to the log switch.
    int Debug() const { return m_nDebug; }
    void SetDebug(int nDebug) { m_nDebug = nDebug; }

private:
    std::string m_strUserId;
    std::string m_strSessionId;
    int m_nBindValue1 = -1;
    int m_nBindValue2 = -1;
    int m_bLogin = 0;
    platform::LibHandle m_hFaxLib = nullptr;
    int m_nLastErrorCode = 0;
    // Points into the fixed message table: setting an error never allocates.
    const char* m_strLastErrorMsg = "";
    Owned<DestAddrList> m_lstDestAddr;
    std::atomic<RavoFaxWnd> m_hSendEventWnd{nullptr};
    std::atomic<RavoFaxWnd> m_hRecvEventWnd{nullptr};
    std::atomic<unsigned int> m_uSendEventMsg{0};
    std::atomic<unsigned int> m_uRecvEventMsg{0};
    Owned<SendDetailStore> m_lstSendDetail;
    Owned<RecvDetailStore> m_lstRecvDetail;
    std::string m_strFaxLibDir;
    int m_nDebug = 0;
};

// Alive from module start-up to shut-down.
extern CVelomaFaxClient* g_pFaxClient;

}  // namespace ravofax
