// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "session/batch_upgrade_presenter.h"

namespace vantrel {

// "Firmware Version & Upgrade" for several cameras: one image, one
// password, so many cameras at a time; each camera's row has its own bar
// and state and follows it through its restart. Its rules are its
// presenter's; the dialog lays out and shows.
class CBatchUpgradeDlg : public QDialog, public ISessionObserver, private IBatchUpgradeView {
    Q_OBJECT
  public:
    // cameras: the selected ones, in list order.
    CBatchUpgradeDlg(CCameraSession& session, std::vector<CameraRecord> cameras,
                     QWidget* parent = nullptr);

    void OnChooseImage() { m_presenter.ChooseImage(); }
    void OnUpgrade();
    void OnStopAfterThese() { m_presenter.StopAfterThese(); }
    void OnSaveReport() { m_presenter.SaveReport(); }
    // The session's uploads changed.
    void UploadsChanged() override { m_presenter.UploadsChanged(); }
    void reject() override;

    [[nodiscard]] bool Running() const { return m_presenter.Running(); }

  private:
    void ShowCaption(const std::string& caption) override;
    void ShowRows(const std::vector<BatchRow>& rows) override;
    void ShowImage(const std::string& path, const std::string& kind) override;
    void ShowProgress(std::size_t row, int percent) override;
    void ShowState(std::size_t row, const std::string& state) override;
    void ShowSummary(const std::string& summary) override;
    void ShowFirstAlone(bool checked) override { m_firstAloneBox.setChecked(checked); }
    void ClearPassword() override { m_passwordEdit.clear(); }
    void Enable(const BatchControls& controls) override;
    std::optional<std::string> ChooseImage() override;
    std::optional<std::string> ChooseReportFile() override;
    void Tell(int messageId) override;

    QVBoxLayout m_layout;
    QGridLayout m_form;
    QLabel m_imageLabel, m_kindLabel, m_passwordLabel, m_atOnceLabel;
    QLineEdit m_imageEdit, m_passwordEdit;
    QPushButton m_chooseButton;
    QSpinBox m_atOnceBox;
    QCheckBox m_firstAloneBox;
    QTableWidget m_table;
    QLabel m_summary;
    QHBoxLayout m_buttons;
    QPushButton m_upgradeButton, m_stopButton, m_reportButton, m_closeButton;
    CBatchUpgradePresenter m_presenter;
};

}  // namespace vantrel
