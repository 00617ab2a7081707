// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/list_filter.h"

#include <algorithm>
#include <limits>

#include "cameras/camera_line.h"
#include "protocol/address_text.h"
#include "protocol/shown_text.h"
#include "protocol/text_field.h"

namespace vantrel {

namespace {

// Marks a record that an edit dropped; no real record number can reach the largest size_t.
constexpr std::size_t GONE = std::numeric_limits<std::size_t>::max();

// The small letter of a capital of the Latin, Greek and Cyrillic letters
// that UTF-8 writes in two bytes, as people name cameras in their own
// language ("ÉTAGE 2", "Küche", "Камера 5"), and σ for a word's last ς;
// any other character is itself.
char32_t SmallLetter(char32_t c) {
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (in(0xC0, 0xDE) && c != 0xD7) {  // À..Þ but ×
        return c + 0x20;
    }
    // In these blocks capital and small letter alternate with the capital on the even code point,
    // so the small one is c + 1; a small letter is odd and falls through unchanged.
    if ((in(0x100, 0x12F) || in(0x132, 0x137) || in(0x14A, 0x177)) && c % 2 == 0) {
        return c + 1;  // Ā ā, Ą ą, Ő ő, Ş ş, ...
    }
    // In these two blocks the pairing is shifted by one: the capitals sit on odd code points.
    if ((in(0x139, 0x148) || in(0x179, 0x17E)) && c % 2 == 1) {
        return c + 1;  // Ĺ ĺ, Ł ł, Ń ń, Ź ź, Ž ž
    }
    if (c == 0x178) {  // Ÿ
        return 0xFF;
    }
    // 0x3A2 is left out because c + 0x20 would land on ς at 0x3C2.
    if ((in(0x391, 0x3A9) && c != 0x3A2) || in(0x410, 0x42F)) {
        return c + 0x20;  // Α..Ω, А..Я
    }
    // Final sigma is folded into σ so that a search for σ also finds words that end in ς.
    if (c == 0x3C2) {  // ς
        return 0x3C3;
    }
    // These capitals sit 0x50 below their small letters, not 0x20 as А..Я do.
    if (in(0x400, 0x40F)) {
        return c + 0x50;  // Ѐ..Џ
    }
    return c;
}

// Lowers the case of a UTF-8 text in place: ASCII letters, and the two-byte
// letters above, whose small letters take two bytes too. Other bytes stay.
void ToLower(std::string& text) {
    // Each letter handled keeps its byte count, so the text is changed in place and its size never
    // changes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 'A' && lead <= 'Z') {
            text[i] = static_cast<char>(lead - 'A' + 'a');
            continue;
        }
        // Only leads 0xC2..0xDF start a two-byte sequence; a lead that is the last byte has no
        // trail and is left as it is.
        if (lead < 0xC2 || lead > 0xDF || i + 1 == text.size()) {
            continue;
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        // A trail that is not a continuation byte means broken UTF-8: the lead stays, and the next
        // byte is examined on its own.
        if ((trail & 0xC0) != 0x80) {
            continue;
        }
        // É is 0xC3 0x89: (3 << 6) | 0x09 = 0xC9, which becomes 0xE9; written back, that gives
        // 0xC3 0xA9, which is é.
        const char32_t small = SmallLetter(char32_t(lead & 0x1F) << 6 | (trail & 0x3F));
        text[i] = static_cast<char>(0xC0 | small >> 6);
        // Every result of SmallLetter stays below 0x800, so two bytes hold it; i moves past the
        // trail so the trail is not read as a lead.
        text[++i] = static_cast<char>(0x80 | (small & 0x3F));
    }
}

// A text that is empty or all spaces gives an empty view, which leaves the filter inactive; "  Cam
// 1 \n" gives "Cam 1".
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n";
    const std::size_t first = text.find_first_not_of(SPACE);
    return first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

// Each record's number after the edit, or GONE; `before` records before it.
std::vector<std::size_t> Renumbering(const ListEdit& edit, std::size_t before) {
    // dropped must hold runs in ascending order, numbered before the edit and not overlapping.
    // With before = 6 and dropped {(1,2), (4,1)}: 0→0, 1 and 2→GONE, 3→1, 4→GONE, 5→2.
    std::vector<std::size_t> after(before, GONE);
    std::size_t next = 0;
    std::size_t from = 0;
    for (const auto& [first, count] : edit.dropped) {
        for (std::size_t record = from; record < std::min(first, before); ++record) {
            after[record] = next++;
        }
        from = first + count;
    }
    for (std::size_t record = from; record < before; ++record) {
        after[record] = next++;
    }
    return after;
}

// Lines must come in ascending order, and adjacent ones join a single run: dropping 3, 4 and then
// 6 gives {(3,2), (6,1)}.
void DropLine(ListEdit& edit, std::size_t line) {
    if (!edit.dropped.empty() && edit.dropped.back().first + edit.dropped.back().second == line) {
        ++edit.dropped.back().second;
    } else {
        edit.dropped.emplace_back(line, 1);
    }
}

}  // namespace

std::vector<int> CListFilter::SetText(std::string_view text, const std::vector<int>& selected) {
    std::string needle(Trimmed(text));
    ToLower(needle);
    // The same needle after trimming and lowering, such as "Cam " after "cam", leaves the lines as
    // they were, so the selection comes back unchanged.
    if (needle == m_needle) {
        return selected;
    }
    // Selected lines are turned into records under the old needle, before m_shown is rebuilt;
    // lines out of range are ignored.
    std::vector<std::size_t> chosen;
    for (const int line : selected) {
        if (line >= 0 && static_cast<std::size_t>(line) < Lines()) {
            chosen.push_back(RecordOf(static_cast<std::size_t>(line)));
        }
    }
    m_needle = std::move(needle);
    m_shown.clear();
    std::vector<int> lineOf(m_records.size(), -1);
    for (std::size_t record = 0; record < m_records.size(); ++record) {
        // With an empty needle each record is its own line, and m_shown stays empty.
        if (!Active()) {
            lineOf[record] = static_cast<int>(record);
        } else if (Matches(record)) {
            lineOf[record] = static_cast<int>(m_shown.size());
            m_shown.push_back(record);
        }
    }
    std::vector<int> lines;
    for (const std::size_t record : chosen) {
        if (lineOf[record] >= 0) {
            lines.push_back(lineOf[record]);
        }
    }
    // chosen follows the old line order, which after Follow need not ascend by record, so the
    // lines are sorted to keep the ascending order callers pass in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::size_t CListFilter::Lines() const {
    return Active() ? m_shown.size() : m_records.size();
}

std::size_t CListFilter::RecordOf(std::size_t line) const {
    return Active() ? m_shown[line] : line;
}

const CameraRecord& CListFilter::Record(std::size_t line) const {
    return m_records[RecordOf(line)];
}

ListEdit CListFilter::Follow(const ListEdit& edit) {
    const std::size_t after = m_records.size();
    // With 10 records now, 2 added and 3 dropped, there were 10 - 2 + 3 = 11 before.
    const std::size_t before = after - edit.added + edit.DroppedLines();
    const std::vector<std::size_t> renumbered = Renumbering(edit, before);
    // Cached words only move when something was dropped. With nothing dropped the old indices stay
    // valid, and resize appends empty entries for added records.
    if (!edit.dropped.empty()) {
        std::vector<std::string> words(after);
        for (std::size_t record = 0; record < std::min(before, m_words.size()); ++record) {
            if (renumbered[record] != GONE) {
                words[renumbered[record]] = std::move(m_words[record]);
            }
        }
        m_words = std::move(words);
    }
    m_words.resize(after);
    std::vector<bool> changed(after);
    for (const std::size_t record : edit.changed) {
        if (record < after) {
            // A cleared entry is rebuilt from the changed record by Matches.
            m_words[record].clear();
            changed[record] = true;
        }
    }
    // While inactive, line i is record i, so the record edit already is the line edit.
    if (!Active()) {
        return edit;
    }

    ListEdit lines;
    std::vector<bool> shown(after);
    std::vector<std::size_t> next;
    next.reserve(m_shown.size() + edit.added);
    // A line whose record went, or changed and no longer holds the needle, is dropped under its
    // old line number; one that changed and still matches is reported as changed at its new line.
    for (std::size_t line = 0; line < m_shown.size(); ++line) {
        const std::size_t record = renumbered[m_shown[line]];
        if (record == GONE || (changed[record] && !Matches(record))) {
            DropLine(lines, line);
            continue;
        }
        if (changed[record]) {
            lines.changed.push_back(next.size());
        }
        shown[record] = true;
        next.push_back(record);
    }
    // Hidden records that changed and now match, then added records that match, are put at the
    // end, so no kept line moves.
    const std::size_t stayed = next.size();
    for (const std::size_t record : edit.changed) {
        if (record < after && !shown[record] && Matches(record)) {
            next.push_back(record);
        }
    }
    for (std::size_t record = after - edit.added; record < after; ++record) {
        if (Matches(record)) {
            next.push_back(record);
        }
    }
    lines.added = next.size() - stayed;
    m_shown = std::move(next);
    return lines;
}

bool CListFilter::Matches(std::size_t record) const {
    // The cache can be shorter than m_records, as before any Follow; it grows here with empty
    // entries, which mean not built yet.
    if (m_words.size() < m_records.size()) {
        m_words.resize(m_records.size());
    }
    std::string& words = m_words[record];
    // Built words always hold four line breaks, so an empty entry always means not built yet.
    if (words.empty()) {
        const CameraRecord& camera = m_records[record];
        // A line between fields, so that a text never matches across two.
        words = ShownText(FieldText(camera.alias)) + '\n' + ShownText(FieldText(camera.id)) + '\n' +
                DottedQuad(camera.ip) + '\n' + WebAddress(camera) + '\n' + CameraStatusText(camera);
        ToLower(words);
    }
    return words.find(m_needle) != std::string::npos;
}

}  // namespace vantrel
