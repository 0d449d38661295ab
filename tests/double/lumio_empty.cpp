// A library file with none of the entry points, for the "function not found" paths.
#if defined(_WIN32)
#define TD_EXPORT extern "C" __declspec(dllexport)
#else
#define TD_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TD_EXPORT int td_nothing_here(void) { return 0; }
