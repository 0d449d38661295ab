// Where the module's window messages arrive. On Windows a message-only
// window whose messages this thread pumps; elsewhere a RavoFaxWindow whose
// post (called on the fax client library's threads) feeds a locked queue.
// Ctrl-C arrives the same way, so one wait serves both.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "RavoFax.h"

namespace cli {

// Message numbers the program registers with the module (WM_APP and up).
inline constexpr unsigned int kSendResultMsg = 0x8001;
inline constexpr unsigned int kReceivedMsg = 0x8002;
inline constexpr unsigned int kInterruptMsg = 0x8003;

struct Event {
    enum Kind { SendResult, Received, Interrupt } kind = Interrupt;
    uintptr_t pos = 0;  // the stored record's position
};

// Thread-safe queue of events; pushes never block.
class EventQueue {
public:
    void Push(const Event& e);
    // False when nothing arrived within the time.
    bool Pop(Event& e, std::chrono::milliseconds timeout);
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Event> m_events;
};

// Turns a window message into an event; false for a message that is none of ours.
bool EventFromMessage(unsigned int msg, intptr_t lParam, Event& e);

class EventWindow {
public:
    EventWindow();
    ~EventWindow();
    EventWindow(const EventWindow&) = delete;
    EventWindow& operator=(const EventWindow&) = delete;

    // What the module posts to; null when the window could not be made.
    RavoFaxWnd Handle() const;
    // Waits for the next event; false on time-out. Call on the creating thread.
    bool Next(Event& e, std::chrono::milliseconds timeout);
    // From any thread, a signal handler's thread included.
    void Interrupt();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace cli
