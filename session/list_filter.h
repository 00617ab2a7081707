// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/camera_record.h"
#include "session/list_edit.h"

namespace vantrel {

// The lines the camera list shows, found as the user types: with no text,
// line i is record i, as ever; with text, the lines are the cameras whose
// name, id, address, web address or status hold it, whatever its case,
// in the order they came. A camera that comes to hold the text while the
// filter stands is added at the end, as a new camera is, so that no line
// moves under the user; one that stops holding it goes, as a camera that
// went does.
class CListFilter {
  public:
    // records: the session's, which outlive the filter.
    explicit CListFilter(const std::vector<CameraRecord>& records) : m_records(records) {}

    // The text typed, spaces around it ignored. selected: the lines
    // selected until now (ascending); returns the lines that show the same
    // cameras now, those hidden left out.
    std::vector<int> SetText(std::string_view text, const std::vector<int>& selected);
    [[nodiscard]] bool Active() const { return !m_needle.empty(); }

    [[nodiscard]] std::size_t Lines() const;
    // The record a line shows; the line must be one of Lines().
    [[nodiscard]] std::size_t RecordOf(std::size_t line) const;
    [[nodiscard]] const CameraRecord& Record(std::size_t line) const;

    // The records have just changed by `edit`: how the lines change, as a
    // list that shows them must follow.
    [[nodiscard]] ListEdit Follow(const ListEdit& edit);

  private:
    [[nodiscard]] bool Matches(std::size_t record) const;

    const std::vector<CameraRecord>& m_records;
    std::string m_needle;              // in lower case; empty: every camera
    std::vector<std::size_t> m_shown;  // the record of each line, while active
    // Each record's searched words in lower case, made when first needed
    // and kept until its record changes: a keystroke then costs a search
    // through short strings, not thousands of texts made anew.
    mutable std::vector<std::string> m_words;
};

}  // namespace vantrel
