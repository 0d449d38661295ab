/*
 * Gathers the messages posted to a host's event window so that a test can read them back in order.
 * On Windows the system's message queue holds them; elsewhere a vector under a mutex does, filled
 * by the window's post function on whichever thread calls it. The handle from wnd() goes to the
 * module, Wait blocks until something is queued without taking it, and Drain takes all of it. The
 * handle is good only while the sink lives.
 */
#include "tests/support/event_sink.h"

#include <condition_variable>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace rt {

#if defined(_WIN32)
struct EventSink::Impl {
    HWND hwnd = nullptr;
};

EventSink::EventSink() : m_impl(new Impl) {
    // A static local registers the class once per process; a second registration under the same
    // name would fail, and later sinks reuse the class.
    static ATOM cls = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RavoFaxTestSink";
        return RegisterClassA(&wc);
    }();
    (void)cls;
    m_impl->hwnd = CreateWindowExA(0, "RavoFaxTestSink", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
}

EventSink::~EventSink() {
    if (m_impl->hwnd) DestroyWindow(m_impl->hwnd);
}

RavoFaxWnd EventSink::wnd() const { return m_impl->hwnd; }

std::vector<PostedMessage> EventSink::Drain() {
    std::vector<PostedMessage> out;
    MSG msg;
    // The window filter leaves messages for the thread's other windows in the queue.
    while (PeekMessageA(&msg, m_impl->hwnd, 0, 0, PM_REMOVE))
        out.push_back({msg.message, static_cast<uintptr_t>(msg.wParam), static_cast<intptr_t>(msg.lParam)});
    return out;
}

void EventSink::Wait() {
    MSG msg;
    // WaitMessage returns for a message that came in since the queue was last
    // looked at, so one posted between the look and the wait is not missed.
    while (!PeekMessageA(&msg, m_impl->hwnd, 0, 0, PM_NOREMOVE)) WaitMessage();
}
#else
struct EventSink::Impl {
    RavoFaxWindow window;
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<PostedMessage> queue;
};

EventSink::EventSink() : m_impl(new Impl) {
    // A lambda without captures converts to a plain function pointer, so its state has to come
    // through self.
    m_impl->window.post = [](RavoFaxWindow* self, unsigned int msg, uintptr_t w, intptr_t l) {
        // The window is the first member, so the queue is found from it.
        Impl* impl = reinterpret_cast<Impl*>(self);
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->queue.push_back({msg, w, l});
        impl->posted.notify_one();
    };
}

EventSink::~EventSink() = default;

RavoFaxWnd EventSink::wnd() const { return &m_impl->window; }

std::vector<PostedMessage> EventSink::Drain() {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::vector<PostedMessage> out;
    // Swapping under the lock puts a message posted meanwhile into this batch or the next, never
    // both.
    out.swap(m_impl->queue);
    return out;
}

void EventSink::Wait() {
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // The predicate is tested before sleeping, so an earlier post is seen, and a spurious wakeup
    // goes back to sleep.
    m_impl->posted.wait(lock, [this] { return !m_impl->queue.empty(); });
}
#endif

}  // namespace rt
