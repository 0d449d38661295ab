#include "events.h"

namespace cli {

void EventQueue::Push(const Event& e) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
    }
    m_cv.notify_one();
}

bool EventQueue::Pop(Event& e, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [&] { return !m_events.empty(); })) return false;
    e = m_events.front();
    m_events.pop_front();
    return true;
}

size_t EventQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events.size();
}

bool EventFromMessage(unsigned int msg, intptr_t lParam, Event& e) {
    switch (msg) {
        case kSendResultMsg:
            e = {Event::SendResult, static_cast<uintptr_t>(lParam)};
            return true;
        case kReceivedMsg:
            e = {Event::Received, static_cast<uintptr_t>(lParam)};
            return true;
        case kInterruptMsg:
            e = {Event::Interrupt, 0};
            return true;
        default:
            return false;
    }
}

}  // namespace cli
