// A host thread loads, uses and unloads the module a thousand times while
// library threads go on delivering events into it. Each delivery takes a
// reference on the module for the length of the call, as the fax client
// library does, so a module the host lets go of stays until the last
// delivery inside it has returned, and its shut-down then runs on that
// delivery's thread. No delivery may reach a client that is gone, and no
// shut-down may find a delivery inside.
#include <atomic>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "faxlib/tests/standin.h"
#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The loader serialises every load, unload and reference of a module with a
// lock of its own, which the thread sanitizer does not see; this one stands
// in for it. The deliveries themselves run outside it.
std::mutex g_loader;

// A reference on the module, taken only while it is loaded and only if it
// holds `fn` (it may have been unloaded, and loaded again elsewhere, since
// `fn` was handed out). Nothing of the module is read before the reference
// is held.
void* PinModuleOf(void* fn) {
    std::lock_guard<std::mutex> lock(g_loader);
#if defined(_WIN32)
    HMODULE h = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(fn), &h)) return nullptr;
    char name[MAX_PATH] = {0};
    GetModuleFileNameA(h, name, sizeof name);
    if (_stricmp(name, rt::ModulePath().c_str()) != 0) {
        FreeLibrary(h);
        return nullptr;
    }
    return h;
#else
    void* h = dlopen(rt::ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return nullptr;
    void* anchor = dlsym(h, "VelomaFaxInit");
    Dl_info module, target;
    if (!anchor || !dladdr(anchor, &module) || !dladdr(fn, &target) || module.dli_fbase != target.dli_fbase) {
        dlclose(h);
        return nullptr;
    }
    return h;
#endif
}

void Unpin(void* h) {
    std::lock_guard<std::mutex> lock(g_loader);
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(h));
#else
    dlclose(h);
#endif
}

// Whether the module is still loaded: a delivery holds it.
bool StillLoaded() {
    void* h;
    {
        std::lock_guard<std::mutex> lock(g_loader);
#if defined(_WIN32)
        HMODULE m = nullptr;
        h = GetModuleHandleExA(0, rt::ModulePath().c_str(), &m) ? m : nullptr;
#else
        h = dlopen(rt::ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
#endif
    }
    if (h) Unpin(h);
    return h != nullptr;
}

#if defined(_WIN32)
DWORD NextTlsIndex() {
    DWORD i = TlsAlloc();
    TlsFree(i);
    return i;
}
#endif

TEST(Unload, AThousandUnloadsWhileEventsAreDelivered) {
    constexpr int kCycles = 1000, kThreads = 2;
    rt::LibDir dir;
    rt::EventSink sink;
    std::atomic<FaxSendDetailCallbackFn> send{nullptr};
    std::atomic<FaxRecvDetailCallbackFn> recv{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<long> delivered{0};

    // However the test ends, the library's threads stop before what they use goes.
    struct Library {
        std::atomic<bool>& stop;
        std::vector<std::thread> threads;
        ~Library() {
            stop = true;
            for (auto& th : threads) th.join();
        }
    } lib{stop, {}};
    std::vector<std::thread>& library = lib.threads;
    for (int t = 0; t < kThreads; ++t)
        library.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                FaxSendDetailCallbackFn s = send.load();
                FaxRecvDetailCallbackFn r = recv.load();
                void* fn = (i + t) % 2 ? reinterpret_cast<void*>(s) : reinterpret_cast<void*>(r);
                void* pin = fn ? PinModuleOf(fn) : nullptr;
                if (!pin) {
                    // No busy wait: on two cores under wine it starves the
                    // loads and unloads it is meant to meet.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                if ((i + t) % 2)
                    s("1", i, t, "01012345678", 0, "20261222100000", "20261222100100", 60, 1, 50, "F", "R");
                else
                    r("5", i, t, "0212345678", 0, "20261222100000", "20261222100100", 1, 1, 0, 0, "IN", 3);
                delivered++;
                Unpin(pin);
                // Bursts with gaps, so that some unloads find a delivery inside
                // and some none; paced, since under wine every delivery is a
                // posted message through the server, which two cores share
                // with the loads and unloads.
                std::this_thread::sleep_for(std::chrono::milliseconds(i % 4 ? 1 : 3));
            }
        });

#if defined(_WIN32)
    // A process has 1088 TLS indexes: a load that kept one would abort the
    // process after about a thousand.
    const DWORD tlsBefore = NextTlsIndex();
#endif
    int deferred = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        {
            std::optional<rt::Module> loaded;
            {
                std::lock_guard<std::mutex> lock(g_loader);
                loaded.emplace();
            }
            struct Unload {
                std::optional<rt::Module>& m;
                ~Unload() {
                    std::lock_guard<std::mutex> lock(g_loader);
                    m.reset();
                }
            } unload{loaded};
            rt::Module& m = *loaded;
            ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
            // A module a delivery kept loaded still has its session.
            if (!m->VelomaFaxLogin(0, 0, "u", "s")) {
                ASSERT_EQ(m->VelomaFaxLastErrorCode(), RAVOFAX_ERR_ALREADY_LOGGED_IN);
                m->VelomaFaxLogout();
                ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
            }
            m->VelomaFaxSendEvent(sink.wnd(), 0x8001);
            m->VelomaFaxRecvEvent(sink.wnd(), 0x8002);
            send = dir.control().send_cb;
            recv = dir.control().recv_cb;
            if (cycle % 50 == 0) m->VelomaFaxDebug(1);
            if (cycle % 100 == 0) {
                // On a busy machine the cycles could all pass before the
                // library's threads ever run: let a delivery in now and then.
                // (Not a check: a machine too busy even for that just goes on.)
                const long before = delivered.load();
                st::Eventually([&] { return delivered.load() != before; });
            }
            for (const rt::PostedMessage& msg : sink.Drain()) {
                uintptr_t pos = static_cast<uintptr_t>(msg.lparam);
                if (msg.msg == 0x8001) {
                    rt::Guarded<tag_FAX_SEND_DETAIL_INFO> rec;
                    if (m->VelomaFaxSendDetailInfo(pos, &rec.value)) {
                        EXPECT_EQ(rec.value.nPages, 1);
                    }
                    EXPECT_TRUE(rec.GuardsIntact());
                    m->VelomaFaxRmvSendDetail(pos);
                } else {
                    rt::Guarded<tag_FAX_RECV_DETAIL_INFO> rec;
                    if (m->VelomaFaxRecvDetailInfo(pos, &rec.value)) {
                        EXPECT_EQ(rec.value.nMsgId, 3);
                    }
                    EXPECT_TRUE(rec.GuardsIntact());
                    m->VelomaFaxRmvRecvDetail(pos);
                }
            }
        }
        if (StillLoaded()) ++deferred;
    }
    stop = true;
    for (auto& th : library) th.join();
    library.clear();
    sink.Drain();
    EXPECT_FALSE(StillLoaded());
#if defined(_WIN32)
    EXPECT_EQ(NextTlsIndex(), tlsBefore) << "the unloads kept TLS indexes";
#endif
    EXPECT_GT(delivered.load(), 0);
    std::printf("%ld deliveries; %d of %d unloads held up by a delivery\n", delivered.load(), deferred,
                kCycles);
}

// The same with the stand-in's own worker delivering: each cycle logs in
// (binding the stand-in anew, to a state directory of its own so the state
// stays small), sends to three numbers, one of them the account's own so a
// fax is received as well, and unloads while the results are coming.
TEST(Unload, AThousandUnloadsWhileTheStandInDelivers) {
#if defined(__SANITIZE_THREAD__)
    // The last reference may drop on the stand-in's thread, and the unload it
    // starts is ordered by the loader's lock, which ThreadSanitizer cannot see.
    GTEST_SKIP() << "proved under AddressSanitizer and wine";
#endif
    constexpr int kCycles = 1000;
    st::StandIn& standIn = st::StandIn::Get("unload_standin");
    rt::TempDir state;
    const std::string doc = state / "doc.txt";
    rt::WriteFile(doc, "one page");
    rt::EventSink sink;
    // However the test ends, the stand-in's session ends before the window goes.
    struct EndSession {
        st::StandIn& standIn;
        ~EndSession() {
            int rc = 0;
            standIn->unbind("alice", &rc);
        }
    } endSession{standIn};
    int announced = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const std::string dir = state / std::to_string(cycle);
        standIn.WriteConf(st::Conf(dir));
        // A delivery that holds the module keeps the old instance, session
        // and all, until it returns: the next cycle starts on a fresh one.
        for (int wait = 0; wait < 5000 && StillLoaded(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(StillLoaded()) << "a delivery never released the module";
        rt::Module m;
        ASSERT_EQ(m->VelomaFaxInit(standIn.dir().c_str()), 1);
        m->VelomaFaxSendEvent(sink.wnd(), 0x8001);
        m->VelomaFaxRecvEvent(sink.wnd(), 0x8002);
        ASSERT_EQ(m->VelomaFaxLogin(0, 0, "alice", "s1"), 1) << m->VelomaFaxLastErrorCode();
        m->VelomaAddFaxNumber("a", "0212345678");
        m->VelomaAddFaxNumber("b", "0000000001");
        m->VelomaAddFaxNumber("own", "0311112222");
        int msg, job, type, pages;
        ASSERT_EQ(m->VelomaFaxSend(1, 1, 0, "s", doc.c_str(), &msg, &job, &type, &pages), 1)
            << m->VelomaFaxLastErrorCode();
        if (cycle % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100 * (cycle % 16)));
        for (const rt::PostedMessage& posted : sink.Drain()) {
            ++announced;
            rt::Guarded<tag_FAX_SEND_DETAIL_INFO> rec;
            if (posted.msg == 0x8001 &&
                m->VelomaFaxSendDetailInfo(static_cast<uintptr_t>(posted.lparam), &rec.value)) {
                EXPECT_EQ(rec.value.nJobId, job);
            }
            EXPECT_TRUE(rec.GuardsIntact());
        }
        if (cycle > 1) std::filesystem::remove_all(state / std::to_string(cycle - 2));
    }
    EXPECT_GT(announced, 0);
    std::printf("%d events announced to the host before their module was unloaded\n", announced);
}

}  // namespace
