// The migration of an earlier release's state files over any input: the
// three texts (jobs.json, mailbox.json, settings.json) separated by NUL
// bytes. Whatever the reader accepts must go into a store whole, and come
// back out of it: every sub-job and mailbox item once, in order, with its
// account's balance.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "faxlib/legacy.h"
#include "faxlib/state.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    lumio::LegacyState legacy;
    size_t at = 0;
    for (lumio::LegacyFile which : lumio::kLegacyFiles) {
        size_t end = std::min(input.find('\0', at), input.size());
        std::string error;
        if (!lumio::ReadLegacy(which, input.substr(at, end - at), legacy, error)) Check(!error.empty());
        if (end >= input.size()) break;
        at = end + 1;
    }

    lumio::Store store;
    Check(store.OpenInMemory(legacy, 7));
    std::map<std::string, int64_t> subs, items;
    for (const lumio::Job& j : legacy.jobs) subs[j.account] += static_cast<int64_t>(j.subs.size());
    for (const lumio::MailItem& m : legacy.items) ++items[m.account];
    for (auto& [user, n] : subs) items.emplace(user, 0);
    for (const auto& [user, n] : items) subs.emplace(user, 0);

    for (const auto& [user, want] : subs) {
        int64_t account = store.FindAccount(user);
        Check(account != 0);
        lumio::AccountState st;
        Check(store.ReadAccount(account, st));
        auto known = legacy.accounts.find(user);
        Check(st.balance == (known == legacy.accounts.end() ? 7 : known->second.balance));

        int64_t seen = 0, lastJob = 0, lastSub = 0;
        for (int64_t first = 1;; first += 32) {
            int64_t page = 0;
            int64_t total = store.JobPage(account, "", "", first, 32,
                                          [&](const lumio::Job& j, const lumio::SubJob& s, int64_t current) {
                                              Check(current == first + page++);
                                              Check(j.jobId > lastJob || (j.jobId == lastJob && s.subId > lastSub));
                                              lastJob = j.jobId;
                                              lastSub = s.subId;
                                          });
            Check(total == want);
            seen += page;
            if (page < 32) break;
        }
        Check(seen == want);
        int64_t mail = store.MailPage(account, false, "", "", 1, 32, [](const lumio::MailItem&, int64_t) {});
        Check(mail == items[user]);
    }
    return 0;
}
