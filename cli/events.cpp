#include "cli/events.h"

#if defined(_WIN32)
#include <windows.h>
#endif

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

#if defined(_WIN32)

namespace {
constexpr const wchar_t* kClassName = L"RavoFaxCliEvents";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

struct EventWindow::Impl {
    HWND hwnd = nullptr;
};

EventWindow::EventWindow() : m_impl(new Impl) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // fails harmlessly when a second window registers again
    m_impl->hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, nullptr);
}

EventWindow::~EventWindow() {
    if (m_impl->hwnd) DestroyWindow(m_impl->hwnd);
}

RavoFaxWnd EventWindow::Handle() const { return m_impl->hwnd; }

bool EventWindow::Next(Event& e, std::chrono::milliseconds timeout) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == m_impl->hwnd && EventFromMessage(msg.message, msg.lParam, e)) return true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

void EventWindow::Interrupt() {
    if (m_impl->hwnd) PostMessageW(m_impl->hwnd, kInterruptMsg, 0, 0);
}

#else

struct EventWindow::Impl {
    // The module sees only the RavoFaxWindow at the front.
    struct Window {
        RavoFaxWindow base;
        EventQueue* queue;
    };
    EventQueue queue;
    Window window{{&Post}, &queue};

    static void Post(RavoFaxWindow* self, unsigned int uMsg, uintptr_t, intptr_t lParam) {
        Event e;
        if (EventFromMessage(uMsg, lParam, e)) reinterpret_cast<Window*>(self)->queue->Push(e);
    }
};

EventWindow::EventWindow() : m_impl(new Impl) {}
EventWindow::~EventWindow() = default;

RavoFaxWnd EventWindow::Handle() const { return &m_impl->window.base; }

bool EventWindow::Next(Event& e, std::chrono::milliseconds timeout) { return m_impl->queue.Pop(e, timeout); }

void EventWindow::Interrupt() { m_impl->queue.Push({Event::Interrupt, 0}); }

#endif

}  // namespace cli
