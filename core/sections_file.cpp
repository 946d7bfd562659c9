/*
 * Reads a wing's section table from CSV text and writes one back. kColumns maps each header name
 * to the SectionTable vector it fills. parse_sections reads the header into `order`, checks each
 * row field by field and appends the value to its column, then runs the checks that span rows.
 * Every refusal is a SectionsFileError whose text is "file:line: why". sections_csv writes the
 * non-empty columns in kColumns order.
 */
#include "core/sections_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <variant>
#include <vector>

#include "core/file_io.hpp"
#include "core/wing_params.hpp"

namespace wing {
namespace {

using sections::SectionTable;

// The columns a table may have, in the order they are written.
struct Column {
    std::string_view key;
    bool required;
    // Pointer to the member vector of SectionTable that this column fills, used as
    // `table.*values`.
    std::vector<double> SectionTable::*values;
};
constexpr std::array<Column, 6> kColumns{{
    {"y", true, &SectionTable::y},
    {"l", true, &SectionTable::l},
    {"GJ", true, &SectionTable::GJ},
    {"EI", false, &SectionTable::EI},
    {"e", false, &SectionTable::e},
    {"ag", false, &SectionTable::ag},
}};

// Only spaces and tabs are removed; other white space stays in the field.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Every comma splits, so "a,,b" gives "a", "" and "b", and a trailing comma gives an empty last
// field, which then fails as a number.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t comma = line.find(',');
        out.push_back(trim(line.substr(0, comma)));
        if (comma == std::string_view::npos) return out;
        line.remove_prefix(comma + 1);
    }
}

} // namespace

SectionTable parse_sections(std::string_view content, std::string_view name) {
    const std::string file = echo_text(name, 200);
    int number = 0;
    // `number` is captured by reference, so a refusal names the line being read at the moment it
    // is thrown.
    const auto refuse = [&](const std::string& why) { return SectionsFileError(fmt::format("{}:{}: {}", file, number, why)); };
    const auto refuse_column = [&](std::string_view key, const std::string& why) {
        return refuse(fmt::format("column '{}': {}", key, why));
    };

    SectionTable table;
    std::vector<const Column*> order; // the header's columns, in its order
    std::vector<int> row_lines;       // the line of each row, for the checks across rows
    TextLines lines(content);
    while (const auto next = lines.next()) {
        number = lines.number();
        const std::string_view line = *next;
        // Checked before comment lines are skipped, so a comment line is held to the same text
        // rules.
        if (const auto why = text_line_refusal(line)) throw refuse(*why);
        const std::string_view rest = trim(line);
        if (rest.empty() || rest.front() == '#') continue;
        const std::vector<std::string_view> f = fields(rest);
        // The first line that is neither blank nor a comment is the header; every later one is a
        // row.
        if (order.empty()) { // the header
            for (const std::string_view key : f) {
                const Column* column = nullptr;
                for (const Column& c : kColumns)
                    if (c.key == key) column = &c;
                if (!column)
                    throw refuse(fmt::format("unknown column '{}' (the columns are y, l, GJ, EI, e, ag)", echo_text(key)));
                for (const Column* seen : order)
                    if (seen == column) throw refuse_column(key, "given twice");
                order.push_back(column);
            }
            // Required columns are checked as soon as the header is read, before any row.
            for (const Column& c : kColumns)
                if (c.required && std::find(order.begin(), order.end(), &c) == order.end())
                    throw refuse_column(c.key, "missing (a table needs the columns y, l and GJ)");
            continue;
        }
        if (f.size() != order.size())
            throw refuse(fmt::format("{} fields where the header names {} columns", f.size(), order.size()));
        for (std::size_t i = 0; i < f.size(); ++i) {
            const std::string_view key = order[i]->key;
            const auto value = read_number(f[i]);
            const double* v = std::get_if<double>(&value);
            if (!v) throw refuse(unreadable_line(fmt::format("column '{}'", key), f[i]));
            if (!std::isfinite(*v)) throw refuse_column(key, fmt::format("'{}' is not a finite number", echo_text(f[i])));
            // Together with the finite check above, l, GJ and EI must be strictly greater than
            // zero.
            if ((key == "l" || key == "GJ" || key == "EI") && !(*v > 0.0))
                throw refuse_column(key, fmt::format("{} must be positive, found {}", key, echo_text(f[i])));
            // Only the columns the header names receive values, so an optional column left out
            // stays empty.
            std::vector<double>& column = table.*(order[i]->values);
            // y starts at 0 and never falls, and one value may appear at most twice (a step). For
            // example 0, 2, 2, 5 is taken, while 0, 2, 2, 2 is refused at the third 2.
            if (key == "y") {
                const std::vector<double>& y = column;
                if (y.empty() && *v != 0.0) throw refuse_column(key, fmt::format("the first row must be at the root, y = 0, not {}", echo_text(f[i])));
                if (!y.empty() && *v < y.back())
                    throw refuse_column(key, fmt::format("y falls from {:g} to {:g} (y must increase; a step repeats one y)", y.back(), *v));
                if (y.size() >= 2 && *v == y.back() && y[y.size() - 2] == *v)
                    throw refuse_column(key, fmt::format("y = {:g} is given three times (a step repeats one y once)", *v));
            }
            column.push_back(*v);
        }
        // Kept only so that the span check below can name the line of the last row.
        row_lines.push_back(number);
    }
    if (order.empty()) throw refuse("no header: the table names its columns on its first line (y,l,GJ …)");
    if (table.rows() < 2) throw refuse(fmt::format("{} row{}: a table needs at least two rows", table.rows(), table.rows() == 1 ? "" : "s"));
    // A table whose y values are all 0 fails here; `number` is moved back to the last row for the
    // message.
    if (!(table.y.back() > 0.0)) {
        number = row_lines.back();
        throw refuse_column("y", "the last y is the span and must be positive");
    }
    // sections::table_refusal runs only after every line has passed.
    if (auto why = sections::table_refusal(table)) throw refuse(*why); // what no single line shows
    return table;
}

SectionTable read_sections_file(const std::string& path) {
    std::string content;
    try {
        // FileError is rethrown as SectionsFileError, so callers catch a single type.
        content = read_regular_file(path, kMaxReadBytes);
    } catch (const FileError& e) {
        throw SectionsFileError(e.what());
    }
    return parse_sections(content, path);
}

std::string sections_csv(const SectionTable& table) {
    std::vector<const Column*> present;
    // After parsing, y, l and GJ are always filled; an optional column is written only if it holds
    // values.
    for (const Column& c : kColumns)
        if (!(table.*c.values).empty()) present.push_back(&c);
    std::string out;
    for (std::size_t i = 0; i < present.size(); ++i) out += fmt::format("{}{}", i ? "," : "", present[i]->key);
    out += '\n';
    for (std::size_t r = 0; r < table.rows(); ++r) {
        // fmt's "{}" writes a double in its shortest round-trip form.
        for (std::size_t i = 0; i < present.size(); ++i) out += fmt::format("{}{}", i ? "," : "", (table.*present[i]->values)[r]);
        out += '\n';
    }
    return out;
}

} // namespace wing
