// The sweep log's line store: lines kept whole and in order whatever their length and the block they
// fall in, malformed UTF-8 repaired as a window shows it, places in the text found from any offset and
// back, rows counted as lines wrap, and a million lines within a bounded memory.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/log_lines.hpp"

namespace {

using wing::LogLines;
using wing::LogPosition;

constexpr int kWide = 1000; // columns at which no test line wraps

// ---- appending and reading back -----------------------------------------------------------------

struct AppendCase {
    const char* name;
    std::vector<std::string> lines;
    std::int64_t characters; // UTF-16 code units, a line feed after every line
    friend void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }
};

class Append : public testing::TestWithParam<AppendCase> {};

TEST_P(Append, KeepsEveryLineAndCountsItsCharacters) {
    LogLines store;
    for (const auto& line : GetParam().lines) store.append(line, kWide);
    ASSERT_EQ(store.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < store.size(); ++i) EXPECT_EQ(store.line(i), GetParam().lines[i]) << "line " << i;
    EXPECT_EQ(store.characters(), GetParam().characters);
    EXPECT_EQ(store.total_rows(), store.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Append,
    testing::Values(AppendCase{"nothing", {}, 0},
                    AppendCase{"an empty first line", {"", "after"}, 1 + 6},
                    AppendCase{"only an empty line", {""}, 1},
                    AppendCase{"empty lines between text", {"one", "", "", "two"}, 4 + 1 + 1 + 4},
                    // θ, ° and – take two or three bytes each but one UTF-16 unit.
                    AppendCase{"a sweep step", {"V =     1.00 m/s   tip θ =    -0.0123°"}, 38 + 1},
                    AppendCase{"dashes", {"Ready – press Start"}, 19 + 1},
                    // Beyond the Basic Multilingual Plane: four bytes, two UTF-16 units.
                    AppendCase{"beyond the BMP", {"\xF0\x9F\x98\x80x"}, 3 + 1}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// ---- UTF-8 repair -------------------------------------------------------------------------------

struct RepairCase {
    const char* name;
    std::string bytes;
    std::string stored; // as a window decodes and shows the bytes
    friend void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kFFFD = "\xEF\xBF\xBD";

class Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Repair, StoresWhatAWindowShows) {
    LogLines store;
    store.append(GetParam().bytes, kWide);
    store.append("next", kWide);
    EXPECT_EQ(store.line(0), GetParam().stored);
    EXPECT_EQ(store.line(1), "next");
    EXPECT_TRUE(wing::is_valid_utf8(store.line(0)));
    // Every count is taken from the repaired bytes: one code unit per replacement character.
    EXPECT_EQ(store.characters(), wing::utf16_units(GetParam().stored) + 1 + 5);
    EXPECT_EQ(store.offset_of({1, 0}), wing::utf16_units(GetParam().stored) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Repair,
    testing::Values(
        RepairCase{"well formed stays", "tip θ = 1°", "tip θ = 1°"},
        RepairCase{"a noncharacter is well formed", "a\xEF\xBF\xBE", "a\xEF\xBF\xBE"},
        RepairCase{"a byte order mark alone stays", "\xEF\xBB\xBFok", "\xEF\xBB\xBFok"},
        RepairCase{"a stray continuation byte", "a\x80z", "a" + kFFFD + "z"},
        RepairCase{"a bad byte after a long ASCII run", "V =     1.00 m/s\xFFtip", "V =     1.00 m/s" + kFFFD + "tip"},
        RepairCase{"a Latin-1 byte", "caf\xE9", "caf" + kFFFD},
        RepairCase{"a sequence cut at the end", "x\xCE", "x" + kFFFD},
        // The lead byte is one replacement; the continuation bytes left over, one each.
        RepairCase{"a sequence cut short by ASCII", "\xE2\x80x", kFFFD + kFFFD + "x"},
        RepairCase{"an overlong slash", "\xC0\xAF", kFFFD + kFFFD},
        RepairCase{"an overlong three-byte form", "\xE0\x80\x80", kFFFD + kFFFD + kFFFD},
        RepairCase{"a surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        RepairCase{"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        RepairCase{"a byte that never leads", "\xFF", kFFFD},
        RepairCase{"a zero byte is kept", std::string("a\0\xFF", 3), std::string("a\0", 2) + kFFFD},
        // A byte order mark before malformed bytes is dropped with them, as the decoder drops it.
        RepairCase{"a byte order mark before malformed bytes", "\xEF\xBB\xBF\xFFok", kFFFD + "ok"},
        RepairCase{"a byte order mark inside malformed bytes", "\xFF\xEF\xBB\xBF", kFFFD + "\xEF\xBB\xBF"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// ---- blocks -------------------------------------------------------------------------------------

// With blocks of 16 bytes, lines fill them up, do not fit the rest of one, or are longer than a block
// (and get one of their own): each is read back whole, and the lines after it too.
TEST(Blocks, LinesAcrossBlockBoundariesStayWhole) {
    LogLines store(16, 0);
    std::vector<std::string> lines;
    for (std::size_t length : {10, 6, 5, 12, 16, 0, 17, 40, 1, 15, 3, 0, 16}) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i) line += char('a' + (lines.size() + i) % 26);
        lines.push_back(line);
        store.append(line, kWide);
    }
    ASSERT_EQ(store.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(store.line(i), lines[i]) << "line " << i;
}

// A line that the earlier ones leave no room for in its block starts a new one; its multibyte
// characters are never split between two blocks.
TEST(Blocks, MultibyteLineAtABlockEnd) {
    LogLines store(8, 0);
    store.append("abcde", kWide);
    store.append("θθ", kWide); // 4 bytes: 3 left in the block
    store.append("°", kWide);
    EXPECT_EQ(store.line(0), "abcde");
    EXPECT_EQ(store.line(1), "θθ");
    EXPECT_EQ(store.line(2), "°");
    EXPECT_EQ(store.offset_of({2, 0}), 6 + 3);
}

// ---- places in the text -------------------------------------------------------------------------

// Lines of random pieces with known UTF-16 lengths, over several marks: every offset of the text maps
// to the place that a plain walk over the lines finds, and back.
TEST(Places, EveryOffsetAndBackOverSeveralMarks) {
    struct Piece {
        const char* utf8;
        int units;
    };
    const Piece pieces[] = {{"a", 1}, {" ", 1}, {"θ", 1}, {"°", 1}, {"\xF0\x9F\x98\x80", 2}};
    std::mt19937 random(27);
    LogLines store;
    std::vector<std::int64_t> lengths;
    const std::size_t lines = 3 * LogLines::kLinesPerMark + 17;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line;
        std::int64_t units = 0;
        for (std::size_t n = random() % 6; n > 0; --n) { // empty lines too
            const Piece& piece = pieces[random() % std::size(pieces)];
            line += piece.utf8;
            units += piece.units;
        }
        store.append(line, kWide);
        lengths.push_back(units);
    }
    std::int64_t offset = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::int64_t column = 0; column <= lengths[line]; ++column, ++offset) {
            const LogPosition place{line, column};
            ASSERT_EQ(store.position_at(offset), place) << "offset " << offset;
            ASSERT_EQ(store.offset_of(place), offset) << "line " << line << ", column " << column;
        }
    }
    EXPECT_EQ(store.characters(), offset);
    EXPECT_EQ(store.position_at(offset), (LogPosition{lines, 0}));
    EXPECT_EQ(store.position_at(offset + 5), (LogPosition{lines, 0}));
    EXPECT_EQ(store.position_at(-3), (LogPosition{0, 0}));
}

TEST(Places, ClampedToTheText) {
    LogLines store;
    store.append("abc", kWide);
    store.append("θ", kWide);
    EXPECT_EQ(store.clamped({0, 7}), (LogPosition{0, 3}));
    EXPECT_EQ(store.clamped({1, -2}), (LogPosition{1, 0}));
    EXPECT_EQ(store.clamped({9, 4}), (LogPosition{2, 0}));
    EXPECT_EQ(store.offset_of({0, 7}), 3);
    EXPECT_EQ(store.offset_of({9, 4}), 6);
    EXPECT_EQ(LogLines().position_at(3), (LogPosition{0, 0}));
}

// ---- rows ---------------------------------------------------------------------------------------

TEST(Rows, WrapAtWords) {
    const auto rows = LogLines::wrap("alpha beta gamma delta", 11);
    ASSERT_EQ(rows.size(), std::size_t(2));
    EXPECT_EQ(rows[0], "alpha beta");
    EXPECT_EQ(rows[1], "gamma delta");
    EXPECT_EQ(LogLines::wrap("abcdefghij", 4).size(), std::size_t(3));
    EXPECT_EQ(LogLines::wrap("θθθθ θθ", 4)[1], "θθ");
    EXPECT_EQ(LogLines::wrap("", 4).size(), std::size_t(1));
}

// Rows are one per line until a line is wider than the columns; from then on each line's rows are
// counted, the first row of every line is found, and every row leads back to its line.
TEST(Rows, IndexFromTheFirstWrappedLine) {
    LogLines store;
    const int columns = 10;
    store.append("short", columns);
    store.append("", columns);
    EXPECT_FALSE(store.wraps());
    EXPECT_EQ(store.total_rows(), std::size_t(2));
    store.append("one two three four five", columns); // 3 rows: "one two", "three four", "five"
    EXPECT_TRUE(store.wraps());
    store.append("x", columns);
    store.append("abcdefghijklmnopqrstuvwxy", columns); // a word cut: 3 rows
    EXPECT_EQ(store.total_rows(), std::size_t(1 + 1 + 3 + 1 + 3));
    const std::vector<std::size_t> first_rows = {0, 1, 2, 5, 6};
    for (std::size_t line = 0; line < store.size(); ++line) EXPECT_EQ(store.first_row_of(line), first_rows[line]);
    EXPECT_EQ(store.first_row_of(store.size()), store.total_rows());
    for (std::size_t row = 0; row < store.total_rows(); ++row) {
        const auto at = store.line_at_row(row);
        EXPECT_EQ(at.first_row, store.first_row_of(at.line)) << "row " << row;
        EXPECT_LE(at.first_row, row);
        EXPECT_LT(row - at.first_row, store.rows_of_line(at.line, columns).size()) << "row " << row;
    }
    EXPECT_EQ(store.line_at_row(100).line, store.size() - 1); // past the end: the last line
    EXPECT_EQ(store.rows_of_line(2, columns), (std::vector<std::string_view>{"one two", "three four", "five"}));

    // Wider, nothing wraps: one row per line again, and rows are lines.
    store.rebuild_rows(80);
    EXPECT_FALSE(store.wraps());
    EXPECT_EQ(store.total_rows(), store.size());
    EXPECT_EQ(store.line_at_row(3).line, std::size_t(3));
    EXPECT_EQ(store.rows_of_line(2, 80), (std::vector<std::string_view>{"one two three four five"}));
}

// ---- a long sweep -------------------------------------------------------------------------------

// A million sweep lines: every one is kept and can be read at random, and the store holds little more
// than the text itself: 12 bytes of index per line (reserved up front), a mark per 256 lines and at
// most one block of a mebibyte not yet filled.
TEST(LongSweep, AMillionLinesWithinBoundedMemory) {
    LogLines store;
    constexpr std::size_t kLines = 1'000'000;
    auto line_of = [](std::size_t i) {
        return "V = " + std::to_string(i) + ".00 m/s   tip θ =    -0.0123°";
    };
    std::size_t text_bytes = 0;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::string line = line_of(i);
        text_bytes += line.size();
        store.append(line, 120);
    }
    ASSERT_EQ(store.size(), kLines);
    std::mt19937 random(1);
    for (int n = 0; n < 1000; ++n) {
        const std::size_t i = random() % kLines;
        ASSERT_EQ(store.line(i), line_of(i));
    }
    const std::size_t bound = text_bytes + 16 * LogLines::kReservedLines + LogLines::kBlockBytes + 64 * 1024;
    EXPECT_LE(store.memory_bytes(), bound) << "text: " << text_bytes << " bytes";
    EXPECT_FALSE(store.wraps());
}

} // namespace
