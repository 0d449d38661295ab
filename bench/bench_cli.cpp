// What the ravofax command itself costs in a broadcast: `send --to-file
// --wait` to n destinations through the stand-in (no delivery delay), run as
// a process of its own, against the same broadcast made by a bare host of
// the module in a process of its own (this program, started with
// --reference). Both peaks are the processes' maximum resident memory, so
// the command's own memory is what its peak grows by over a one-destination
// send beyond what the bare host's grows by: the module and the stand-in
// are measured apart. Linux only (the peaks come from wait4).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

extern char** environ;

namespace {

constexpr unsigned kSendMsg = 0x8001;
constexpr int kSizes[] = {1, 1000, 10000, 100000};
// Small broadcasts are run a few times and their median taken (the large
// one fewer times): a millisecond of noise is much of a thousand
// destinations' share.
int Repeats(int n) { return n <= 1000 ? 25 : n <= 10000 ? 9 : 3; }
constexpr double kBudgetBytes = 1024;  // the command's own memory per destination

std::string Name(int i) {
    char buf[32];
    snprintf(buf, sizeof buf, "Recipient %06d", i);
    return buf;
}
std::string Number(int i) {
    char buf[32];
    snprintf(buf, sizeof buf, "0311%06d", i);
    return buf;
}

// The bare host: everything a host must do for the same broadcast.
int Reference(int n, const std::string& lib, const std::string& doc) {
    rt::Module m;
    rt::EventSink sink;
    if (m->VelomaFaxInit(lib.c_str()) != 1 || m->VelomaFaxLogin(0, 0, "bench", "s1") != 1) return 3;
    m->VelomaFaxSendEvent(sink.wnd(), kSendMsg);
    for (int i = 0; i < n; ++i)
        if (m->VelomaAddFaxNumber(Name(i).c_str(), Number(i).c_str()) != 1) return 4;
    int msgId = 0, jobId = 0, jobType = 0, pages = 0;
    if (m->VelomaFaxSend(0, 1, 0, "bench", doc.c_str(), &msgId, &jobId, &jobType, &pages) != 1) return 5;
    tag_FAX_SEND_DETAIL_INFO info;
    for (int read = 0; read < n;) {
        std::vector<rt::PostedMessage> got = sink.Drain();
        if (got.empty()) sink.Wait();
        for (const rt::PostedMessage& p : got) {
            if (p.msg != kSendMsg) continue;
            if (m->VelomaFaxSendDetailInfo(static_cast<RAVOFAX_POS>(p.lparam), &info) == 1) ++read;
            m->VelomaFaxRmvSendDetail(static_cast<RAVOFAX_POS>(p.lparam));
        }
    }
    m->VelomaFaxLogout();
    return 0;
}

struct Run {
    double seconds = 0;  // processor time, user and system: the stand-in's thread works beside the command
    double wall = 0;
    double peakBytes = 0;
    bool ok = false;
};

Run Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return r;
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    struct rusage use {};
    wait4(pid, &status, 0, &use);
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.seconds = use.ru_utime.tv_sec + use.ru_utime.tv_usec * 1e-6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec * 1e-6;
    r.peakBytes = static_cast<double>(use.ru_maxrss) * 1024;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Every measurement, made once: the command and the bare host at each size,
// each on a state directory of its own.
struct Measured {
    std::map<int, Run> cli, ref;  // the median run of each
    std::map<int, double> own;    // the median of the command's processor time less the bare host's
    bool ok = true;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const Measured& Measure() {
    static const Measured m = [] {
        Measured out;
        rt::TempDir dir;
        const std::string lib = dir / "lib";
        std::filesystem::create_directories(lib);
        rt::CopyOver(rt::JoinPath(rt::JoinPath(rt::ExeDir(), "standin"), "lumioCLIB.dll"), rt::JoinPath(lib, "lumioCLIB.dll"));
        const std::string doc = dir / "one-page.pdf";
        rt::WriteFile(doc, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                           "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n%%EOF\n");
        int round = 0;
        auto conf = [&] {
            rt::WriteFile(rt::JoinPath(lib, "lumio.conf"),
                          "[service]\nstate_dir = " + (dir / ("state" + std::to_string(++round))) +
                              "\ndelivery_delay_ms = 0\npage_fee = 1\nstarting_balance = 2000000000\nretry_count = 0\n"
                              "inbox_poll_ms = 60000\n\n[bench]\nuser_id = bench\nsession_id = s1\n");
        };
        for (int n : kSizes) {
            std::string csv;
            for (int i = 0; i < n; ++i) csv += Name(i) + "," + Number(i) + "\n";
            const std::string list = dir / ("list" + std::to_string(n) + ".csv");
            rt::WriteFile(list, csv);
            std::vector<Run> clis, refs;
            std::vector<double> own;
            for (int rep = 0; rep < Repeats(n); ++rep) {
                conf();
                clis.push_back(Spawn({rt::JoinPath(rt::ExeDir(), "ravofax"), "send", "--quiet", "--lib", lib,
                                      "--user", "bench", "--session", "s1", "--file", doc, "--to-file", list, "--wait"}));
                conf();
                refs.push_back(
                    Spawn({rt::JoinPath(rt::ExeDir(), "bench_cli"), "--reference", std::to_string(n), lib, doc}));
                out.ok = out.ok && clis.back().ok && refs.back().ok;
                own.push_back(clis.back().seconds - refs.back().seconds);
            }
            auto median = [](std::vector<Run> runs) {
                std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
                return runs[runs.size() / 2];
            };
            out.cli[n] = median(clis);
            out.ref[n] = median(refs);
            out.own[n] = Median(own);
        }
        return out;
    }();
    return m;
}

// Each figure is reported as one run's "time", in the unit of its row:
// bytes for the memory rows, seconds per destination for the time rows.
void Report(benchmark::State& state, double value) {
    const Measured& m = Measure();
    for (auto _ : state) {
        if (!m.ok) {
            state.SkipWithError("a broadcast did not complete");
            break;
        }
        state.SetIterationTime(value);
    }
}

double OwnBytesPerDestination(int n) {
    const Measured& m = Measure();
    const double cli = m.cli.at(n).peakBytes - m.cli.at(1).peakBytes;
    const double ref = m.ref.at(n).peakBytes - m.ref.at(1).peakBytes;
    return (cli - ref) / (n - 1);
}

// The command's own processor time per destination: what its run takes
// beyond a one-destination send, less the same for the bare host.
double OwnSecondsPerDestination(int n) {
    const Measured& m = Measure();
    return (m.own.at(n) - m.own.at(1)) / (n - 1);
}
double WholeSecondsPerDestination(int n) {
    const Measured& m = Measure();
    return (m.cli.at(n).seconds - m.cli.at(1).seconds) / (n - 1);
}

void BM_OwnMemory(benchmark::State& s) { Report(s, OwnBytesPerDestination(100000) * 1e-9); }
void BM_WholeMemory(benchmark::State& s) {
    const Measured& m = Measure();
    Report(s, (m.cli.at(100000).peakBytes - m.cli.at(1).peakBytes) / 99999 * 1e-9);
}
void BM_Budget(benchmark::State& s) { Report(s, kBudgetBytes * 1e-9); }
void BM_Own(benchmark::State& s) { Report(s, OwnSecondsPerDestination(static_cast<int>(s.range(0)))); }
void BM_Whole(benchmark::State& s) { Report(s, WholeSecondsPerDestination(static_cast<int>(s.range(0)))); }

BENCHMARK(BM_OwnMemory)->UseManualTime()->Iterations(1);
BENCHMARK(BM_WholeMemory)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Budget)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Own)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Whole)->Arg(1000)->Arg(100000)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--reference") return Reference(std::stoi(argv[2]), argv[3], argv[4]);
    return ravofax_bench::RunWithRatios(
        argc, argv,
        {{"ravofax broadcast: own memory/destination, 100000 (B)", "BM_OwnMemory/iterations:1/manual_time",
          "BM_Budget/iterations:1/manual_time", 1.0},
         {"ravofax broadcast: whole peak/destination (B, reference)", "BM_WholeMemory/iterations:1/manual_time",
          "BM_Budget/iterations:1/manual_time", 0},
         {"ravofax broadcast: own CPU/destination, 100000 vs 1000", "BM_Own/100000/iterations:1/manual_time",
          "BM_Own/1000/iterations:1/manual_time", 1.5},
         {"ravofax broadcast: own CPU/destination, 10000 vs 1000", "BM_Own/10000/iterations:1/manual_time",
          "BM_Own/1000/iterations:1/manual_time", 0},
         {"ravofax broadcast: whole CPU/destination, 100000 vs 1000", "BM_Whole/100000/iterations:1/manual_time",
          "BM_Whole/1000/iterations:1/manual_time", 0}});
}
