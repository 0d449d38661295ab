// Library threads deliver events while the host reads, removes and logs out.
#include <atomic>
#include <thread>

#include "tests/support/event_sink.h"
#include "tests/support/harness.h"

namespace {

// Every field of a record follows from its job id, so a torn copy shows.
bool Whole(const tag_FAX_SEND_DETAIL_INFO& r) {
    // Job 8, for instance, must carry sub job 1, 82 pages (8 ^ 0x5A), destination 0200000008 and
    // fee -8, so fields mixed from two deliveries do not fit together.
    char dest[32];
    snprintf(dest, sizeof dest, "02%08d", r.nJobId);
    return r.nSubJobId == r.nJobId % 7 && r.nPages == (r.nJobId ^ 0x5A) && strcmp(r.szDestAddr, dest) == 0 &&
           r.nFee == -r.nJobId;
}

TEST(EventStress, ReadsRemovalsAndLogoutsAgainstConcurrentDeliveries) {
    rt::LibDir dir;
    rt::Module m;
    rt::EventSink sink;
    ASSERT_EQ(m->VelomaFaxInit(dir.path().c_str()), 1);
    ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
    m->VelomaFaxDebug(1);
    m->VelomaFaxSendEvent(sink.wnd(), 0x8001);
    FaxSendDetailCallbackFn send = dir.control().send_cb;

    constexpr int kThreads = 6, kEach = 400;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> library;
    for (int t = 0; t < kThreads; ++t)
        library.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Threads take separate ranges, thread 0 jobs 1 to 400 and thread 5 jobs 2001 to
                // 2400, so no two events share an id.
                int job = t * kEach + i + 1;
                char dest[32];
                snprintf(dest, sizeof dest, "02%08d", job);
                send("1", job, job % 7, dest, 0, "20261222", "20261222", 1, job ^ 0x5A, -job, "F", "R");
            }
            running--;
        });

    int read = 0, logouts = 0;
    std::vector<uintptr_t> removed;
    while (running > 0) {
        for (const rt::PostedMessage& msg : sink.Drain()) {
            uintptr_t pos = static_cast<uintptr_t>(msg.lparam);
            // A new guarded record for each message, because a read that finds nothing must leave
            // it untouched.
            rt::Guarded<tag_FAX_SEND_DETAIL_INFO> r;
            if (m->VelomaFaxSendDetailInfo(pos, &r.value)) {
                EXPECT_TRUE(Whole(r.value)) << r.value.nJobId;
                EXPECT_TRUE(r.GuardsIntact());
                ++read;
            } else {
                EXPECT_TRUE(r.Untouched());
            }
            m->VelomaFaxRmvSendDetail(pos);
            removed.push_back(pos);
        }
        // The count is tested after a whole drain, so a logout comes only when the total then
        // stands at a multiple of 97. The first condition keeps 0 from counting as one.
        if (read > 0 && read % 97 == 0 && logouts < 5) {
            m->VelomaFaxLogout();  // voids every stored record at once
            ++logouts;
            ASSERT_EQ(m->VelomaFaxLogin(0, 0, "u", "s"), 1);
        }
    }
    for (auto& th : library) th.join();
    // Events can arrive between the loop's last drain and the last decrement of running. After the
    // joins no thread delivers, so this drain gets the remainder.
    for (const rt::PostedMessage& msg : sink.Drain()) removed.push_back(static_cast<uintptr_t>(msg.lparam));
    tag_FAX_SEND_DETAIL_INFO r;
    for (uintptr_t pos : removed) {
        m->VelomaFaxRmvSendDetail(pos);
        EXPECT_EQ(m->VelomaFaxSendDetailInfo(pos, &r), 0) << "nothing is read after its removal";
    }
    // Six threads times 400 events make 2400 positions, whether or not the record behind each was
    // ever read.
    EXPECT_EQ(removed.size(), static_cast<size_t>(kThreads * kEach)) << "one message per event";
    // Every line of the log is whole.
    EXPECT_FALSE(rt::ParseLog(rt::ReadFile(rt::JoinPath(dir / "FAX_LOG", "SelmFax.log"))).empty());
}

}  // namespace
