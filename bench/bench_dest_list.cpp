// The destination list: building a list of n recipients against a bare
// std::unordered_set<std::string> insert of the same pairs, the linear-scan
// duplicate test as the reference, and the destination text against a copy
// of its own bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/ratio.h"
#include "submit/dest_list.h"

namespace {

using ravofax::DestAddrList;

// The benchmarks here time list building and text making over the same prepared pairs, so
// differences come from the containers and not from formatting. PairsOf builds the pairs once,
// ListOf fills a shared list from them for the text benchmarks, and main compares the timings as
// ratios. Numbers are unique, so no pair is a duplicate and each add must grow the list. With n =
// 10000 names repeat every 5001 entries: entries 0 and 5001 share a name but not a number.
struct Pairs {
    std::vector<std::string> names, numbers, keys;
    explicit Pairs(int n) {
        char buf[64];
        for (int i = 0; i < n; ++i) {
            // Names repeat and share a long prefix: the hash must tell pairs apart by their tails.
            std::snprintf(buf, sizeof buf, "Recipient Name %06d", i % (n / 2 + 1));
            names.push_back(buf);
            std::snprintf(buf, sizeof buf, "02-%08d", i);
            numbers.push_back(buf);
            // The NUL cannot occur inside either text, so two different pairs can never join into
            // the same key. A key has 21 + 1 + 11 = 33 characters.
            keys.push_back(names.back() + '\0' + numbers.back());
        }
    }
};

// Both sets are built on the first call, whichever size is asked for, and callers do this before
// their timed loop. Any size other than 10000 gets the large set, so a new Arg value needs a set
// of its own here.
const Pairs& PairsOf(int64_t n) {
    static const Pairs small(10000), large(100000);
    return n == 10000 ? small : large;
}

void BM_DestListAdd(benchmark::State& state) {
    const Pairs& p = PairsOf(state.range(0));
    for (auto _ : state) {
        DestAddrList list;
        for (size_t i = 0; i < p.names.size(); ++i) list.Add(p.names[i].c_str(), p.numbers[i].c_str());
        // Add's result is ignored, so this check is what catches a distinct pair wrongly taken for
        // a duplicate, which would also make the timing look better than it is.
        if (list.size() != p.names.size()) state.SkipWithError("entries lost");
        benchmark::DoNotOptimize(list.entries().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The keys are joined beforehand, so this floor pays for hashing, copying and storing a string but
// not for building it.
void BM_StringSetInsert(benchmark::State& state) {
    const Pairs& p = PairsOf(state.range(0));
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const std::string& k : p.keys) set.insert(k);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The duplicate test as a walk of the whole list on every add.
void BM_LinearScanAdd(benchmark::State& state) {
    // With no duplicates each add walks the full list: 10000 adds make 10000 * 9999 / 2 =
    // 49,995,000 record comparisons. That is why it is registered for the small size only; 100000
    // would take about a hundred times as many.
    const Pairs& p = PairsOf(state.range(0));
    for (auto _ : state) {
        std::vector<tag_FAX_DEST_ADDR> list;
        for (size_t i = 0; i < p.names.size(); ++i) {
            const char* name = p.names[i].c_str();
            const char* number = p.numbers[i].c_str();
            bool found = false;
            for (const tag_FAX_DEST_ADDR& e : list)
                if (strcmp(e.szName, name) == 0 && strcmp(e.szFaxNumber, number) == 0) {
                    found = true;
                    break;
                }
            if (found) continue;
            tag_FAX_DEST_ADDR rec;
            // Clearing first gives the bytes after each terminator a defined value, since the
            // whole record is copied into the vector. The copies below fit: 22 bytes for a name
            // and 12 for a number, terminators included.
            memset(&rec, 0, sizeof rec);
            strcpy(rec.szName, name);
            strcpy(rec.szFaxNumber, number);
            list.push_back(rec);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The list is static and refilled on each call, so a pointer from an earlier call sees the new
// contents. Use one result at a time.
DestAddrList* ListOf(int64_t n) {
    static DestAddrList list;
    list.clear();
    const Pairs& p = PairsOf(n);
    for (size_t i = 0; i < p.names.size(); ++i) list.Add(p.names[i].c_str(), p.numbers[i].c_str());
    return &list;
}

void BM_MakeDestAddrString(benchmark::State& state) {
    const DestAddrList& list = *ListOf(state.range(0));
    for (auto _ : state) {
        // Bound by reference so that the benchmark adds no copy of its own; the list was filled
        // before the loop, so only the call is timed.
        const std::string& text = ravofax::MakeDestAddrString(list);
        benchmark::DoNotOptimize(text.data());
    }
}

// What any text of the list must at least cost: a copy of its bytes into
// space that is already there.
void BM_CopyText(benchmark::State& state) {
    const DestAddrList& list = *ListOf(state.range(0));
    const std::string text = ravofax::MakeDestAddrString(list);
    std::vector<char> out(text.size());
    for (auto _ : state) {
        memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        // Together with the line above, this makes the compiler treat the copied bytes as read, so
        // it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}

// The text joined from the records at every send, sized once first.
void BM_JoinRecords(benchmark::State& state) {
    const DestAddrList& list = *ListOf(state.range(0));
    const size_t size = list.text().size();
    for (auto _ : state) {
        std::string text;
        text.reserve(size);
        bool first = true;
        for (const tag_FAX_DEST_ADDR& e : list.entries()) {
            if (!first) text += '|';
            first = false;
            // strnlen stops at the field's size, so a field filled to its last byte without a
            // terminator is not read past its end. Each record gives 33 characters with its '^',
            // and 100000 of them with separators give 3,399,999.
            text.append(e.szName, strnlen(e.szName, sizeof e.szName));
            text += '^';
            text.append(e.szFaxNumber, strnlen(e.szFaxNumber, sizeof e.szFaxNumber));
        }
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(BM_DestListAdd)->Arg(10000)->Arg(100000);
BENCHMARK(BM_StringSetInsert)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LinearScanAdd)->Arg(10000);
BENCHMARK(BM_MakeDestAddrString)->Arg(100000);
BENCHMARK(BM_CopyText)->Arg(100000);
BENCHMARK(BM_JoinRecords)->Arg(100000);

}  // namespace

// The names must match the registered benchmarks including the argument, as in
// BM_DestListAdd/100000, so changing an Arg means changing its rows here too.
int main(int argc, char** argv) {
    return ravofax_bench::RunWithRatios(
        argc, argv,
        {{"destination adds, 100000 entries", "BM_DestListAdd/100000", "BM_StringSetInsert/100000", 2.0},
         {"destination adds, 10000 entries", "BM_DestListAdd/10000", "BM_StringSetInsert/10000", 2.0},
         {"linear-scan adds, 10000 entries (reference)", "BM_LinearScanAdd/10000", "BM_DestListAdd/10000", 0},
         {"100000 indexed adds against 10000 linear-scan", "BM_DestListAdd/100000", "BM_LinearScanAdd/10000", 0},
         {"destination text, 100000 entries", "BM_MakeDestAddrString/100000", "BM_CopyText/100000", 3.0},
         {"text joined from the records per send (reference)", "BM_JoinRecords/100000", "BM_CopyText/100000", 0}});
}
