// The client and the stores it holds, made and freed together.
#include <new>

#include "events/event_store.h"
#include "session/session.h"
#include "submit/dest_list.h"

namespace ravofax::session {

namespace {
// Makes a client over three separately allocated stores, each owned together with its deleter, and
// deletes it again after a logout.
template <class T>
Owned<T> Make(T* made) noexcept {
    return Owned<T>(made, [](T* p) { delete p; });
}
}  // namespace

CVelomaFaxClient* NewClient() noexcept {
    CVelomaFaxClient::Stores stores{Make(new (std::nothrow) DestAddrList),
                                    Make(new (std::nothrow) SendDetailStore(0)),
                                    Make(new (std::nothrow) RecvDetailStore(1))};
    // One failed allocation is enough to give up; the owners free the stores that were made.
    if (!stores.destAddrs || !stores.sendDetails || !stores.recvDetails) return nullptr;
    return new (std::nothrow) CVelomaFaxClient(std::move(stores));
}

void DeleteClient(CVelomaFaxClient* c) noexcept {
    if (!c) return;
    // An exception leaving a noexcept function would end the process, and the delete must still
    // follow.
    try {
        Logout(*c);
    } catch (...) {
    }
    delete c;
}

}  // namespace ravofax::session
