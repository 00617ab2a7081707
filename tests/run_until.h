// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

#include "session/waiting_dispatcher.h"

namespace vantrel::test {

// Runs the session's work, as a front end's loop would, until done()
// holds; false once `bound` has passed.
inline bool RunUntil(CWaitingDispatcher& dispatcher, const std::function<bool()>& done,
                     std::chrono::steady_clock::duration bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        dispatcher.RunPending();
        if (done()) {
            return true;
        }
        dispatcher.Wait(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vantrel::test
