// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/site_dlg.h"

#include <commctrl.h>

#include "res/resource_ids.h"
#include "win32/file_chooser.h"
#include "win32/ip_address_field.h"
#include "win32/message_box.h"
#include "win32/wide_text.h"

namespace vantrel {

namespace {

// The order matches the headings given to Attach and the cells array in ShowRows. CHECK must stay
// last, because ShowRows loops from ID up to CHECK.
enum Column { ID, NAME, NOW, AFTER, CHECK };

// The four fields EnableRange greys or enables together. They hold the first address and the
// shared mask, gateway and DNS server.
constexpr int ADDRESS_FIELDS[] = {IDC_SITE_FIRST, IDC_SITE_MASK, IDC_SITE_GATEWAY, IDC_SITE_DNS};

}  // namespace

CSiteDlg::CSiteDlg(CCameraSession& session, std::vector<CameraRecord> cameras)
    : CDialog(IDD_SITE), m_presenter(*this, session, m_dispatcher, std::move(cameras)) {}

// Range starts checked. m_ready turns true before Open, so form changes that Open causes reach the
// presenter. Returning false keeps the focus that SetFocus gave, since true would let the dialog
// manager move it.
bool CSiteDlg::OnInitDialog() {
    m_table.Attach(Item(IDC_PLAN_TABLE), {L"ID", L"Name", L"Now", L"After", L"Check"});
    CheckRadioButton(Handle(), IDC_SITE_RANGE, IDC_SITE_PLAN, IDC_SITE_RANGE);
    m_ready = true;
    m_presenter.Open();
    SetFocus(Item(IDC_SITE_FIRST));  // the first thing to type
    return false;
}

bool CSiteDlg::OnCommand(int id, int code) {
    switch (id) {
        case IDC_SITE_RANGE:
        case IDC_SITE_DHCP:
        case IDC_SITE_PLAN:
            if (code == BN_CLICKED) {
                OnFormChanged();
            }
            return true;
        case IDC_SITE_FIRST:
        case IDC_SITE_MASK:
        case IDC_SITE_GATEWAY:
        case IDC_SITE_DNS:
            if (code == EN_CHANGE) {
                OnFormChanged();
            }
            return true;
        case IDC_LOAD_PLAN:
            m_presenter.LoadPlan();
            return true;
        case IDC_WATCH_REST:
            if (code == BN_CLICKED) {
                m_presenter.WatchRestChanged(IsDlgButtonChecked(Handle(), IDC_WATCH_REST) ==
                                             BST_CHECKED);
            }
            return true;
        case IDC_APPLY:
            // The password is read only at Apply, as Latin-1 bytes. The presenter decides whether
            // Apply goes ahead.
            m_presenter.Apply(Latin1(ItemText(IDC_SITE_PASSWORD)));
            return true;
        case IDC_SAVE_REPORT:
            m_presenter.SaveReport();
            return true;
        // Enter would send IDOK and close the dialog. It is swallowed, so only Cancel or closing
        // the window ends it.
        case IDOK:  // Enter sends nothing
            return true;
        case IDCANCEL:
            EndDialog(IDCANCEL);
            return true;
        default:
            return false;
    }
}

// A blank IP control gives an empty string rather than the text CIpAddressField::Text would make
// of it, so the presenter can tell "not typed" from a typed address.
std::string CSiteDlg::AddressText(int field) const {
    return SendMessageW(Item(field), IPM_ISBLANK, 0, 0) != 0 ? std::string()
                                                             : CIpAddressField::Text(Item(field));
}

void CSiteDlg::OnFormChanged() {
    // The fields tell of their first text while the dialog is being made.
    if (!m_ready) {
        return;
    }
    SiteForm form;
    // Range wins, then DHCP; if no radio button is checked, the choice falls to Plan.
    form.choice = IsDlgButtonChecked(Handle(), IDC_SITE_RANGE) == BST_CHECKED  ? SiteChoice::Range
                  : IsDlgButtonChecked(Handle(), IDC_SITE_DHCP) == BST_CHECKED ? SiteChoice::Dhcp
                                                                               : SiteChoice::Plan;
    form.first = AddressText(IDC_SITE_FIRST);
    form.mask = AddressText(IDC_SITE_MASK);
    form.gateway = AddressText(IDC_SITE_GATEWAY);
    form.dns = AddressText(IDC_SITE_DNS);
    m_presenter.FormChanged(form);
}

void CSiteDlg::ShowCaption(const std::string& caption) {
    SetWindowTextW(Handle(), Wide(caption).c_str());
}

void CSiteDlg::ShowRows(const std::vector<SitePlanRow>& rows) {
    // The row count is set before any cell, so every row index below exists. The columns are
    // fitted once, after all cells are filled.
    m_table.SetRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const SitePlanRow& row = rows[i];
        const std::string cells[] = {row.id, row.name, row.now, row.after, row.check};
        for (int column = ID; column <= CHECK; ++column) {
            m_table.SetCell(i, column, Wide(cells[column]));
        }
    }
    m_table.FitColumns();
}

void CSiteDlg::ShowNotes(const std::vector<std::string>& lines) {
    std::string notes;
    for (const std::string& line : lines) {
        // The lines are joined with CRLF, the break an edit control shows. For example {"a","b"}
        // becomes "a\r\nb", and no lines empties the notes.
        notes += (notes.empty() ? "" : "\r\n") + line;
    }
    SetItemText(IDC_PLAN_NOTES, Wide(notes));
}

void CSiteDlg::EnableRange(bool enabled) {
    for (const int field : ADDRESS_FIELDS) {
        EnableWindow(Item(field), enabled ? TRUE : FALSE);
    }
}

void CSiteDlg::EnableApply(bool enabled) {
    EnableWindow(Item(IDC_APPLY), enabled ? TRUE : FALSE);
}

void CSiteDlg::ShowWatchRest(bool offered, bool checked) {
    EnableWindow(Item(IDC_WATCH_REST), offered ? TRUE : FALSE);
    CheckDlgButton(Handle(), IDC_WATCH_REST, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CSiteDlg::SelectChoice(SiteChoice choice) {
    CheckRadioButton(Handle(), IDC_SITE_RANGE, IDC_SITE_PLAN,
                     choice == SiteChoice::Range  ? IDC_SITE_RANGE
                     : choice == SiteChoice::Dhcp ? IDC_SITE_DHCP
                                                  : IDC_SITE_PLAN);
}

void CSiteDlg::ShowPlanName(const std::string& path) {
    SetItemText(IDC_PLAN_NAME, Wide(path));
}

// Every input, Apply included, is greyed. Cancel and Save Report are left alone, and the last
// column's heading changes from Check to Result for the outcomes that follow.
void CSiteDlg::LockForm() {
    for (const int id : {IDC_SITE_RANGE, IDC_SITE_DHCP, IDC_SITE_PLAN, IDC_SITE_FIRST,
                         IDC_SITE_MASK, IDC_SITE_GATEWAY, IDC_SITE_DNS, IDC_LOAD_PLAN,
                         IDC_SITE_PASSWORD, IDC_WATCH_REST, IDC_APPLY}) {
        EnableWindow(Item(id), FALSE);
    }
    m_table.SetHeading(CHECK, L"Result");
}

void CSiteDlg::ClearPassword() {
    SetItemText(IDC_SITE_PASSWORD, L"");
}

void CSiteDlg::ShowOutcome(std::size_t row, const std::string& outcome) {
    // An outcome for a row past the table's end is dropped instead of written.
    if (static_cast<int>(row) < m_table.Rows()) {
        m_table.SetCell(static_cast<int>(row), CHECK, Wide(outcome));
    }
}

void CSiteDlg::EnableReport(bool enabled) {
    EnableWindow(Item(IDC_SAVE_REPORT), enabled ? TRUE : FALSE);
}

std::optional<std::string> CSiteDlg::ChoosePlanFile() {
    return CFileChooser::Open(
        Handle(), CFileChooser::Filter({{L"Plans (*.csv)", L"*.csv"}, {L"All files", L"*.*"}}));
}

// Offers plan-report.csv as the name, with CSV or JSON. The csv argument is the default extension
// when the typed name has none.
std::optional<std::string> CSiteDlg::ChooseReportFile() {
    return CFileChooser::Save(
        Handle(), L"plan-report.csv",
        CFileChooser::Filter({{L"CSV (*.csv)", L"*.csv"}, {L"JSON (*.json)", L"*.json"}}), L"csv");
}

void CSiteDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, Handle());
}

}  // namespace vantrel
