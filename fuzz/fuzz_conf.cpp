// The stand-in's lumio.conf reader over any text: it answers, never crashes,
// and what it accepts holds together: every account has a user id of its
// own, every number is in range, and a refusal names what it refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "faxlib/conf.h"

namespace {
void Check(bool ok) {
    if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumio::Config c;
    c.accounts.push_back({"before", "kept on failure", "", false});
    std::string error;
    const bool ok = lumio::ParseConf(reinterpret_cast<const char*>(data), size, c, error);
    if (!ok) {
        Check(!error.empty());
        Check(c.accounts.size() == 1 && c.accounts[0].section == "before");
        return 0;
    }
    std::set<std::string> users;
    for (const lumio::Account& a : c.accounts) {
        Check(!a.userId.empty());
        Check(users.insert(a.userId).second);
        Check(c.FindAccount(a.userId) == &a);
    }
    Check(!c.stateDir.empty());
    Check(!c.ownNumber.empty() && c.ownNumber.size() <= 19);
    for (int v : {c.deliveryDelayMs, c.pageFee, c.startingBalance, c.retryCount, c.retryDelayMs, c.secondsPerPage,
                  c.inboxPollMs})
        Check(v >= 0);
    return 0;
}
