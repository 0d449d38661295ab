#include "events/callbacks.h"

#include <atomic>
#include <thread>

#include "client/client.h"
#include "events/events.h"

namespace ravofax {

namespace {
std::atomic<int> g_inFlight{0};
std::atomic<bool> g_closing{false};

// Marks a callback as inside the module; it may touch the client only if the
// module was not closing when it entered.
class CallbackScope {
public:
    CallbackScope() {
        g_inFlight.fetch_add(1);
        m_client = g_closing.load() ? nullptr : g_pFaxClient;
    }
    ~CallbackScope() { g_inFlight.fetch_sub(1); }
    CVelomaFaxClient* client() const { return m_client; }

private:
    CVelomaFaxClient* m_client;
};
}  // namespace

void CloseCallbacks(bool process_exiting) {
    g_closing.store(true);
    if (process_exiting) return;
    while (g_inFlight.load() != 0) std::this_thread::yield();
}

void OpenCallbacks() { g_closing.store(false); }

extern "C" int LUMIO_CALL FaxSendDetailCallback(const char* szJobType, int nJobId, int nSubJobId,
                                                const char* szDestAddr, int nRetCode, const char* szStartTime,
                                                const char* szEndTime, int nDuration, int nPages, int nFee,
                                                const char* szDownFile, const char* szRecvId) {
    try {
        CallbackScope scope;
        if (CVelomaFaxClient* c = scope.client())
            events::OnSendDetail(*c, szJobType, nJobId, nSubJobId, szDestAddr, nRetCode, szStartTime, szEndTime,
                                 nDuration, nPages, nFee, szDownFile, szRecvId);
    } catch (...) {
        // The event is dropped; the library is never told of a failure.
    }
    return 1;
}

extern "C" int LUMIO_CALL FaxRecvDetailCallback(const char* szMbnNo, int nJobId, int nSubJobId,
                                                const char* szSndAddr, int nRetCode, const char* szStartTime,
                                                const char* szEndTime, int nDuration, int nPages, int nFee,
                                                int /*nReserved*/, const char* szDownFile, int nMsgId) {
    try {
        CallbackScope scope;
        if (CVelomaFaxClient* c = scope.client())
            events::OnRecvDetail(*c, szMbnNo, nJobId, nSubJobId, szSndAddr, nRetCode, szStartTime, szEndTime,
                                 nDuration, nPages, nFee, szDownFile, nMsgId);
    } catch (...) {
    }
    return 1;
}

}  // namespace ravofax
