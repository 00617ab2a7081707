// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/main_dlg.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

#include "qt/app_icon.h"
#include "qt/batch_upgrade_dlg.h"
#include "qt/file_chooser.h"
#include "qt/firmware_dlg.h"
#include "qt/message_box.h"
#include "qt/network_dlg.h"
#include "qt/site_dlg.h"
#include "qt/widget_tags.h"
#include "res/resource_ids.h"
#include "res/string_table.h"

namespace vantrel {

namespace {

constexpr int MINIMUM_WIDTH = 760;
constexpr int HEIGHT = 360;

}  // namespace

CMainDlg::CMainDlg(SessionConfig config, QWidget* parent)
    : QDialog(parent),
      m_session(m_dispatcher, *this, std::move(config)),
      m_list(m_session, m_presenter.Shown()) {
    setWindowTitle(LoadText(IDS_CAPTION));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    Tag(this, IDD_MAIN, "mainDialog");
    Tag(&m_list, IDC_CAMERA_LIST, "cameraList");
    m_layout.setContentsMargins(9, 9, 9, 9);
    Tag(&m_find, IDC_FIND, "findField");
    Tag(&m_found, IDC_FOUND_COUNT, "foundCount");
    m_found.setAccessibleName("Cameras found");
    m_findLabel.setText("&Find:");
    m_findLabel.setBuddy(&m_find);
    m_find.setPlaceholderText("Name, id, address or status (Ctrl+F)");
    m_find.installEventFilter(this);
    m_findRow.addWidget(&m_findLabel);
    m_findRow.addWidget(&m_find, 1);
    m_findRow.addWidget(&m_found);
    m_layout.addLayout(&m_findRow);
    m_layout.addWidget(&m_list);
    m_notice.setObjectName("listFullNotice");
    m_notice.setText(LoadText(IDS_LIST_FULL));
    m_notice.setWordWrap(true);
    m_notice.hide();
    m_layout.addWidget(&m_notice);
    // Its text is its accessible name, so that a screen reader hears each
    // new one; hidden, it still has a name.
    m_status.setObjectName("restartStatus");
    m_status.setAccessibleName("Upgrade");
    m_status.setWordWrap(true);
    m_status.hide();
    m_layout.addWidget(&m_status);
    setLayout(&m_layout);

    const std::pair<int, const char*> commands[] = {
        {ID_ACCESS_CAMERA, "Access IP Camera"},
        {ID_NETWORK_SETTINGS, "Network Settings"},
        // A menu reads a single '&' as the mark of its shortcut key.
        {ID_FIRMWARE, "Firmware Version && Upgrade"},
        {0, nullptr},
        {ID_SAVE_LIST, "Save list as…"},
        {ID_COPY_CAMERAS, "Copy"},
        {0, nullptr},
        {ID_STOP_WATCHING, "Stop watching"},
    };
    for (const auto& [id, text] : commands) {
        if (text == nullptr) {
            m_menu.addSeparator();
            continue;
        }
        QAction* action = m_menu.addAction(text);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        if (id == ID_COPY_CAMERAS) {
            action->setShortcut(QKeySequence::Copy);  // shown; the list takes the key itself
        }
    }
    connect(&m_find, &QLineEdit::textChanged, this, &CMainDlg::OnFindTextChanged);
    connect(&m_findKey, &QShortcut::activated, this, [this] {
        m_find.setFocus(Qt::ShortcutFocusReason);
        m_find.selectAll();
    });
    connect(&m_list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnListDoubleClick(index.row()); });
    connect(&m_list, &CCameraList::menuRequested, this, &CMainDlg::OnListRightButton);
    connect(&m_list, &CCameraList::copyRequested, this, &CMainDlg::OnCopy);
}

CMainDlg::~CMainDlg() {
    OnDestroy();
}

int CMainDlg::exec() {
    OnInitDialog();
    // Not QDialog::exec(): its loop ends whenever the window is hidden, and
    // hiding to the tray must not end the program. This one ends with done().
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    OnDestroy();
    return result();
}

void CMainDlg::OnInitDialog() {
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    setWindowIcon(AppIcon());

    m_tray.setIcon(AppIcon());
    m_tray.setToolTip(LoadText(IDS_CAPTION));
    connect(&m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    ShowAndRaise();
                }
            });
    m_tray.show();

    // Fixed in size, and wide enough for the longest line there can be.
    const int width = m_list.LongestLineWidth() + m_layout.contentsMargins().left() +
                      m_layout.contentsMargins().right() + 8;
    setFixedSize(std::max(MINIMUM_WIDTH, width), HEIGHT);

    // The keyboard starts on the list, as ever; Ctrl+F or Alt+F finds.
    m_list.setFocus();
    EmptyListTextChanged(m_session.EmptyText());
    if (!m_session.Start()) {
        CMessageBox::Show(IDS_THREAD_FAILED, this);
    }
}

void CMainDlg::OnDestroy() {
    m_list.Clear();
    m_tray.hide();
    m_session.Stop();
    // Reports the worker posted before it ended go unread; their records
    // are freed with them.
    QCoreApplication::removePostedEvents(this);
}

void CMainDlg::ShowAndRaise() {
    showNormal();
    raise();
    activateWindow();
}

void CMainDlg::EmptyListTextChanged(const std::string& text) {
    m_presenter.EmptyListTextChanged(text);
}

void CMainDlg::ShowEmptyListText(const std::string& text) {
    m_list.SetPlaceholder(QString::fromStdString(text));
}

void CMainDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimised, the window goes to the tray; with no tray to bring it back
    // from, it stays an ordinary minimised window.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    // Enter ends the program as Escape and the close box do, and waits for
    // an upload as they do; Escape first empties the find field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_endResult = QDialog::Accepted;
        m_presenter.EndAsked();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_presenter.EscapePressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Enter in the find field goes on to the lines found, not to the end of
// the program.
bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_find && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            m_list.setFocus(Qt::TabFocusReason);
            if (!m_list.currentIndex().isValid() && m_list.count() > 0) {
                m_list.setCurrentIndex(m_list.model()->index(0, 0));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::ListChanged(const ListEdit& edit) {
    m_list.Follow(m_presenter.ListChanged(edit));
}

void CMainDlg::OnFindTextChanged(const QString& text) {
    m_list.Rewrite(m_presenter.FindTextChanged(text.toStdString(), m_list.SelectedLines()));
}

void CMainDlg::ShowFoundCount(const std::string& text) {
    // Its text is its accessible name, so that a screen reader hears each
    // new count; empty, it still has a name.
    m_found.setText(QString::fromStdString(text));
    m_found.setAccessibleName(text.empty() ? QString("Cameras found")
                                           : QString::fromStdString(text));
}

void CMainDlg::ListFullChanged(bool full) {
    m_notice.setVisible(full);
}

void CMainDlg::StatusLineChanged(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    m_status.setText(shown);
    m_status.setAccessibleName(shown);
    m_status.show();
}

void CMainDlg::SocketFailed() {
    m_presenter.SocketFailed();
}

void CMainDlg::PasswordRefused() {
    m_presenter.PasswordRefused();
}

// The open camera dialog hears of the uploads and the plan it started.
void CMainDlg::UploadsChanged() {
    if (m_cameraDialogEars != nullptr) {
        m_cameraDialogEars->UploadsChanged();
    }
    m_presenter.UploadsChanged();
}

void CMainDlg::PlanChanged(const CPlanRollout& rollout, bool ended) {
    if (m_cameraDialogEars != nullptr) {
        m_cameraDialogEars->PlanChanged(rollout, ended);
    }
}

void CMainDlg::PlanWatchChanged() {
    if (m_cameraDialogEars != nullptr) {
        m_cameraDialogEars->PlanWatchChanged();
    }
}

// An open camera dialog goes, with whatever it has open over it (a file
// chooser, a message box).
void CMainDlg::CloseCameraDialog() {
    if (m_cameraDialog != nullptr) {
        for (QDialog* child : m_cameraDialog->findChildren<QDialog*>()) {
            child->reject();
        }
        // Not reject(): that is the close box's, which a dialog may refuse.
        m_cameraDialog->done(QDialog::Rejected);
    }
}

std::vector<std::size_t> CMainDlg::SelectedLines() const {
    std::vector<std::size_t> lines;
    for (const int line : m_list.SelectedLines()) {
        lines.push_back(static_cast<std::size_t>(line));
    }
    return lines;
}

void CMainDlg::OnListRightButton(QPoint position) {
    if (!m_presenter.MenuOpening(SelectedLines())) {
        return;
    }
    for (QAction* action : m_menu.actions()) {
        if (const std::optional<MainCommand> command = MainCommandFor(action->data().toInt())) {
            action->setEnabled(m_presenter.Offers(*command));
        }
    }
    m_menu.popup(m_list.viewport()->mapToGlobal(position));
}

void CMainDlg::OnCommand(int commandId) {
    if (const std::optional<MainCommand> command = MainCommandFor(commandId)) {
        m_presenter.Command(*command, SelectedLines());
    }
}

void CMainDlg::OnListDoubleClick(int line) {
    if (line >= 0) {
        m_presenter.DoubleClicked(static_cast<std::size_t>(line));
    }
}

void CMainDlg::OnCopy() {
    m_presenter.Copy(SelectedLines());
}

void CMainDlg::PutOnClipboard(const std::string& csv) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(csv));
}

std::optional<std::string> CMainDlg::ChooseListFile() {
    const std::optional<QString> path =
        CFileChooser::Save(this, "cameras.csv", "CSV (*.csv);;All files (*)");
    return path ? std::optional(path->toStdString()) : std::nullopt;
}

void CMainDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, this);
}

void CMainDlg::OpenWebPage(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

int CMainDlg::RunCameraDialog(QDialog& dialog, ISessionObserver* ears) {
    m_cameraDialog = &dialog;
    m_cameraDialogEars = ears;
    const int result = dialog.exec();
    m_cameraDialog = nullptr;
    m_cameraDialogEars = nullptr;
    return result;
}

std::optional<CameraRecord> CMainDlg::RunNetworkSettings(const CameraRecord& camera) {
    CNetworkDlg dialog(this);
    dialog.m_record = camera;
    return RunCameraDialog(dialog, nullptr) == QDialog::Accepted ? std::optional(dialog.m_record)
                                                                 : std::nullopt;
}

bool CMainDlg::RunFirmware(const CameraRecord& camera) {
    CFirmwareDlg dialog(m_session, this);
    dialog.m_record = camera;
    return RunCameraDialog(dialog, &dialog) == QDialog::Accepted;
}

void CMainDlg::RunSitePlan(const std::vector<CameraRecord>& cameras) {
    CSiteDlg dialog(m_session, cameras, this);
    RunCameraDialog(dialog, &dialog);
}

void CMainDlg::RunBatchUpgrade(const std::vector<CameraRecord>& cameras) {
    CBatchUpgradeDlg dialog(m_session, cameras, this);
    RunCameraDialog(dialog, &dialog);
}

}  // namespace vantrel
