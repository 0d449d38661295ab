// The event store: append, copy out and remove one record with n already
// stored, against a bare mutex + unordered_map doing the same.
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "RavoFax.h"
#include "bench/ratio.h"
#include "events/event_store.h"

namespace {

using Store = ravofax::EventStore<tag_FAX_SEND_DETAIL_INFO>;

// The timed loops add, read and remove one record while n others stay stored, so the count never
// drifts and the cost can be compared between 10 and 100000. The map version sets the floor, and
// the append test checks that concurrent writers lose nothing.
void BM_EventStore(benchmark::State& state) {
    Store store(0);
    for (int64_t i = 0; i < state.range(0); ++i) store.Append(std::make_unique<tag_FAX_SEND_DETAIL_INFO>());
    tag_FAX_SEND_DETAIL_INFO out;
    for (auto _ : state) {
        uint32_t pos = store.Append(std::make_unique<tag_FAX_SEND_DETAIL_INFO>());
        store.Copy(pos, &out);
        store.Remove(pos);
        benchmark::DoNotOptimize(out);
    }
}

void BM_MapFloor(benchmark::State& state) {
    std::mutex mutex;
    std::unordered_map<uint32_t, std::unique_ptr<tag_FAX_SEND_DETAIL_INFO>> map;
    uint32_t next = 1;
    for (int64_t i = 0; i < state.range(0); ++i) map.emplace(next++, std::make_unique<tag_FAX_SEND_DETAIL_INFO>());
    tag_FAX_SEND_DETAIL_INFO out;
    for (auto _ : state) {
        // Three separate locks, not one around everything, mirror the three separate store calls
        // being compared.
        uint32_t id;
        {
            std::lock_guard<std::mutex> lock(mutex);
            id = next++;
            map.emplace(id, std::make_unique<tag_FAX_SEND_DETAIL_INFO>());
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // find needs no check: the id was inserted just above and no other thread uses this
            // map.
            out = *map.find(id)->second;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            map.erase(id);
        }
        benchmark::DoNotOptimize(out);
    }
}

// Eight library threads append at once; every record must be there afterwards.
void BM_ConcurrentAppend(benchmark::State& state) {
    for (auto _ : state) {
        Store store(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 1000; ++i) store.Append(std::make_unique<tag_FAX_SEND_DETAIL_INFO>());
            });
        // Joining comes before the count and before the store is destroyed, as the threads hold a
        // reference to it. 8 threads * 1000 appends must give 8000.
        for (auto& th : threads) th.join();
        if (store.Size() != 8000) state.SkipWithError("records lost");
    }
}

BENCHMARK(BM_EventStore)->Arg(10)->Arg(100000);
BENCHMARK(BM_MapFloor)->Arg(10)->Arg(100000);
// The work runs on other threads, so this thread's processor time would miss it; wall time is used
// instead.
BENCHMARK(BM_ConcurrentAppend)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return ravofax_bench::RunWithRatios(
        argc, argv,
        {{"event append+read+remove, 10 stored", "BM_EventStore/10", "BM_MapFloor/10", 2.0},
         {"event append+read+remove, 100000 stored", "BM_EventStore/100000", "BM_MapFloor/100000", 2.0},
         {"same cost at 100000 as at 10 stored", "BM_EventStore/100000", "BM_EventStore/10", 2.0}});
}
