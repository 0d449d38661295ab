// A broadcast as a host runs it, through the real module and the stand-in
// fax client library, both loaded by path, with no delivery delay: n
// destinations added, one send, and every send result's record read and
// removed as its message arrives. The floor is n calls of an empty callback.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

namespace {

constexpr unsigned kSendMsg = 0x8001;

// The host's event window (a message-only window of this thread on
// Windows): the module posts from the stand-in's thread, the host takes the
// positions on its own.
class Window {
public:
    RavoFaxWnd wnd() const { return m_sink.wnd(); }
    // Hands over what has arrived, waiting while nothing has.
    void Take(std::vector<RAVOFAX_POS>& out) {
        for (;;) {
            for (const rt::PostedMessage& m : m_sink.Drain())
                if (m.msg == kSendMsg) out.push_back(static_cast<RAVOFAX_POS>(m.lparam));
            if (!out.empty()) return;
            m_sink.Wait();
        }
    }

private:
    rt::EventSink m_sink;
};

class Broadcast {
public:
    Broadcast() {
        rt::CopyOver(rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin"), "lumioCLIB.dll"), m_lib / "lumioCLIB.dll");
        rt::WriteFile(m_lib / "one-page.pdf",
                      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                      "2 0 obj << /Type /Pages /Count 1 >> endobj\n"
                      "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n%%EOF\n");
        m_ok = Conf() && m->VelomaFaxInit(m_lib.path().c_str()) == 1;
        m->VelomaFaxSendEvent(m_wnd.wnd(), kSendMsg);
    }
    ~Broadcast() { m->VelomaFaxLogout(); }

    // A session on a state directory of its own, so no job of an earlier
    // round is kept, saved or walked by the stand-in.
    bool NewSession() {
        m->VelomaFaxLogout();
        ++m_round;
        return m_ok && Conf() && m->VelomaFaxLogin(0, 0, "bench", "s1") == 1;
    }

    // Everything the host does for one broadcast to n recipients.
    bool Run(int n) {
        char name[32], number[32];
        m->VelomaClearFaxNumber();
        for (int i = 0; i < n; ++i) {
            snprintf(name, sizeof name, "Recipient %05d", i);
            snprintf(number, sizeof number, "0311%06d", i);
            if (m->VelomaAddFaxNumber(name, number) != 1) return false;
        }
        int msgId = 0, jobId = 0, jobType = 0, pages = 0;
        if (m->VelomaFaxSend(1, 1, 0, "bench", (m_lib / "one-page.pdf").c_str(), &msgId, &jobId, &jobType,
                             &pages) != 1)
            return false;
        tag_FAX_SEND_DETAIL_INFO info;
        std::vector<RAVOFAX_POS> got;
        for (int read = 0; read < n;) {
            m_wnd.Take(got);
            for (RAVOFAX_POS pos : got) {
                if (m->VelomaFaxSendDetailInfo(pos, &info) != 1 || info.nJobId != jobId) return false;
                m->VelomaFaxRmvSendDetail(pos);
                ++read;
            }
            got.clear();
        }
        return true;
    }

private:
    bool Conf() {
        const std::string state = m_states / ("round" + std::to_string(m_round));
        rt::WriteFile(m_lib / "lumio.conf", "[service]\nstate_dir = " + state +
                                                "\ndelivery_delay_ms = 0\npage_fee = 1\n"
                                                "starting_balance = 2000000000\nretry_count = 0\n"
                                                "inbox_poll_ms = 60000\n\n[bench]\nuser_id = bench\nsession_id = s1\n");
        return true;
    }

    rt::TempDir m_lib, m_states;
    rt::Module m;
    Window m_wnd;
    int m_round = 0;
    bool m_ok = false;
};

void BM_Broadcast(benchmark::State& state) {
    static Broadcast broadcast;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = broadcast.NewSession();
        state.ResumeTiming();
        if (!ready || !broadcast.Run(n)) {
            state.SkipWithError("the broadcast did not complete");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The module's send-result callback as the stand-in calls it, into nothing.
using SendCallback = void (*)(const char*, int, int, const char*, int, const char*, const char*, int, int, int,
                              const char*, const char*);
void Empty(const char*, int, int, const char*, int, const char*, const char*, int, int, int, const char*,
           const char*) {}
SendCallback volatile g_callback = Empty;

void BM_CallbackFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (int i = 0; i < n; ++i)
            g_callback("1", 7, i + 1, "0311000000", 0, "20260301120000", "20260301120020", 20, 1, 1, "job_7.pdf", "R7");
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Broadcast)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackFloor)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
    return ravofax_bench::RunWithRatios(
        argc, argv,
        {{"broadcast through the stand-in, 1000 destinations", "BM_Broadcast/1000/real_time", "BM_CallbackFloor/1000",
          0},
         {"broadcast through the stand-in, 10000 destinations", "BM_Broadcast/10000/real_time",
          "BM_CallbackFloor/10000", 0},
         // Ten times the destinations against ten times the cost of 1000.
         {"broadcast cost per destination, 10000 against 1000", "BM_Broadcast/10000/real_time",
          "BM_Broadcast/1000/real_time", 1.5, 10}});
}
