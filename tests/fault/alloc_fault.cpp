// Allocation-failure injection for a test build of the module: every
// operator new and C allocation the module makes is counted, and the n-th
// after arming fails (operator new throws std::bad_alloc, the C allocator
// returns null).
#include <atomic>
#include <cstdlib>
#include <new>

extern "C" void* __real_malloc(size_t);
extern "C" void* __real_calloc(size_t, size_t);
extern "C" void* __real_realloc(void*, size_t);

namespace {
std::atomic<long> g_count{0};
std::atomic<long> g_failAt{0};

// True when this allocation is the one to fail.
bool Fails() {
    long n = g_count.fetch_add(1) + 1;
    long at = g_failAt.load();
    return at != 0 && n == at;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void ravofax_fault_arm(long nth) {
    g_count = 0;
    g_failAt = nth;
}
extern "C" __attribute__((visibility("default"))) long ravofax_fault_count(void) { return g_count.load(); }

extern "C" void* __wrap_malloc(size_t n) { return Fails() ? nullptr : __real_malloc(n); }
extern "C" void* __wrap_calloc(size_t n, size_t size) { return Fails() ? nullptr : __real_calloc(n, size); }
extern "C" void* __wrap_realloc(void* p, size_t n) { return Fails() ? nullptr : __real_realloc(p, n); }

void* operator new(size_t n) {
    if (Fails()) throw std::bad_alloc();
    if (void* p = __real_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    if (Fails()) return nullptr;
    return __real_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// This build carries its own copy of the C++ runtime, whose exception pool
// would otherwise stay allocated after every unload.
namespace __gnu_cxx {
void __freeres();
}
__attribute__((destructor)) static void FreeRuntimePool() { __gnu_cxx::__freeres(); }
