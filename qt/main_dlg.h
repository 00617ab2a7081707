// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "qt/camera_list.h"
#include "qt/queued_dispatcher.h"
#include "session/camera_session.h"
#include "session/main_presenter.h"

namespace vantrel {

// The main window: the camera list, line for line as the camera session
// lists its cameras, the context menu and double-click actions, the tray
// icon, and the line under the list. It shows what the session says; the
// session's work runs here as queued calls. Its rules are its presenter's.
class CMainDlg : public QDialog, private ISessionObserver, private IMainView {
    Q_OBJECT
  public:
    // The program always uses the default config; tests move the worker.
    explicit CMainDlg(SessionConfig config = {}, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Initialises, runs until the window ends, then shuts down.
    int exec() override;
    void OnInitDialog();
    void OnDestroy();

    // Brings the window back from the tray or from behind other windows.
    void ShowAndRaise();

    void OnListRightButton(QPoint position);
    // The line double-clicked, whatever else is selected.
    void OnListDoubleClick(int line);
    void OnCommand(int commandId);
    // The selected cameras' rows as CSV, for a spreadsheet or a ticket.
    void OnCopy();

    [[nodiscard]] CCameraSession& Session() { return m_session; }
    [[nodiscard]] const std::vector<CameraRecord>& Records() const { return m_session.Records(); }
    [[nodiscard]] QMenu& Menu() { return m_menu; }

    // Ends the program as the close box does; while an image is on its way
    // to a camera, once the upload has ended (SIGTERM comes here too).
    void reject() override { m_presenter.EndAsked(); }

  protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ListChanged(const ListEdit& edit) override;
    void EmptyListTextChanged(const std::string& text) override;
    void ListFullChanged(bool full) override;
    void StatusLineChanged(const std::string& text) override;
    void PasswordRefused() override;
    void SocketFailed() override;
    void PlanChanged(const CPlanRollout& rollout, bool ended) override;
    void PlanWatchChanged() override;
    void UploadsChanged() override;

    void OpenWebPage(const std::string& address) override;
    std::optional<CameraRecord> RunNetworkSettings(const CameraRecord& camera) override;
    bool RunFirmware(const CameraRecord& camera) override;
    void RunSitePlan(const std::vector<CameraRecord>& cameras) override;
    void RunBatchUpgrade(const std::vector<CameraRecord>& cameras) override;
    void CloseCameraDialog() override;
    void Tell(int messageId) override;
    void PutOnClipboard(const std::string& csv) override;
    std::optional<std::string> ChooseListFile() override;
    void ShowFoundCount(const std::string& text) override;
    void ShowEmptyListText(const std::string& text) override;
    void ClearFindText() override { m_find.clear(); }
    void Close() override { done(m_endResult); }
    // Runs a camera dialog, which hears what the session says while it is up.
    int RunCameraDialog(QDialog& dialog, ISessionObserver* ears);
    [[nodiscard]] std::vector<std::size_t> SelectedLines() const;
    void OnFindTextChanged(const QString& text);

    CQueuedDispatcher m_dispatcher{*this};
    CCameraSession m_session;  // before the list: its lines read their details from it
    CMainPresenter m_presenter{*this, m_session, m_dispatcher};
    QVBoxLayout m_layout;
    QHBoxLayout m_findRow;
    QLabel m_findLabel;
    QLineEdit m_find;
    QLabel m_found;  // what the find field hides
    QShortcut m_findKey{QKeySequence::Find, this};
    CCameraList m_list;
    QLabel m_notice;  // says when the list is full
    QLabel m_status;  // how the camera followed last stands
    QMenu m_menu;
    QSystemTrayIcon m_tray;
    QDialog* m_cameraDialog = nullptr;               // the camera dialog open right now
    ISessionObserver* m_cameraDialogEars = nullptr;  // the same, if it listens to the session
    int m_endResult = QDialog::Rejected;             // Enter ends the window as accepted
    bool m_initialised = false;
};

}  // namespace vantrel
