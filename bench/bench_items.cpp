// Item-text parsing of a full 32-item list answer against memchr over the
// same 4,096 bytes: the one read of the answer that no parser can avoid.
// Parsing is timed as the splitter finding every field of the 32 items, each
// read as its 128 bytes; turning the fields into records (numbers converted,
// texts copied), the whole client step and the zeroing of the record array
// are shown beside it against the same floor.
#include <cstring>
#include <string>

#include "bench/ratio.h"
#include <memory>

#include "client/client.h"
#include "interface/lumio_api.h"
#include "query/query.h"
#include "session/session.h"
#include "query/item_split.h"
#include "query/item_text.h"

namespace {

// An answer as the service fills it: every item nearly as long as its slot.
tag_FAX_LIST_RESULT Answer(bool mailbox) {
    tag_FAX_LIST_RESULT a;
    memset(&a, 0, sizeof a);
    a.nCount = LUMIO_LIST_ITEMS;
    for (int i = 0; i < LUMIO_LIST_ITEMS; ++i) {
        std::string t = mailbox ? std::to_string(90000 + i) + "^02-1234-5678^031-111-2222^2026-03-01 12:00^3^Y^" +
                                      std::to_string(i + 1) + "^32"
                                : std::to_string(700000 + i) + "^1^Quarterly report for the regional office^0^" +
                                      "20260301120000^Kim Minsu^0212345678^0299998888^" + std::to_string(i + 1) +
                                      "^32";
        memcpy(a.szItem[i], t.data(), std::min<size_t>(t.size(), LUMIO_ITEM_SIZE - 1));
    }
    return a;
}

const tag_FAX_LIST_RESULT kJobs = Answer(false);
const tag_FAX_LIST_RESULT kMailbox = Answer(true);

void BM_MemchrFloor(benchmark::State& state) {
    for (auto _ : state) {
        const void* p = memchr(kJobs.szItem, '\x01', sizeof kJobs.szItem);
        benchmark::DoNotOptimize(p);
    }
}

template <size_t (*Split)(const char*, size_t, const char*, ravofax::TextField*, size_t)>
void SplitAll(benchmark::State& state, const tag_FAX_LIST_RESULT& a, const char* seps, size_t maxFields) {
    ravofax::TextField fields[LUMIO_LIST_ITEMS][10];
    size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < LUMIO_LIST_ITEMS; ++i) total += Split(a.szItem[i], LUMIO_ITEM_SIZE, seps, fields[i], maxFields);
        benchmark::DoNotOptimize(fields);
        benchmark::DoNotOptimize(total);
    }
    if (total != state.iterations() * LUMIO_LIST_ITEMS * maxFields) state.SkipWithError("fields lost");
}

void BM_SplitJobItems(benchmark::State& state) { SplitAll<ravofax::SplitItemText>(state, kJobs, "^", 10); }
void BM_SplitMbnItems(benchmark::State& state) { SplitAll<ravofax::SplitItemText>(state, kMailbox, "^-", 8); }
void BM_SplitJobItemsByteLoop(benchmark::State& state) {
    SplitAll<ravofax::item_split::Portable>(state, kJobs, "^", 10);
}

// The records are zeroed once: every field of the text is written at every
// pass, so what is timed is the conversion alone.
template <class Rec, void (*Fill)(Rec&, const char*, size_t)>
void ConvertAll(benchmark::State& state, const tag_FAX_LIST_RESULT& a) {
    Rec out[LUMIO_LIST_ITEMS];
    memset(out, 0, sizeof out);
    for (auto _ : state) {
        for (int i = 0; i < LUMIO_LIST_ITEMS; ++i) Fill(out[i], a.szItem[i], LUMIO_ITEM_SIZE);
        benchmark::DoNotOptimize(out);
    }
}

void BM_ParseJobItems(benchmark::State& state) {
    ConvertAll<tag_FAX_JOBID_INFO, ravofax::FillJobIdInfo>(state, kJobs);
}

void BM_ParseMbnItems(benchmark::State& state) { ConvertAll<tag_FAX_MBN_INFO, ravofax::FillMbnInfo>(state, kMailbox); }

// What the list operation clears before it fills: the 32 records of the host's array.
void BM_ZeroJobArray(benchmark::State& state) {
    tag_FAX_JOBID_INFO out[LUMIO_LIST_ITEMS];
    for (auto _ : state) {
        memset(out, 0, sizeof out);
        benchmark::DoNotOptimize(out);
    }
}

// What the job list does per item once the answer is in, log switched off:
// the bounded copy of the item and the client's own step.
void BM_ClientJobItems(benchmark::State& state) {
    std::unique_ptr<ravofax::CVelomaFaxClient, void (*)(ravofax::CVelomaFaxClient*)> client{
        ravofax::session::NewClient(), ravofax::session::DeleteClient};
    tag_FAX_JOBID_INFO out[LUMIO_LIST_ITEMS];
    for (auto _ : state) {
        memset(out, 0, sizeof out);
        for (int i = 0; i < LUMIO_LIST_ITEMS; ++i) {
            char item[LUMIO_ITEM_SIZE + 1];
            memcpy(item, kJobs.szItem[i], LUMIO_ITEM_SIZE);
            item[LUMIO_ITEM_SIZE] = '\0';
            ravofax::query::GetJobIDInfo(*client, &out[i], item);
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_MemchrFloor);
BENCHMARK(BM_SplitJobItems);
BENCHMARK(BM_SplitMbnItems);
BENCHMARK(BM_SplitJobItemsByteLoop);
BENCHMARK(BM_ParseJobItems);
BENCHMARK(BM_ParseMbnItems);
BENCHMARK(BM_ZeroJobArray);
BENCHMARK(BM_ClientJobItems);

}  // namespace

int main(int argc, char** argv) {
    return ravofax_bench::RunWithRatios(
        argc, argv,
        {{"job list: 32 items split into fields", "BM_SplitJobItems", "BM_MemchrFloor", 45.0},
         {"mailbox: 32 items split into fields", "BM_SplitMbnItems", "BM_MemchrFloor", 45.0},
         {"job list: byte-loop split (reference)", "BM_SplitJobItemsByteLoop", "BM_MemchrFloor", 0},
         {"job list: 32 items split, converted to records", "BM_ParseJobItems", "BM_MemchrFloor", 0},
         {"mailbox: 32 items split, converted to records", "BM_ParseMbnItems", "BM_MemchrFloor", 0},
         {"job list: 32 records zeroed (reference)", "BM_ZeroJobArray", "BM_MemchrFloor", 0},
         {"job list: 32 items through the client, log off", "BM_ClientJobItems", "BM_MemchrFloor", 0}});
}
