// The entry guard of every export and callback: the module's exception
// firewall. Nothing thrown inside ever reaches the host or the library.
#pragma once

#include <new>

#include "RavoFax.h"
#include "client/client.h"

namespace ravofax {

// Runs op on the client; an allocation failure becomes error 3605 and the
// fallback result, anything else thrown just the fallback result.
template <class R, class Op>
R Guarded(R fallback, Op&& op) noexcept {
    CVelomaFaxClient* client = g_pFaxClient;
    if (!client) return fallback;
    try {
        return op(*client);
    } catch (const std::bad_alloc&) {
        client->SetLastErrorCode(RAVOFAX_ERR_OUT_OF_MEMORY);
    } catch (...) {
    }
    return fallback;
}

template <class Op>
void GuardedVoid(Op&& op) noexcept {
    CVelomaFaxClient* client = g_pFaxClient;
    if (!client) return;
    try {
        op(*client);
    } catch (const std::bad_alloc&) {
        client->SetLastErrorCode(RAVOFAX_ERR_OUT_OF_MEMORY);
    } catch (...) {
    }
}

}  // namespace ravofax
