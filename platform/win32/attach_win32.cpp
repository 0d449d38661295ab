// Module attach/detach on Windows: DllMain.
#include <pthread.h>
#include <windows.h>

#include "platform/platform.h"

namespace {
HINSTANCE g_module = nullptr;

// The thread library linked into the module takes a TLS index while the C
// run-time starts the module and never gives it back: every load and unload
// would cost the process one of its 1088 indexes, and the load after the
// last one aborts. The index is the one whose value for this thread is the
// library's own entry for the thread; it is given back at unload.
extern "C" void* __pth_gpointer_locked(pthread_t thread);

constexpr DWORD kTlsIndexes = 1088;
DWORD g_runtimeTls = TLS_OUT_OF_INDEXES;

void FindRuntimeTls() {
    void* self = __pth_gpointer_locked(pthread_self());
    if (!self) return;
    for (DWORD i = 0; i < kTlsIndexes; ++i)
        if (TlsGetValue(i) == self) {
            g_runtimeTls = i;
            return;
        }
}

void GiveBackRuntimeTls() {
    if (g_runtimeTls != TLS_OUT_OF_INDEXES) TlsFree(g_runtimeTls);
    g_runtimeTls = TLS_OUT_OF_INDEXES;
}
}  // namespace

namespace platform {
void ShowStartupFailure() {
    // The module carries no string 101, so the box shows an empty text.
    char text[256] = {0};
    LoadStringA(g_module, 101, text, sizeof text);
    MessageBoxA(nullptr, text, "", MB_OK);
}
}  // namespace platform

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            g_module = instance;
            DisableThreadLibraryCalls(instance);
            FindRuntimeTls();
            // A failed start-up is followed by the detach, which gives the index back.
            return RavoFaxModuleStartup() ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            // A non-null reserved means the process is ending: its other threads are gone.
            RavoFaxModuleShutdown(reserved != nullptr);
            if (!reserved) GiveBackRuntimeTls();
            return TRUE;
        default:
            return TRUE;
    }
}
