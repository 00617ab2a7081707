// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

namespace vantrel {

// The window messages Vantrel sends its own windows. They start at WM_APP:
// below it, WM_USER + n means something else to each class of window (to
// a dialog, WM_USER + 1 is DM_SETDEFID), and the dialog manager would never
// see its own.
enum AppMessage : UINT {
    WM_TRAY_NOTIFY = WM_APP + 1,  // the tray icon was pressed
    WM_LIST_RBUTTON,              // the list was pressed with the right button
    WM_RUN_TASKS,                 // the session's work waits to be run
};

}  // namespace vantrel
