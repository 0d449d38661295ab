// Module start-up and shut-down, run by the platform's attach and detach.
#include <new>

#include "client/client.h"
#include "events/callbacks.h"
#include "events/download_address.h"
#include "log/fax_log.h"
#include "platform/platform.h"
#include "session/session.h"

using namespace ravofax;

namespace {
bool g_socketsStarted = false;
}

bool RavoFaxModuleStartup() {
    if (!g_pFaxLog) g_pFaxLog = new (std::nothrow) CFaxLog;
    if (!g_pFaxLog) return false;
    if (!platform::SocketsStartup()) {
        platform::ShowStartupFailure();
        return false;
    }
    g_socketsStarted = true;
    if (g_pFaxClient) return true;
    LoadDownloadHost();
    OpenCallbacks();
    g_pFaxClient = session::NewClient();
    return g_pFaxClient != nullptr;
}

void RavoFaxModuleShutdown(bool process_exiting) {
    if (CVelomaFaxClient* client = g_pFaxClient) {
        // The library may still be calling back: no callback touches the
        // client once it is being destroyed.
        CloseCallbacks(process_exiting);
        try {
            session::ExitVelomaFax(*client);
        } catch (...) {
        }
        g_pFaxClient = nullptr;
        // Nothing is logged once the client's destruction has begun.
        if (g_pFaxLog) g_pFaxLog->Shutdown();
        session::DeleteClient(client);
    }
    if (g_socketsStarted) {
        platform::SocketsCleanup();
        g_socketsStarted = false;
    }
    delete g_pFaxLog;
    g_pFaxLog = nullptr;
}
