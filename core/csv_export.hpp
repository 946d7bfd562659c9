#pragma once
// The CSV export of a quantity along the span: UTF-8 without byte-order mark, CR LF after every
// record, fields quoted only where they need it, numbers in fixed point with six decimals. The record
// joiners here serve every table the program writes as text.

#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/span_quantity.hpp"

namespace wing {

// "Speed_{:.1f}_[m_s].csv": the name of the export file of speed v.
std::string csv_file_name(double v);

// A field as it stands in a record: enclosed in double quotes, with inner quotes doubled, only if
// it holds a comma, a double quote, CR or LF.
std::string csv_field(std::string_view field);

// How the cells of a line are joined: the CSV file's commas, quotes and CR LF, or the tab-separated
// text that spreadsheets take from the clipboard.
struct RecordFormat {
    char separator;
    std::string_view end;
    bool quote; // quote cells as csv_field does
};
inline constexpr RecordFormat kCsvRecord{',', "\r\n", true};
inline constexpr RecordFormat kTsvRecord{'\t', "\n", false};

// Appends one line: the cells (anything a string_view is made from) joined as `format` says.
template <typename Cells>
void append_record(std::string& out, const Cells& cells, RecordFormat format = kCsvRecord) {
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) out.push_back(format.separator);
        const std::string_view text(cell);
        if (format.quote) out += csv_field(text);
        else out += text;
        first = false;
    }
    out += format.end;
}
inline void append_record(std::string& out, std::initializer_list<std::string_view> cells,
                          RecordFormat format = kCsvRecord) {
    append_record<std::initializer_list<std::string_view>>(out, cells, format);
}

// Appends one CSV record of numbers, each in fixed point with six decimals (a number never needs
// quoting). Allocates nothing when `out` has the room.
void append_csv_numbers(std::string& out, std::initializer_list<double> values);

// The whole file's content: "Speed {:.1f} [m/s]", the header "y [m]" and the quantity's (for the
// twist "θ [°]"), one record a station.
std::string csv_content(double v, const SpanQuantity& quantity);

// Failure to create, write or close the file; what() is the system's description with the name.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `content` to `path` byte for byte, as a whole or not at all: through a temporary file in the
// same folder that replaces the old file only once it is complete (core/file_io.hpp). Throws
// ExportError on any failure; the previous file, if any, is then left as it was.
void write_text_file(const std::string& path, std::string_view content);

// Creates or truncates `path` and writes csv_content into it. Throws ExportError on any failure.
void write_csv(const std::string& path, double v, const SpanQuantity& quantity);

} // namespace wing
