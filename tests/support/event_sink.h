// A host's event window: on Windows a real message-only window read with
// PeekMessage, elsewhere a RavoFaxWindow whose post fills a queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "RavoFax.h"

namespace rt {

struct PostedMessage {
    unsigned int msg;
    uintptr_t wparam;
    intptr_t lparam;
};

class EventSink {
public:
    EventSink();
    ~EventSink();
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;
    RavoFaxWnd wnd() const;
    // Every message posted so far, in order; the queue is emptied.
    std::vector<PostedMessage> Drain();
    // Blocks until a message is there for Drain to hand over.
    void Wait();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace rt
