#pragma once
// The text of a log that may grow to millions of lines, without a window: the lines themselves, the
// offsets that find a place in the text as one string, and the rows the lines take when they wrap.
//
// The text is kept as UTF-8 in blocks that are never moved, so a growing log never stalls its caller
// copying what it already holds; each line lies whole within one block. Places in the text are
// counted in UTF-16 code units (as the toolkit's strings and the accessibility interfaces count them),
// with a line feed after every line; they are derived from the bytes, which is why a line that is not
// well-formed UTF-8 is repaired as it is appended.
//
// Cost: an append copies the line and counts its characters once (plus, while lines wrap, one wrap of
// it); a place is found from the nearest of the marks kept every `kLinesPerMark` lines, so at most
// that many lines are counted again. Not thread-safe: one thread appends and reads.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wing {

// A place in the text: a line and a column in UTF-16 code units within it. The column of the line's
// length is the place of its line end; line `size()`, column 0, is the end of the text.
struct LogPosition {
    std::size_t line;
    std::int64_t column;
    auto operator<=>(const LogPosition&) const = default;
};

// Whether `bytes` are well-formed UTF-8: no stray or missing continuation bytes, no overlong form,
// no surrogate, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as a window would show them, re-encoded: every maximal well-formed sequence kept, and every
// byte that starts no well-formed sequence shown as one U+FFFD replacement character. A byte order mark
// that opens malformed bytes is dropped, as the toolkit's decoder drops it there. Well-formed input
// comes back unchanged.
std::string repair_utf8(std::string_view bytes);

// Code points of well-formed UTF-8, and its length in UTF-16 code units (two for each code point
// beyond the Basic Multilingual Plane, the ones with a four-byte encoding).
std::size_t utf8_code_points(std::string_view utf8);
std::int64_t utf16_units(std::string_view utf8);

class LogLines {
public:
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20; // a mebibyte
    static constexpr std::size_t kLinesPerMark = 256;                 // a few kB of marks for a million lines
    static constexpr std::size_t kReservedLines = std::size_t(1) << 20;

    // `block_bytes`: the size of a block of text (a longer line gets a block of its own length).
    // `reserved_lines`: index entries reserved up front, so that the index is never copied while a
    // long sweep logs (only address space: its pages are touched as lines arrive).
    explicit LogLines(std::size_t block_bytes = kBlockBytes, std::size_t reserved_lines = kReservedLines);

    // Appends one line (UTF-8, without its line end; repaired if it is not well-formed). `columns`:
    // the width in characters (code points) at which rows wrap now.
    void append(std::string_view utf8, int columns);

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    // Line `i` (< size()): valid until the store is destroyed, however many lines follow.
    std::string_view line(std::size_t i) const;
    std::int64_t line_units(std::size_t i) const { return utf16_units(line(i)); } // without the line end
    std::size_t longest_line() const { return longest_line_; }                      // in code points

    // The text as one string, each line followed by a line feed: its length in UTF-16 code units,
    // a place within its bounds, the place at an offset and the offset of a place.
    std::int64_t characters() const { return characters_; }
    LogPosition clamped(LogPosition place) const;
    LogPosition position_at(std::int64_t offset) const;
    std::int64_t offset_of(LogPosition place) const;

    // Rows. While no line is longer than the width, every line is one row and no index is kept; from
    // the first line that wraps on, the row before every line is kept.
    // `utf8` wrapped at word boundaries to rows of at most `columns` characters (code points).
    static std::vector<std::string_view> wrap(std::string_view utf8, int columns);
    static int rows_of(std::string_view utf8, int columns);
    // The rows of line `i` as they are drawn: wrapped while lines wrap, otherwise whole.
    std::vector<std::string_view> rows_of_line(std::size_t i, int columns) const;
    // Counts the rows anew for a new width.
    void rebuild_rows(int columns);
    bool wraps() const { return !row_before_.empty(); }
    std::size_t total_rows() const { return total_rows_; }
    // The first row of `line`; the rows' end for a line past the last.
    std::size_t first_row_of(std::size_t line) const;
    // The line that holds `row`, and that line's first row; rows past the end give the last line
    // (without wrapping, the line of the row's own number, which may be past the end).
    struct LineAtRow {
        std::size_t line, first_row;
    };
    LineAtRow line_at_row(std::size_t row) const;

    // The bytes the store holds (blocks, index, marks and rows), reserved capacity included.
    std::size_t memory_bytes() const;

private:
    struct LineRef {
        std::uint32_t block, offset, length;
    };
    std::size_t block_bytes_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_bytes_held_ = 0; // all blocks together
    std::size_t block_used_ = 0, block_capacity_ = 0;
    std::vector<LineRef> lines_; // an empty line refers to no block (none may exist yet)
    // Offsets in the text as one string where every `kLinesPerMark`-th line starts.
    std::vector<std::int64_t> marks_;
    std::int64_t characters_ = 0;
    std::size_t longest_line_ = 0;
    std::vector<std::size_t> row_before_; // rows above each line; empty while no line wraps
    std::size_t total_rows_ = 0;
};

} // namespace wing
