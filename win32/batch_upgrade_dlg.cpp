// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/batch_upgrade_dlg.h"

#include <commctrl.h>

#include <algorithm>

#include "res/resource_ids.h"
#include "win32/file_chooser.h"
#include "win32/message_box.h"
#include "win32/wide_text.h"

namespace vantrel {

namespace {

// Column indices in the order of the headings given to m_table.Attach; PROGRESS is the column
// DrawProgress paints.
enum Column { ID, NAME, VERSION, PROGRESS, STATE };

}  // namespace

CBatchUpgradeDlg::CBatchUpgradeDlg(CCameraSession& session, std::vector<CameraRecord> cameras)
    : CDialog(IDD_BATCH_UPGRADE), m_presenter(*this, session, std::move(cameras)) {}

bool CBatchUpgradeDlg::OnInitDialog() {
    // The spin allows from 1 to MOST_AT_ONCE cameras at once and starts at SUGGESTED_AT_ONCE.
    SendMessageW(Item(IDC_AT_ONCE_SPIN), UDM_SETRANGE32, 1, CUploadRun::MOST_AT_ONCE);
    SendMessageW(Item(IDC_AT_ONCE_SPIN), UDM_SETPOS32, 0, CUploadRun::SUGGESTED_AT_ONCE);
    m_table.Attach(Item(IDC_UPLOAD_TABLE), {L"ID", L"Name", L"Version", L"Progress", L"State"});
    m_presenter.Open();
    return true;
}

bool CBatchUpgradeDlg::OnCommand(int id, int code) {
    switch (id) {
        case IDC_CHOOSE_IMAGE:
            m_presenter.ChooseImage();
            return true;
        case IDC_START_UPGRADE:
            // The spin's position is clamped to 1..MOST_AT_ONCE before it becomes the count, so
            // the presenter never gets 0 or more than the most; the password goes over as Latin-1.
            m_presenter.Upgrade(Latin1(ItemText(IDC_BATCH_PASSWORD)),
                                static_cast<unsigned>(std::clamp<LRESULT>(
                                    SendMessageW(Item(IDC_AT_ONCE_SPIN), UDM_GETPOS32, 0, 0), 1,
                                    CUploadRun::MOST_AT_ONCE)));
            return true;
        case IDC_STOP_AFTER:
            m_presenter.StopAfterThese();
            return true;
        case IDC_FIRST_ALONE:
            // Only a click passes the box's new state on; the control's other notifications are
            // still claimed as handled.
            if (code == BN_CLICKED) {
                m_presenter.FirstAloneChanged(IsDlgButtonChecked(Handle(), IDC_FIRST_ALONE) ==
                                              BST_CHECKED);
            }
            return true;
        case IDC_SAVE_REPORT:
            m_presenter.SaveReport();
            return true;
        // Enter presses IDOK in a dialog; swallowing it keeps the start of an upgrade to its own
        // button.
        case IDOK:  // Enter starts no upgrade
            return true;
        case IDCANCEL:
            // The close box and Escape too.
            if (m_presenter.MayClose()) {
                EndDialog(IDCANCEL);
            }
            return true;
        default:
            return false;
    }
}

bool CBatchUpgradeDlg::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    if (message != WM_NOTIFY) {
        return false;
    }
    auto& header = *reinterpret_cast<NMHDR*>(lParam);
    // Only the upload table's custom draw is answered here; its stage result goes back through
    // SetResult rather than as the return value.
    if (header.idFrom != IDC_UPLOAD_TABLE || header.code != NM_CUSTOMDRAW) {
        return false;
    }
    SetResult(DrawProgress(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)));
    return true;
}

LRESULT CBatchUpgradeDlg::DrawProgress(NMLVCUSTOMDRAW& draw) {
    // Custom draw comes in stages: asking for item and then subitem notifications at the first two
    // is what brings each cell to the subitem stage below.
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            break;
        default:
            return CDRF_DODEFAULT;
    }
    const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
    // Other columns, and rows whose percent is -1 as ShowRows sets them, draw as usual with their
    // plain text.
    if (draw.iSubItem != PROGRESS || row >= m_percent.size() || m_percent[row] < 0) {
        return CDRF_DODEFAULT;
    }
    RECT cell{};
    // LVM_GETSUBITEMRECT takes the subitem in top and the kind of rectangle in left, and replaces
    // them with the cell's bounds.
    cell.top = draw.iSubItem;
    cell.left = LVIR_BOUNDS;
    SendMessageW(m_table.Handle(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    FillRect(draw.nmcd.hdc, &cell, GetSysColorBrush(COLOR_WINDOW));
    InflateRect(&cell, -2, -2);
    FrameRect(draw.nmcd.hdc, &cell, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT done = cell;
    InflateRect(&done, -1, -1);
    // The filled part is that share of the frame's inside, rounded down: 200 px inside at 37 %
    // fills 74 px.
    done.right = done.left + (done.right - done.left) * m_percent[row] / 100;
    FillRect(draw.nmcd.hdc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Skipping the default keeps the list from drawing the cell's text over the bar.
    return CDRF_SKIPDEFAULT;
}

void CBatchUpgradeDlg::ShowCaption(const std::string& caption) {
    SetWindowTextW(Handle(), Wide(caption).c_str());
}

void CBatchUpgradeDlg::ShowRows(const std::vector<BatchRow>& rows) {
    // Every row starts without a bar until ShowProgress gives it a percent.
    m_percent.assign(rows.size(), -1);
    m_table.SetRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        m_table.SetCell(row, ID, Wide(rows[row].id));
        m_table.SetCell(row, NAME, Wide(rows[row].name));
        m_table.SetCell(row, VERSION, Wide(rows[row].version));
        m_table.SetCell(row, STATE, Wide(rows[row].state));
    }
    m_table.FitColumns();
}

void CBatchUpgradeDlg::ShowImage(const std::string& path, const std::string& kind) {
    SetItemText(IDC_IMAGE_PATH, Wide(path));
    SetItemText(IDC_IMAGE_KIND, Wide(kind));
}

void CBatchUpgradeDlg::ShowProgress(std::size_t row, int percent) {
    // The percent goes both to the bar and, as text such as "37 %", into the cell.
    m_percent[row] = percent;
    m_table.SetCell(static_cast<int>(row), PROGRESS, std::to_wstring(percent) + L" %");
}

void CBatchUpgradeDlg::ShowState(std::size_t row, const std::string& state) {
    m_table.SetCell(static_cast<int>(row), STATE, Wide(state));
}

void CBatchUpgradeDlg::ShowSummary(const std::string& summary) {
    SetItemText(IDC_UPLOAD_SUMMARY, Wide(summary));
}

void CBatchUpgradeDlg::ClearPassword() {
    SetItemText(IDC_BATCH_PASSWORD, L"");
}

void CBatchUpgradeDlg::ShowFirstAlone(bool checked) {
    CheckDlgButton(Handle(), IDC_FIRST_ALONE, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CBatchUpgradeDlg::Enable(const BatchControls& controls) {
    const auto enable = [this](int id, bool on) { EnableWindow(Item(id), on ? TRUE : FALSE); };
    enable(IDC_START_UPGRADE, controls.upgrade);
    // The image, password, count and first-alone controls all follow the single form flag.
    for (const int id :
         {IDC_CHOOSE_IMAGE, IDC_BATCH_PASSWORD, IDC_AT_ONCE, IDC_AT_ONCE_SPIN, IDC_FIRST_ALONE}) {
        enable(id, controls.form);
    }
    enable(IDC_STOP_AFTER, controls.stop);
    enable(IDC_SAVE_REPORT, controls.report);
    enable(IDCANCEL, controls.close);
}

std::optional<std::string> CBatchUpgradeDlg::ChooseImage() {
    return CFileChooser::Open(Handle(), CFileChooser::Filter({{L"Bin Files (*.bin)", L"*.bin"}}));
}

std::optional<std::string> CBatchUpgradeDlg::ChooseReportFile() {
    // Offers upgrade-report.json as the name, shows only .json files, and adds json as the default
    // extension.
    return CFileChooser::Save(Handle(), L"upgrade-report.json",
                              CFileChooser::Filter({{L"JSON (*.json)", L"*.json"}}), L"json");
}

void CBatchUpgradeDlg::Tell(int messageId) {
    CMessageBox::Show(messageId, Handle());
}

}  // namespace vantrel
