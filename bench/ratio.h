// Benchmarks measure each path against its floor in the same run and print
// the ratio, so the figure means the same on any machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace ravofax_bench {

struct Row {
    std::string path;   // what is measured
    std::string ours;   // benchmark name of our code
    std::string floor;  // benchmark name of the floor
    double goal;        // the ratio to stay within (0: report only)
    double floorScale = 1;  // the floor counts this many times (a per-unit compare of two sizes)
    std::string counter = {};  // compare this counter of the two benchmarks instead of their times
};

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            // A benchmark that gave up has no time worth comparing.
            if (r.error_occurred)
                failed.push_back(r.benchmark_name() + ": " + r.error_message);
            else if (r.iterations > 0) {
                times[r.benchmark_name()] =
                    r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
                for (const auto& [name, c] : r.counters) counters[r.benchmark_name() + "/" + name] = c.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> counters;  // benchmark name/counter name
    std::vector<std::string> failed;
};

// Runs the registered benchmarks and prints one line per row:
// path, ours, floor, ratio, goal, pass (times in ns, or a row's counter). The goals are reported, not enforced
// here; the program fails (1) only when a benchmark did, and its rows are left
// out. With RAVOFAX_BENCH_JSON set, the rows come as one JSON object per line instead.
inline int RunWithRatios(int argc, char** argv, const std::vector<Row>& rows) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const bool json = std::getenv("RAVOFAX_BENCH_JSON") != nullptr;
    if (!json) std::printf("\n%-52s %12s %12s %8s %6s %5s\n", "path", "ours", "floor", "ratio", "goal", "pass");
    for (const Row& row : rows) {
        const std::map<std::string, double>& values = row.counter.empty() ? collector.times : collector.counters;
        const std::string suffix = row.counter.empty() ? "" : "/" + row.counter;
        auto o = values.find(row.ours + suffix);
        auto f = values.find(row.floor + suffix);
        if (o == values.end() || f == values.end() || f->second <= 0) continue;
        double ratio = o->second / (f->second * row.floorScale);
        const char* pass = row.goal <= 0 ? "-" : (ratio <= row.goal ? "yes" : "NO");
        if (json) {
            std::printf("{\"path\":\"%s\",\"ours_ns\":%.1f,\"floor_ns\":%.1f,\"ratio\":%.3f,\"goal\":%.1f,"
                        "\"pass\":\"%s\"}\n",
                        row.path.c_str(), o->second, f->second * row.floorScale, ratio, row.goal, pass);
            continue;
        }
        std::printf("%-52s %12.1f %12.1f %8.2f %6.1f %5s\n", row.path.c_str(), o->second, f->second * row.floorScale,
                    ratio, row.goal, pass);
    }
    for (const std::string& f : collector.failed) std::fprintf(stderr, "benchmark failed: %s\n", f.c_str());
    benchmark::Shutdown();
    return collector.failed.empty() ? 0 : 1;
}

}  // namespace ravofax_bench
