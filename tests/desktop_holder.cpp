// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps Wine's desktop up while the Windows suites run. Wine closes a
// desktop a second after the last program on it ends, and each test is a
// program of its own, so the desktop closed and came back between tests.
// A test that started just as it closed was left on a desktop whose window
// was going, and could make no window at all: every dialog it opened
// failed. This program stays on the desktop until it is ended
// (tests/with_wineserver.sh ends it with the Wine server).
#include <windows.h>

#include <cstdio>

int main() {
    // Made now, so that the first test does not wait for it.
    if (GetDesktopWindow() == nullptr) {
        std::fputs("desktop_holder: Wine has no desktop\n", stderr);
        return 1;
    }
    // A message-only window is on the desktop without being shown, and no
    // broadcast to the desktop's windows waits for it.
    const HWND window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        nullptr, nullptr);
    if (window == nullptr) {
        std::fputs("desktop_holder: no window\n", stderr);
        return 1;
    }
    std::puts("holding the desktop");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    return 0;
}
