// Module attach/detach on Linux: a constructor/destructor pair.
#include "platform/platform.h"

// A shared object has no load-failure path: a failed start-up leaves the
// module without a client, and every export then refuses as uninitialised.
__attribute__((constructor)) static void ModuleAttach() { RavoFaxModuleStartup(); }
__attribute__((destructor)) static void ModuleDetach() { RavoFaxModuleShutdown(false); }
