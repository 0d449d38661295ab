// The stand-in fax client library as its history grows: the same operation
// at 1,000 stored results and at 100,000 or 1,000,000, in one run. The
// library is loaded by path and called through its entry points; each size
// has a state directory of its own, filled beforehand through the store.
// Also the memory the library takes for a broadcast of 100,000 destinations.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bench/ratio.h"
#include "faxlib/state.h"
#include "faxlib/tests/standin.h"
#include "tests/support/harness.h"

#if defined(_WIN32)
#define PSAPI_VERSION 2  // the counters from kernel32, no psapi.dll
#include <windows.h>
#include <psapi.h>
#endif

namespace {

constexpr int kBroadcast = 100000;

// Results arrive on the library's thread; only counted, so the bench's own
// memory stays out of what the broadcast costs.
std::mutex g_mutex;
std::condition_variable g_cv;
int64_t g_results = 0;

int LUMIO_CALL OnSend(const char*, int, int, const char*, int, const char*, const char*, int, int, int, const char*,
                      const char*) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_results;
    g_cv.notify_all();
    return 1;
}
int LUMIO_CALL OnRecv(const char*, int, int, const char*, int, const char*, const char*, int, int, int, int,
                      const char*, int) {
    return 1;
}

bool WaitResults(int64_t n) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_cv.wait_for(lock, std::chrono::seconds(600), [&] { return g_results >= n; });
}

// The process's resident memory now and at its peak since the last reset, in bytes.
struct Memory {
    int64_t now = 0, peak = 0;
};
#if defined(_WIN32)
void ResetPeak() {}
Memory ReadMemory() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return {static_cast<int64_t>(c.WorkingSetSize), static_cast<int64_t>(c.PeakWorkingSetSize)};
}
#else
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
Memory ReadMemory() {
    Memory m;
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) m.now = std::stoll(line.substr(6)) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stoll(line.substr(6)) * 1024;
    }
    return m;
}
#endif

std::string Destinations(int n, int from) {
    std::string text;
    char entry[64];
    for (int i = 0; i < n; ++i) {
        snprintf(entry, sizeof entry, "%sRecipient %06d^03%08d", i ? "|" : "", i, from + i);
        text += entry;
    }
    return text;
}

class Bench {
public:
    static Bench& Get() {
        static Bench* b = new Bench;
        return *b;
    }
    const st::Api& api() { return m_s.api(); }
    const std::string& doc() const { return m_doc; }

    // A session on a state directory holding `results` delivered sub-jobs and
    // `faxes` unopened mailbox items, made once per size and user: a
    // benchmark that adds to its history has one of its own.
    bool Use(const char* user, int64_t results, int64_t faxes) {
        const std::string key = std::string(user) + "-" + std::to_string(results) + "-" + std::to_string(faxes);
        const std::string dir = m_states / key;
        if (!m_made.count(key) && !Fill(dir, results, faxes)) return false;
        m_made[key] = true;
        int rc = 0;
        m_s->unbind("bench", &rc);
        m_s.WriteConf("[service]\nstate_dir = " + dir +
                      "\ndelivery_delay_ms = 0\npage_fee = 1\nstarting_balance = 2000000000\nretry_count = 0\n"
                      "inbox_poll_ms = 60000\n\n[bench]\nuser_id = bench\nsession_id = s1\n");
        m_s->bind(0, "bench", 0, "s1", OnSend, OnRecv, &rc);
        return rc == 1;
    }
    // Submits to the destinations and waits for every result.
    bool Send(const std::string& destinations, int count) {
        int64_t before;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            before = g_results;
        }
        int rc = 0;
        tag_FAX_SUBMIT_RESULT r = m_s->submit(1, 1, 34, "bench", "s1", "bench", 1, "", "", "", "", 0, 0, "", count,
                                              destinations.c_str(), "", "", 1, m_doc.c_str(), 0, 0, 0, &rc);
        return r.nResultCode == 0 && WaitResults(before + count);
    }

private:
    Bench() : m_s(st::StandIn::Get("standin_for_bench")) {
        m_doc = m_states / "one-page.pdf";
        rt::WriteFile(m_doc, st::Pdf(1));
    }

    // Through the store, in one transaction: jobs of 1,000 destinations each,
    // delivered, and the faxes received.
    static bool Fill(const std::string& dir, int64_t results, int64_t faxes) {
        std::filesystem::create_directories(dir);
        lumio::Store store;
        if (store.Open(dir, {}) != lumio::Store::Opened::Ok) return false;
        int64_t account = store.Account("bench", 2000000000);
        lumio::Store::Transaction tx(store);
        if (!account || !tx.ok()) return false;
        const std::string name = "Recipient", number = "0311112222";
        for (int64_t done = 0; done < results;) {
            const int n = static_cast<int>(std::min<int64_t>(1000, results - done));
            lumio::Job job;
            job.subject = "history";
            job.pages = 1;
            job.pageFee = 1;
            job.scheduled = "20260101120000";
            std::string path;
            if (!store.InsertJob(
                    account, job, "pdf", static_cast<size_t>(n),
                    [&](size_t) {
                        return lumio::Store::NewSub{&name, &number};
                    },
                    lumio::kNever, path))
                return false;
            for (int i = 1; i <= n; ++i) {
                lumio::DueSubJob d;
                d.jobId = job.jobId;
                d.pages = 1;
                d.pageFee = 1;
                d.sub.subId = i;
                d.sub.result = lumio::kSent;
                d.sub.attempts = 1;
                d.sub.dueMs = lumio::kNever;
                d.sub.pagesSent = 1;
                d.sub.fee = 1;
                d.sub.duration = 20;
                d.sub.startTime = "20260101120000";
                d.sub.endTime = "20260101120020";
                if (!store.SaveAttempt(account, d, 0)) return false;
            }
            done += n;
        }
        for (int64_t i = 0; i < faxes; ++i) {
            lumio::Arrival a;
            a.sender = "0212345678";
            a.recipient = "0311112222";
            a.pages = 1;
            a.ext = "pdf";
            a.start = "20260101120000";
            a.received = "20260101120020";
            a.duration = 20;
            if (!store.File(account, a, tx)) return false;
        }
        return tx.Commit();
    }

    st::StandIn& m_s;
    rt::TempDir m_states;
    std::string m_doc;
    std::map<std::string, bool> m_made;
};

void BM_Send100(benchmark::State& state) {
    Bench& b = Bench::Get();
    if (!b.Use("send", state.range(0), 0)) return state.SkipWithError("the state directory could not be made");
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dests = Destinations(100, next);
        next += 100;
        state.ResumeTiming();
        if (!b.Send(dests, 100)) return state.SkipWithError("the send did not complete");
    }
}

void BM_JobListPage(benchmark::State& state) {
    Bench& b = Bench::Get();
    if (!b.Use("list", state.range(0), 0)) return state.SkipWithError("the state directory could not be made");
    // A page from the middle of the history as well as the first.
    const int middle = static_cast<int>(state.range(0) / 64);
    int rc = 0;
    for (auto _ : state) {
        tag_FAX_LIST_RESULT first = b.api().joblist("", "", 32, 1, &rc);
        tag_FAX_LIST_RESULT mid = b.api().joblist("", "", 32, middle, &rc);
        if (first.nCount != 32 || mid.nCount != 32) return state.SkipWithError("a page was not full");
        benchmark::DoNotOptimize(mid);
    }
}

// Every page, as `ravofax jobs --all` and `inbox --all` page through.
template <int kList>
void BM_EveryPage(benchmark::State& state) {
    Bench& b = Bench::Get();
    const int64_t n = state.range(0);
    if (!b.Use("list", kList == 0 ? n : 1000, kList == 0 ? 0 : n)) return state.SkipWithError("no state directory");
    int rc = 0;
    for (auto _ : state) {
        int64_t seen = 0;
        for (int page = 1;; ++page) {
            tag_FAX_LIST_RESULT r = kList == 0   ? b.api().joblist("", "", 32, page, &rc)
                                    : kList == 1 ? b.api().mbnlist(0, 0, 32, page, &rc)
                                                 : b.api().mbnnew("", "", 32, page, &rc);
            seen += r.nCount;
            if (r.nCount < 32) break;
        }
        if (seen != n) return state.SkipWithError("the list was not whole");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The peak of resident memory above what it was before, over the submission
// and every result of a broadcast, per destination.
void BM_BroadcastMemory(benchmark::State& state) {
    Bench& b = Bench::Get();
    if (!b.Use("memory", 1000, 0)) return state.SkipWithError("the state directory could not be made");
    const std::string dests = Destinations(kBroadcast, 5000000);
    double perDestination = 0;
    for (auto _ : state) {
        ResetPeak();
        const Memory before = ReadMemory();
        if (!b.Send(dests, kBroadcast)) return state.SkipWithError("the broadcast did not complete");
        const Memory after = ReadMemory();
        perDestination = static_cast<double>(std::max<int64_t>(after.peak - before.now, 0)) / kBroadcast;
    }
    state.counters["bytes_per_destination"] = perDestination;
}

void BM_KibiByte(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    state.counters["bytes_per_destination"] = 1024;
}

// The memory first, before the other benchmarks leave their peaks behind.
BENCHMARK(BM_BroadcastMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KibiByte)->Iterations(1);
BENCHMARK(BM_Send100)->Arg(1000)->Arg(100000)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobListPage)->Arg(1000)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EveryPage, 0)->Arg(1000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EveryPage, 1)->Arg(1000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EveryPage, 2)->Arg(1000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return ravofax_bench::RunWithRatios(
        argc, argv,
        {{"stand-in send to 100, 100000 stored against 1000", "BM_Send100/100000/real_time",
          "BM_Send100/1000/real_time", 1.5},
         {"stand-in send to 100, 1000000 stored against 1000", "BM_Send100/1000000/real_time",
          "BM_Send100/1000/real_time", 1.5},
         {"stand-in job list page, 1000000 stored against 1000", "BM_JobListPage/1000000/real_time",
          "BM_JobListPage/1000/real_time", 1.5},
         {"stand-in jobs --all per item, 100000 against 1000", "BM_EveryPage<0>/100000/real_time",
          "BM_EveryPage<0>/1000/real_time", 1.5, 100},
         {"stand-in mailbox --all per item, 100000 against 1000", "BM_EveryPage<1>/100000/real_time",
          "BM_EveryPage<1>/1000/real_time", 1.5, 100},
         {"stand-in new faxes --all per item, 100000 vs 1000", "BM_EveryPage<2>/100000/real_time",
          "BM_EveryPage<2>/1000/real_time", 1.5, 100},
         {"stand-in broadcast to 100000: bytes per destination", "BM_BroadcastMemory/iterations:1/real_time",
          "BM_KibiByte/iterations:1", 1.0, 1, "bytes_per_destination"}});
}
