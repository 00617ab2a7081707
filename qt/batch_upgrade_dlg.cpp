// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/batch_upgrade_dlg.h"

#include <QHeaderView>
#include <QProgressBar>

#include "qt/file_chooser.h"
#include "qt/message_box.h"

namespace vantrel {

namespace {

// Column indexes in table order. COLUMNS is the column count the table is built with.
enum Column { ID, NAME, VERSION, PROGRESS, STATE, COLUMNS };

// QString::fromStdString reads the bytes as UTF-8.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// m_presenter is declared last, so it is built after every widget. It gets *this before the body
// has laid the widgets out, which is why Open is called only at the end of the body.
CBatchUpgradeDlg::CBatchUpgradeDlg(CCameraSession& session, std::vector<CameraRecord> cameras,
                                   QWidget* parent)
    : QDialog(parent),
      m_imageLabel("Image"),
      m_passwordLabel("Password"),
      m_atOnceLabel("Cameras at a time"),
      m_chooseButton("Choose…"),
      m_firstAloneBox("Upgrade one camera first"),
      m_table(0, COLUMNS),
      m_upgradeButton("Upgrade"),
      m_stopButton("Stop after these"),
      m_reportButton("Save report…"),
      m_closeButton("Close"),
      m_presenter(*this, session, std::move(cameras)) {
    // Gives each widget a fixed object name, so the widgets can be looked up by name.
    setObjectName("batchUpgradeDialog");
    m_imageEdit.setObjectName("imageEdit");
    m_kindLabel.setObjectName("imageKind");
    m_chooseButton.setObjectName("chooseImageButton");
    m_passwordEdit.setObjectName("passwordEdit");
    m_atOnceBox.setObjectName("atOnceBox");
    m_firstAloneBox.setObjectName("firstAloneBox");
    m_table.setObjectName("uploadTable");
    m_summary.setObjectName("uploadSummary");
    m_upgradeButton.setObjectName("upgradeButton");
    m_stopButton.setObjectName("stopAfterTheseButton");
    m_reportButton.setObjectName("saveReportButton");
    m_closeButton.setObjectName("closeButton");

    // The path can be set only through the Choose button, so the label is tied to that button
    // rather than to the read-only edit.
    m_imageEdit.setReadOnly(true);
    m_imageLabel.setBuddy(&m_chooseButton);
    m_passwordEdit.setEchoMode(QLineEdit::Password);
    m_passwordLabel.setBuddy(&m_passwordEdit);
    // Allows 1 to MOST_AT_ONCE cameras at a time, so the unsigned cast in OnUpgrade never sees a
    // value below 1.
    m_atOnceBox.setRange(1, CUploadRun::MOST_AT_ONCE);
    m_atOnceBox.setValue(CUploadRun::SUGGESTED_AT_ONCE);
    m_atOnceLabel.setBuddy(&m_atOnceBox);
    m_form.addWidget(&m_imageLabel, 0, 0);
    m_form.addWidget(&m_imageEdit, 0, 1);
    m_form.addWidget(&m_chooseButton, 0, 2);
    m_form.addWidget(&m_kindLabel, 1, 1, 1, 2);
    m_form.addWidget(&m_passwordLabel, 2, 0);
    m_form.addWidget(&m_passwordEdit, 2, 1);
    m_form.addWidget(&m_atOnceLabel, 3, 0);
    m_form.addWidget(&m_atOnceBox, 3, 1, Qt::AlignLeft);
    m_form.addWidget(&m_firstAloneBox, 4, 1, 1, 2);
    m_firstAloneBox.setToolTip(
        "The others start only once it is back with its new firmware, so that a wrong image "
        "stops at one camera");
    // Uses clicked, not toggled: Qt emits clicked only for the user's action, so ShowFirstAlone's
    // setChecked does not echo back to the presenter.
    connect(&m_firstAloneBox, &QCheckBox::clicked, this,
            [this](bool checked) { m_presenter.FirstAloneChanged(checked); });
    m_form.setColumnStretch(1, 1);
    connect(&m_chooseButton, &QPushButton::clicked, this, &CBatchUpgradeDlg::OnChooseImage);

    m_table.setHorizontalHeaderLabels({"ID", "Name", "Version", "Progress", "State"});
    m_table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table.setSelectionMode(QAbstractItemView::NoSelection);
    m_table.verticalHeader()->hide();
    // Each row is one line of the font plus 8 pixels.
    m_table.verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_table.horizontalHeader()->setStretchLastSection(true);
    m_table.setMinimumSize(820, 260);
    // The progress column has a fixed width, and the state column stretches to fill the rest.
    m_table.setColumnWidth(PROGRESS, 140);
    m_summary.setWordWrap(true);

    // With autoDefault off, Enter in the password field presses none of these buttons.
    for (QPushButton* button : {&m_upgradeButton, &m_stopButton, &m_reportButton, &m_closeButton}) {
        button->setAutoDefault(false);
    }
    connect(&m_upgradeButton, &QPushButton::clicked, this, &CBatchUpgradeDlg::OnUpgrade);
    connect(&m_stopButton, &QPushButton::clicked, this, &CBatchUpgradeDlg::OnStopAfterThese);
    connect(&m_reportButton, &QPushButton::clicked, this, &CBatchUpgradeDlg::OnSaveReport);
    // Close goes through reject, so the presenter is asked whether the dialog may close.
    connect(&m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    m_buttons.addStretch();
    for (QPushButton* button : {&m_upgradeButton, &m_stopButton, &m_reportButton, &m_closeButton}) {
        m_buttons.addWidget(button);
    }
    m_layout.addLayout(&m_form);
    m_layout.addWidget(&m_table);
    m_layout.addWidget(&m_summary);
    m_layout.addLayout(&m_buttons);
    setLayout(&m_layout);
    // Called last, so the presenter's first Show calls find the widgets in place.
    m_presenter.Open();
}

void CBatchUpgradeDlg::OnUpgrade() {
    // toLatin1 turns every character outside Latin-1 into '?'.
    m_presenter.Upgrade(m_passwordEdit.text().toLatin1().toStdString(),
                        static_cast<unsigned>(m_atOnceBox.value()));
}

void CBatchUpgradeDlg::reject() {
    // When MayClose says no, the dialog stays open.
    if (m_presenter.MayClose()) {  // the close box and Escape lead here too
        QDialog::reject();
    }
}

void CBatchUpgradeDlg::ShowCaption(const std::string& caption) {
    setWindowTitle(Text(caption));
}

void CBatchUpgradeDlg::ShowRows(const std::vector<BatchRow>& rows) {
    // The whole table is rebuilt. The released items and bars are owned by the table from here on.
    m_table.setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        // The array positions match ID, NAME and VERSION, which are 0, 1 and 2.
        const std::string* cells[] = {&rows[row].id, &rows[row].name, &rows[row].version};
        for (int column = ID; column <= VERSION; ++column) {
            m_table.setItem(row, column,
                            std::make_unique<QTableWidgetItem>(Text(*cells[column])).release());
        }
        // Every row starts with a new empty bar. Its accessible name is the camera id, so it can
        // be told apart from the other bars.
        auto bar = std::make_unique<QProgressBar>();
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setAccessibleName(Text(rows[row].id));
        m_table.setCellWidget(row, PROGRESS, bar.release());
        m_table.setItem(row, STATE,
                        std::make_unique<QTableWidgetItem>(Text(rows[row].state)).release());
    }
    // Only the text columns are sized to their contents.
    for (int column = ID; column <= VERSION; ++column) {
        m_table.resizeColumnToContents(column);
    }
}

void CBatchUpgradeDlg::ShowImage(const std::string& path, const std::string& kind) {
    m_imageEdit.setText(Text(path));
    m_kindLabel.setText(Text(kind));
}

void CBatchUpgradeDlg::ShowProgress(std::size_t row, int percent) {
    // row must be one that the last ShowRows created, since the cast relies on the bar that
    // ShowRows put in that cell.
    static_cast<QProgressBar*>(m_table.cellWidget(static_cast<int>(row), PROGRESS))
        ->setValue(percent);
}

void CBatchUpgradeDlg::ShowState(std::size_t row, const std::string& state) {
    // row must be one that the last ShowRows created, so that the state item exists.
    m_table.item(static_cast<int>(row), STATE)->setText(Text(state));
}

void CBatchUpgradeDlg::ShowSummary(const std::string& summary) {
    m_summary.setText(Text(summary));
}

void CBatchUpgradeDlg::Enable(const BatchControls& controls) {
    m_upgradeButton.setEnabled(controls.upgrade);
    // A single flag enables or disables every form control together.
    m_chooseButton.setEnabled(controls.form);
    m_passwordEdit.setEnabled(controls.form);
    m_atOnceBox.setEnabled(controls.form);
    m_firstAloneBox.setEnabled(controls.form);
    m_stopButton.setEnabled(controls.stop);
    m_reportButton.setEnabled(controls.report);
    m_closeButton.setEnabled(controls.close);
}

std::optional<std::string> CBatchUpgradeDlg::ChooseImage() {
    // Returns nullopt when the chooser is cancelled. The path is converted with
    // QString::toStdString as UTF-8.
    const std::optional<QString> path = CFileChooser::Open(this, "Bin Files (*.bin)");
    return path ? std::optional(path->toStdString()) : std::nullopt;
}

std::optional<std::string> CBatchUpgradeDlg::ChooseReportFile() {
    // Suggests upgrade-report.json as the file name.
    const std::optional<QString> path =
        CFileChooser::Save(this, "upgrade-report.json", "JSON (*.json)");
    return path ? std::optional(path->toStdString()) : std::nullopt;
}

void CBatchUpgradeDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, this);
}

}  // namespace vantrel
