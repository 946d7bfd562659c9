#include "core/log_lines.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/utf8.hpp"

namespace wing {
namespace {

// Code points and UTF-16 code units of well-formed UTF-8 in one pass: an appended line is counted
// both ways, a million times in a long sweep.
std::pair<std::size_t, std::int64_t> code_points_and_units(std::string_view s) {
    std::size_t points = 0, beyond_bmp = 0;
    for (unsigned char c : s) {
        points += (c & 0xC0) != 0x80;
        beyond_bmp += c >= 0xF0;
    }
    return {points, std::int64_t(points + beyond_bmp)};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

// A log line is mostly ASCII: runs of it are passed over eight bytes at a time, since every line of a
// sweep is checked as it is appended.
bool is_valid_utf8(std::string_view bytes) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(data[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = decode_utf8(bytes.substr(i)).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Decoding resumes at the byte after a malformed lead byte, so that a continuation byte left over
// from a cut sequence is a replacement character of its own: what the window's decoder shows.
std::string repair_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::string repaired;
    repaired.reserve(bytes.size() + 2 * kReplacement.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = decode_utf8(bytes.substr(i)).length;
        if (length == 0) {
            repaired += kReplacement;
            ++i;
        } else {
            repaired += bytes.substr(i, length);
            i += length;
        }
    }
    return repaired;
}

std::size_t utf8_code_points(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

std::int64_t utf16_units(std::string_view utf8) {
    std::int64_t n = 0;
    for (unsigned char c : utf8) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return n;
}

LogLines::LogLines(std::size_t block_bytes, std::size_t reserved_lines) : block_bytes_(std::max<std::size_t>(1, block_bytes)) {
    lines_.reserve(reserved_lines);
}

void LogLines::append(std::string_view utf8, int columns) {
    // Places in the text are counted from the bytes, which holds for well-formed UTF-8 only: any other
    // bytes are stored as the replacement characters that decoding would show for them.
    std::string repaired;
    if (!is_valid_utf8(utf8)) {
        repaired = repair_utf8(utf8);
        utf8 = repaired;
    }
    if (lines_.size() % kLinesPerMark == 0) marks_.push_back(characters_);
    if (utf8.empty()) {
        lines_.push_back(LineRef{0, 0, 0});
    } else {
        if (utf8.size() > block_capacity_ - block_used_) {
            block_capacity_ = std::max(block_bytes_, utf8.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_capacity_));
            block_bytes_held_ += block_capacity_;
            block_used_ = 0;
        }
        std::copy(utf8.begin(), utf8.end(), blocks_.back().get() + block_used_);
        lines_.push_back(LineRef{std::uint32_t(blocks_.size() - 1), std::uint32_t(block_used_), std::uint32_t(utf8.size())});
        block_used_ += utf8.size();
    }
    const auto [length, units] = code_points_and_units(utf8);
    characters_ += units + 1;
    const bool longer = length > longest_line_;
    longest_line_ = std::max(longest_line_, length);
    if (!row_before_.empty()) {
        row_before_.push_back(total_rows_);
        total_rows_ += std::size_t(rows_of(utf8, columns));
    } else if (longer && longest_line_ > std::size_t(columns)) {
        rebuild_rows(columns); // the first line that wraps: count rows line by line from now on
    } else {
        total_rows_ = size();
    }
}

std::string_view LogLines::line(std::size_t i) const {
    const LineRef& ref = lines_[i];
    if (ref.length == 0) return {}; // an empty line owns no bytes, and maybe no block exists yet
    return std::string_view(blocks_[ref.block].get() + ref.offset, ref.length);
}

// ---- places in the text -------------------------------------------------------------------------

LogPosition LogLines::clamped(LogPosition place) const {
    if (place.line >= size()) return {size(), 0};
    place.column = std::clamp<std::int64_t>(place.column, 0, line_units(place.line));
    return place;
}

LogPosition LogLines::position_at(std::int64_t offset) const {
    if (offset <= 0 || lines_.empty()) return {0, 0};
    if (offset >= characters_) return {size(), 0};
    const std::size_t mark = std::size_t(std::upper_bound(marks_.begin(), marks_.end(), offset) - marks_.begin()) - 1;
    std::int64_t start = marks_[mark];
    for (std::size_t line = mark * kLinesPerMark;; ++line) {
        const std::int64_t length = line_units(line);
        if (offset <= start + length) return {line, offset - start};
        start += length + 1;
    }
}

std::int64_t LogLines::offset_of(LogPosition place) const {
    place = clamped(place);
    if (place.line >= size()) return characters_;
    const std::size_t mark = place.line / kLinesPerMark;
    std::int64_t start = marks_[mark];
    for (std::size_t line = mark * kLinesPerMark; line < place.line; ++line) start += line_units(line) + 1;
    return start + place.column;
}

// ---- rows ---------------------------------------------------------------------------------------

std::vector<std::string_view> LogLines::wrap(std::string_view s, int cols) {
    std::vector<std::string_view> rows;
    cols = std::max(cols, 1);
    while (utf8_code_points(s) > std::size_t(cols)) {
        // Byte offset of the first code point that does not fit.
        std::size_t cut = 0;
        for (int n = 0; cut < s.size(); ++cut) {
            if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) continue;
            if (n == cols) break;
            ++n;
        }
        // Break at the last blank that keeps the row within the width (the blank itself may be the
        // first character that does not fit); a word longer than a row is cut.
        const std::size_t space = s.substr(0, cut + 1).find_last_of(' ');
        const std::size_t end = (space == std::string_view::npos || space == 0) ? cut : space;
        rows.push_back(s.substr(0, end));
        s.remove_prefix(end);
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    }
    rows.push_back(s);
    return rows;
}

int LogLines::rows_of(std::string_view utf8, int columns) {
    return utf8_code_points(utf8) <= std::size_t(std::max(columns, 1)) ? 1 : int(wrap(utf8, columns).size());
}

std::vector<std::string_view> LogLines::rows_of_line(std::size_t i, int columns) const {
    return row_before_.empty() ? std::vector<std::string_view>{line(i)} : wrap(line(i), columns);
}

void LogLines::rebuild_rows(int columns) {
    row_before_.clear();
    total_rows_ = size();
    if (longest_line_ <= std::size_t(columns)) return; // nothing wraps: one row per line
    row_before_.reserve(size());
    std::size_t rows = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        row_before_.push_back(rows);
        rows += std::size_t(rows_of(line(i), columns));
    }
    total_rows_ = rows;
}

std::size_t LogLines::first_row_of(std::size_t line) const {
    if (row_before_.empty()) return std::min(line, total_rows_);
    return line < row_before_.size() ? row_before_[line] : total_rows_;
}

LogLines::LineAtRow LogLines::line_at_row(std::size_t row) const {
    if (row_before_.empty()) return {row, row};
    std::size_t line = std::size_t(std::upper_bound(row_before_.begin(), row_before_.end(), row) - row_before_.begin());
    line = line > 0 ? line - 1 : 0;
    return {line, line < row_before_.size() ? row_before_[line] : total_rows_};
}

std::size_t LogLines::memory_bytes() const {
    return block_bytes_held_ + blocks_.capacity() * sizeof(blocks_[0]) + lines_.capacity() * sizeof(LineRef) +
           marks_.capacity() * sizeof(std::int64_t) + row_before_.capacity() * sizeof(std::size_t);
}

} // namespace wing
