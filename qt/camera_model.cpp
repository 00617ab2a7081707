// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/camera_model.h"

#include <algorithm>

#include "cameras/camera_line.h"

namespace vantrel {

// Keeps references to the session and the filter, so both must outlive the model; with m_rows at 0
// the view sees no rows until Follow or Rewrite tells it of some.
CCameraModel::CCameraModel(const CCameraSession& session, const CListFilter& shown, QObject* parent)
    : QAbstractListModel(parent), m_session(session), m_shown(shown) {}

int CCameraModel::rowCount(const QModelIndex& parent) const {
    // Only the root has rows; any valid parent is itself a row, which has no children.
    return parent.isValid() ? 0 : m_rows;
}

QVariant CCameraModel::data(const QModelIndex& index, int role) const {
    // Mid-edit the view may ask about a row the filter no longer shows.
    if (!index.isValid() || index.row() >= m_rows ||
        static_cast<std::size_t>(index.row()) >= m_shown.Lines()) {
        return {};
    }
    const auto line = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            // Made on first ask and kept; an empty string means not yet made, so a record whose
            // text comes out empty is remade on each ask.
            QString& text = m_texts[line];
            if (text.isEmpty()) {
                text = QString::fromStdString(CameraLineText(m_shown.Record(line)));
            }
            return text;
        }
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return QString::fromStdString(CameraDetailsText(
                m_shown.Record(line),
                m_session.SameAddress(m_shown.RecordOf(line), SAME_ADDRESS_NAMED + 1)));
        default:
            return {};
    }
}

void CCameraModel::Follow(const ListEdit& edit) {
    const auto rows = static_cast<int>(m_shown.Lines());
    // When the edit judges a reset cheaper for this many rows, every row is redone at once instead
    // of run by run.
    if (edit.CheaperToRewrite(static_cast<std::size_t>(m_rows))) {
        Rewrite();
        return;
    }
    // Last run first, so that the earlier runs keep their row numbers.
    for (auto run = edit.dropped.rbegin(); run != edit.dropped.rend(); ++run) {
        const auto first = static_cast<int>(run->first);
        // Each run is a first row and a count: a run (3, 2) removes rows 3 and 4.
        beginRemoveRows({}, first, first + static_cast<int>(run->second) - 1);
        m_rows -= static_cast<int>(run->second);
        const auto from = m_texts.begin() + static_cast<std::ptrdiff_t>(run->first);
        m_texts.erase(from, from + static_cast<std::ptrdiff_t>(run->second));
        endRemoveRows();
    }
    for (const std::size_t line : edit.changed) {
        m_texts[line].clear();
    }
    if (!edit.changed.empty()) {
        // One signal spans the lowest to the highest changed row: changed {7, 2, 5} marks rows 2
        // to 7, and rows 3, 4 and 6 just hand back their kept text.
        const auto [first, last] = std::minmax_element(edit.changed.begin(), edit.changed.end());
        emit dataChanged(index(static_cast<int>(*first)), index(static_cast<int>(*last)),
                         {Qt::DisplayRole});
    }
    // rows was read before the drops, so whatever the filter shows past the surviving rows is
    // appended: with 10 rows, a run of 3 dropped and 9 shown, rows 7 and 8 are inserted.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        m_texts.resize(static_cast<std::size_t>(rows));
        endInsertRows();
    }
}

void CCameraModel::Rewrite() {
    beginResetModel();
    m_rows = static_cast<int>(m_shown.Lines());
    m_texts.assign(static_cast<std::size_t>(m_rows), QString());
    endResetModel();
}

void CCameraModel::Clear() {
    beginResetModel();
    m_rows = 0;
    m_texts.clear();
    endResetModel();
}

}  // namespace vantrel
