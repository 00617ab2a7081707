// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/window_dispatcher.h"

#include <mutex>

#include "win32/app_messages.h"

namespace vantrel {

namespace {

constexpr wchar_t CLASS_NAME[] = L"VantrelTasks";

// std::call_once registers the window class a single time per process, even when dispatchers are
// made on several threads.
void RegisterClassOnce() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSW type{};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = CLASS_NAME;
        RegisterClassW(&type);
    });
}

}  // namespace

// The class procedure is DefWindowProcW. The this pointer is stored in GWLP_USERDATA before
// WindowProc is put in, so WindowProc can always find the dispatcher. HWND_MESSAGE makes a
// message-only window that never shows.
CWindowDispatcher::CWindowDispatcher() {
    RegisterClassOnce();
    m_window.reset(CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
    SetWindowLongPtrW(m_window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

// Clearing the pointer means a WM_RUN_TASKS handled after this point finds null in WindowProc and
// runs nothing.
CWindowDispatcher::~CWindowDispatcher() {
    SetWindowLongPtrW(m_window.get(), GWLP_USERDATA, 0);
}

// Can be called from any thread. Only one WM_RUN_TASKS is posted while tasks wait. If the post
// fails, m_posted stays false, so the next Dispatch tries to post again.
void CWindowDispatcher::Dispatch(std::function<void()> task) {
    const std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (!m_posted) {
        m_posted = PostMessageW(m_window.get(), WM_RUN_TASKS, 0, 0) != FALSE;
    }
}

// The queue is swapped out under the lock and run outside it, so a task may call Dispatch without
// deadlock. Tasks added that way wait for the next WM_RUN_TASKS.
void CWindowDispatcher::RunPending() {
    std::deque<std::function<void()>> tasks;
    {
        const std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
        m_posted = false;
    }
    for (std::function<void()>& task : tasks) {
        task();
    }
}

LRESULT CALLBACK CWindowDispatcher::WindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_RUN_TASKS) {
        auto* dispatcher =
            reinterpret_cast<CWindowDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (dispatcher != nullptr) {
            dispatcher->RunPending();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vantrel
