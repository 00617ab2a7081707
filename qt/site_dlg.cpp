// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/site_dlg.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include "qt/file_chooser.h"
#include "qt/message_box.h"

namespace vantrel {

namespace {

// Builds the several-camera network dialog and relays between its widgets and CSitePresenter.
// Every change to the four address fields and every choice switched on is gathered by
// OnFormChanged into a SiteForm; Load, Watch, Apply and Save report call straight into the
// presenter. The presenter answers through the ISiteView calls here: table rows, notes, enabled
// states, and, after Apply, a locked form with each row's outcome written into the Check column.
// Column indexes the table's columns, with COLUMNS as their count, and the cell array in ShowRows
// follows the same order.
enum Column { ID, NAME, NOW, AFTER, CHECK, COLUMNS };

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Typed(const QLineEdit& edit) {
    return edit.text().trimmed().toStdString();
}

}  // namespace

CSiteDlg::CSiteDlg(CCameraSession& session, std::vector<CameraRecord> cameras, QWidget* parent)
    : QDialog(parent),
      m_rangeChoice("Consecutive addresses"),
      m_dhcpChoice("DHCP for all"),
      m_planChoice("From a plan file"),
      m_firstLabel("First IP Address"),
      m_maskLabel("Subnet Mask"),
      m_gatewayLabel("Gateway"),
      m_dnsLabel("DNS Server"),
      m_passwordLabel("Password"),
      m_loadButton("Load plan…"),
      m_watchRest("Watch for the rest"),
      m_table(0, COLUMNS),
      m_applyButton("Apply"),
      m_reportButton("Save report…"),
      m_closeButton("Close"),
      m_presenter(*this, session, m_dispatcher, std::move(cameras)) {
    setObjectName("siteDialog");
    m_rangeChoice.setObjectName("rangeChoice");
    m_dhcpChoice.setObjectName("dhcpChoice");
    m_planChoice.setObjectName("planChoice");
    m_firstEdit.setObjectName("firstAddressEdit");
    m_maskEdit.setObjectName("maskEdit");
    m_gatewayEdit.setObjectName("gatewayEdit");
    m_dnsEdit.setObjectName("dnsEdit");
    m_loadButton.setObjectName("loadPlanButton");
    m_planName.setObjectName("planName");
    m_passwordEdit.setObjectName("passwordEdit");
    m_watchRest.setObjectName("watchRestBox");
    m_table.setObjectName("planTable");
    m_notes.setObjectName("planNotes");
    m_applyButton.setObjectName("applyButton");
    m_reportButton.setObjectName("saveReportButton");
    m_closeButton.setObjectName("closeButton");

    // Each address label points at its field, and any text change re-runs OnFormChanged, so the
    // presenter checks the form again on every keystroke.
    for (auto [label, edit] : {std::pair{&m_firstLabel, &m_firstEdit},
                               {&m_maskLabel, &m_maskEdit},
                               {&m_gatewayLabel, &m_gatewayEdit},
                               {&m_dnsLabel, &m_dnsEdit}}) {
        label->setBuddy(edit);
        connect(edit, &QLineEdit::textChanged, this, &CSiteDlg::OnFormChanged);
    }
    for (QLineEdit* edit : {&m_maskEdit, &m_gatewayEdit, &m_dnsEdit}) {
        edit->setPlaceholderText("each camera's own");
    }
    m_passwordEdit.setEchoMode(QLineEdit::Password);
    m_passwordLabel.setBuddy(&m_passwordEdit);
    // Consecutive addresses is the starting choice; the three buttons share the dialog as parent,
    // so checking one unchecks the others.
    m_rangeChoice.setChecked(true);
    m_form.addWidget(&m_rangeChoice, 0, 0, 1, 4);
    m_form.addWidget(&m_firstLabel, 1, 0);
    m_form.addWidget(&m_firstEdit, 1, 1);
    m_form.addWidget(&m_maskLabel, 1, 2);
    m_form.addWidget(&m_maskEdit, 1, 3);
    m_form.addWidget(&m_gatewayLabel, 2, 0);
    m_form.addWidget(&m_gatewayEdit, 2, 1);
    m_form.addWidget(&m_dnsLabel, 2, 2);
    m_form.addWidget(&m_dnsEdit, 2, 3);
    m_form.addWidget(&m_dhcpChoice, 3, 0, 1, 4);
    m_form.addWidget(&m_planChoice, 4, 0);
    m_form.addWidget(&m_loadButton, 4, 1);
    // The plan name spans columns 2 to 4, so it can grow into the stretched column and a long path
    // has room.
    m_form.addWidget(&m_planName, 4, 2, 1, 3);
    m_form.addWidget(&m_passwordLabel, 5, 0);
    m_form.addWidget(&m_passwordEdit, 5, 1);
    m_form.addWidget(&m_watchRest, 5, 2, 1, 2);
    m_form.setColumnStretch(4, 1);  // the fields stay together on the left
    for (QRadioButton* choice : {&m_rangeChoice, &m_dhcpChoice, &m_planChoice}) {
        // toggled fires on the button switched off as well as the one switched on; reacting only
        // to on gives one FormChanged per switch, not two.
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                OnFormChanged();
            }
        });
    }
    connect(&m_loadButton, &QPushButton::clicked, this, &CSiteDlg::OnLoadPlan);
    // The watch box starts disabled; ShowWatchRest enables it when the presenter offers it.
    m_watchRest.setEnabled(false);
    m_watchRest.setToolTip("Set up each planned camera that has not answered yet as it arrives");
    connect(&m_watchRest, &QCheckBox::clicked, this, &CSiteDlg::OnWatchRest);

    m_table.setHorizontalHeaderLabels({"ID", "Name", "Now", "After", "Check"});
    m_table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table.setSelectionMode(QAbstractItemView::NoSelection);
    m_table.verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels, e.g. a 16-pixel font gives 22-pixel rows.
    m_table.verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table.horizontalHeader()->setStretchLastSection(true);
    m_table.setMinimumSize(820, 280);
    m_notes.setWordWrap(true);

    // Apply and Save report wait for the presenter's EnableApply and EnableReport.
    m_applyButton.setEnabled(false);
    m_reportButton.setEnabled(false);
    for (QPushButton* button : {&m_applyButton, &m_reportButton, &m_closeButton}) {
        // Without auto-default, no button becomes the Enter button, so Enter in an address field
        // clicks neither Apply nor Close.
        button->setAutoDefault(false);
    }
    connect(&m_applyButton, &QPushButton::clicked, this, &CSiteDlg::OnApply);
    connect(&m_reportButton, &QPushButton::clicked, this, &CSiteDlg::OnSaveReport);
    connect(&m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    m_buttons.addStretch();
    m_buttons.addWidget(&m_applyButton);
    m_buttons.addWidget(&m_reportButton);
    m_buttons.addWidget(&m_closeButton);

    m_layout.addLayout(&m_form);
    m_layout.addWidget(&m_table);
    m_layout.addWidget(&m_notes);
    m_layout.addLayout(&m_buttons);
    setLayout(&m_layout);
    m_firstEdit.setFocus();  // the first thing to type
    // Runs last, once every widget and connection exists, so the presenter's first Show and Enable
    // calls reach complete widgets.
    m_presenter.Open();
}

void CSiteDlg::OnFormChanged() {
    SiteForm form;
    // Plan is the fallback when neither of the first two buttons is checked.
    form.choice = m_rangeChoice.isChecked()  ? SiteChoice::Range
                  : m_dhcpChoice.isChecked() ? SiteChoice::Dhcp
                                             : SiteChoice::Plan;
    form.first = Typed(m_firstEdit);
    form.mask = Typed(m_maskEdit);
    form.gateway = Typed(m_gatewayEdit);
    form.dns = Typed(m_dnsEdit);
    m_presenter.FormChanged(form);
}

void CSiteDlg::OnApply() {
    // The password goes as Latin-1 bytes; characters outside Latin-1 become '?'.
    m_presenter.Apply(m_passwordEdit.text().toLatin1().toStdString());
}

void CSiteDlg::ShowCaption(const std::string& caption) {
    setWindowTitle(Text(caption));
}

void CSiteDlg::EnableRange(bool enabled) {
    for (QWidget* field : {&m_firstEdit, &m_maskEdit, &m_gatewayEdit, &m_dnsEdit}) {
        field->setEnabled(enabled);
    }
}

void CSiteDlg::SelectChoice(SiteChoice choice) {
    QRadioButton& button = choice == SiteChoice::Range  ? m_rangeChoice
                           : choice == SiteChoice::Dhcp ? m_dhcpChoice
                                                        : m_planChoice;
    // The presenter checks the form itself.
    const QSignalBlocker quiet(button);
    // The blocker keeps this button's toggled signal from reaching the lambda, so a choice the
    // presenter makes does not come back to it as FormChanged; the button switched off does
    // signal, but the lambda ignores off.
    button.setChecked(true);
}

void CSiteDlg::ShowWatchRest(bool offered, bool checked) {
    m_watchRest.setEnabled(offered);
    m_watchRest.setChecked(checked);
}

void CSiteDlg::ShowPlanName(const std::string& path) {
    m_planName.setText(Text(path));
}

void CSiteDlg::ShowRows(const std::vector<SitePlanRow>& rows) {
    // The row count follows the presenter's rows, growing or shrinking the table, and every cell
    // of each row is set again.
    m_table.setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const SitePlanRow& row = rows[i];
        const std::string cells[COLUMNS] = {row.id, row.name, row.now, row.after, row.check};
        for (int column = 0; column < COLUMNS; ++column) {
            auto cell = std::make_unique<QTableWidgetItem>(Text(cells[column]));
            // A row with a problem shows its check text in the palette's link colour, with the
            // whole text as tooltip for when the column cuts it short.
            if (column == CHECK && row.problem) {
                cell->setForeground(palette().color(QPalette::Active, QPalette::Link));
                cell->setToolTip(Text(row.check));
            }
            // release() hands the item to the table, which owns it from here.
            m_table.setItem(i, column, cell.release());
        }
    }
    // ID, Name, Now and After fit their contents; Check is the last section and takes the
    // remaining width.
    for (int column = ID; column < CHECK; ++column) {
        m_table.resizeColumnToContents(column);
    }
}

void CSiteDlg::ShowNotes(const std::vector<std::string>& lines) {
    QStringList notes;
    for (const std::string& line : lines) {
        notes << Text(line);
    }
    m_notes.setText(notes.join('\n'));
    // With no lines the notes label is hidden, so no empty gap sits under the table.
    m_notes.setVisible(!notes.isEmpty());
}

void CSiteDlg::LockForm() {
    for (QWidget* field :
         std::initializer_list<QWidget*>{&m_rangeChoice, &m_dhcpChoice, &m_planChoice, &m_firstEdit,
                                         &m_maskEdit, &m_gatewayEdit, &m_dnsEdit, &m_loadButton,
                                         &m_passwordEdit, &m_watchRest, &m_applyButton}) {
        field->setEnabled(false);
    }
    // Once the form is locked, the Check column holds outcomes, and its header says so.
    m_table.setHorizontalHeaderItem(CHECK, std::make_unique<QTableWidgetItem>("Result").release());
}

void CSiteDlg::ShowOutcome(std::size_t row, const std::string& outcome) {
    // A row beyond the table is ignored.
    if (static_cast<int>(row) >= m_table.rowCount()) {
        return;
    }
    // A watched plan tells every row after each search.
    if (QTableWidgetItem* cell = m_table.item(static_cast<int>(row), CHECK)) {
        // Colour and tooltip go back to plain, so a row flagged as a problem before Apply no
        // longer looks like one.
        cell->setText(Text(outcome));
        cell->setForeground(palette().color(QPalette::Active, QPalette::Text));
        cell->setToolTip({});
        return;
    }
    // A row without a Check item gets a new one.
    m_table.setItem(static_cast<int>(row), CHECK,
                    std::make_unique<QTableWidgetItem>(Text(outcome)).release());
}

std::optional<std::string> CSiteDlg::ChoosePlanFile() {
    // A cancelled chooser gives nullopt, which the presenter receives unchanged.
    const std::optional<QString> path = CFileChooser::Open(this, "Plans (*.csv);;All files (*)");
    return path ? std::optional(path->toStdString()) : std::nullopt;
}

std::optional<std::string> CSiteDlg::ChooseReportFile() {
    const std::optional<QString> path =
        CFileChooser::Save(this, "plan-report.csv", "CSV (*.csv);;JSON (*.json)");
    return path ? std::optional(path->toStdString()) : std::nullopt;
}

void CSiteDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, this);
}

}  // namespace vantrel
