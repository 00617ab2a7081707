// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include "qt/firmware_dlg.h"
#include "qt/queued_dispatcher.h"
#include "session/camera_session.h"

namespace vantrel::test {

// A session for a firmware dialog alone, as the main window would hold it:
// what it tells of its uploads goes to the dialog open over it.
class QtDialogSession final : public ISessionObserver {
  public:
    void UploadsChanged() override {
        if (m_firmware != nullptr) {
            m_firmware->UploadsChanged();
        }
    }

    QObject m_context;
    CQueuedDispatcher m_dispatcher{m_context};
    CCameraSession m_session{m_dispatcher, *this};
    CFirmwareDlg* m_firmware = nullptr;
};

}  // namespace vantrel::test
