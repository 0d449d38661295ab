// Module attach/detach on Windows: DllMain.
#include <windows.h>

#include "platform/platform.h"

namespace {
HINSTANCE g_module = nullptr;
}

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
            return RavoFaxModuleStartup() ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            // A non-null reserved means the process is ending: its other threads are gone.
            RavoFaxModuleShutdown(reserved != nullptr);
            return TRUE;
        default:
            return TRUE;
    }
}
