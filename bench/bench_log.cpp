// The log writer against its floors: the bare file sequence every line needs,
// one snprintf of the same line, and an empty call for the switched-off path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/ratio.h"
#include "log/fax_log.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "CVelomaFaxClient::AddDestAddr";
constexpr const char* kMsg = "[FAX ADD ADDR] FAX NUMBER  : %s";
const char* kArg = "0212345678";
// One logger serves both the switched-on and the switched-off run, so the two time the same call.
constexpr ravofax::Logger kLog(kName);

// The process id in the name keeps two runs at once apart. Declare it before the CFaxLog that
// writes there: locals are destroyed in reverse order, so the log goes first and the directory
// after it.
struct LogDir {
    LogDir() {
        dir = fs::temp_directory_path() / ("ravofax-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    ~LogDir() { fs::remove_all(dir); }
    fs::path dir;
};

void BM_WriteLogOn(benchmark::State& state) {
    LogDir d;
    ravofax::CFaxLog log;
    ravofax::g_pFaxLog = &log;
    log.OpenLog(d.dir.string(), 1);
    for (auto _ : state) kLog(kMsg, kArg);
    // The global must not outlive the local log it points to, or later benchmarks would log
    // through a dangling pointer.
    ravofax::g_pFaxLog = nullptr;
    // A writer that cannot reach its file would look fast.
    if (fs::is_empty(d.dir)) state.SkipWithError("no line reached the log file");
}

void BM_FileSequenceFloor(benchmark::State& state) {
    LogDir d;
    std::string path = (d.dir / "SelmFax.log").string();
    char line[128];
    // n is the length snprintf wanted, here 96 bytes, and fwrite trusts it. A longer text must
    // still fit the 128 bytes, or the write would read past the array.
    int n = snprintf(line, sizeof line, "20261222 103000[%30s():%3d]: [FAX ADD ADDR] FAX NUMBER  : %s\r\n", kName, 42,
                     kArg);
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "ab");
        if (!f) {
            state.SkipWithError("cannot open the log file");
            break;
        }
        fwrite(line, 1, static_cast<size_t>(n), f);
        fclose(f);
        struct stat st;
        stat(path.c_str(), &st);
        benchmark::DoNotOptimize(st.st_size);
        // Keeps the file near 1 MiB: at 96 bytes a line it is removed after 10,923 lines, off the
        // clock, and the next fopen creates it anew.
        if (st.st_size > 1048576) {
            state.PauseTiming();
            remove(path.c_str());
            state.ResumeTiming();
        }
    }
}

// The log is installed but OpenLog is not called, so each line takes the switched-off path.
void BM_WriteLogOff(benchmark::State& state) {
    ravofax::CFaxLog log;
    ravofax::g_pFaxLog = &log;
    for (auto _ : state) kLog(kMsg, kArg);
    ravofax::g_pFaxLog = nullptr;
}

void Empty(const char*, int, const char*, ...) {}
// Being volatile, the pointer is read again at each call, so the compiler can neither inline Empty
// nor drop the call.
void (*volatile g_empty)(const char*, int, const char*, ...) = Empty;

void BM_EmptyCallFloor(benchmark::State& state) {
    for (auto _ : state) g_empty(kName, __LINE__, kMsg, kArg);
}

// Variadic only to obtain the va_list that FormatLogLine takes. No size is passed along, so buf
// must hold kLogLineBuffer characters. The clock is read on each call and counts in the time.
void Format(char* buf, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ravofax::FormatLogLine(buf, platform::Now(), kName, 42, fmt, ap);
    va_end(ap);
}

void BM_FormatLine(benchmark::State& state) {
    static char buf[ravofax::kLogLineBuffer];
    for (auto _ : state) {
        Format(buf, kMsg, kArg);
        benchmark::DoNotOptimize(buf);
    }
}

void BM_SnprintfFloor(benchmark::State& state) {
    static char buf[ravofax::kLogLineBuffer];
    for (auto _ : state) {
        snprintf(buf, sizeof buf, "%04d%02d%02d %02d%02d%02d[%30s():%3d]: [FAX ADD ADDR] FAX NUMBER  : %s\n", 2026, 12,
                 22, 10, 30, 0, kName, 42, kArg);
        benchmark::DoNotOptimize(buf);
    }
}

BENCHMARK(BM_WriteLogOn);
BENCHMARK(BM_FileSequenceFloor);
BENCHMARK(BM_WriteLogOff);
BENCHMARK(BM_EmptyCallFloor);
BENCHMARK(BM_FormatLine);
BENCHMARK(BM_SnprintfFloor);

}  // namespace

int main(int argc, char** argv) {
    // The last number of a row is the highest ratio that passes: at 1.3, a floor of 1000 ns allows
    // 1300 ns.
    return ravofax_bench::RunWithRatios(argc, argv,
                                        {{"WriteLog, logging on, per line", "BM_WriteLogOn", "BM_FileSequenceFloor", 1.3},
                                         {"WriteLog, logging off", "BM_WriteLogOff", "BM_EmptyCallFloor", 2.0},
                                         {"log line formatting", "BM_FormatLine", "BM_SnprintfFloor", 1.5}});
}
