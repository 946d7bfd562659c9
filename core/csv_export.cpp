/*
 * Turns a span quantity into CSV text and writes it: csv_content puts a title record, a header
 * record and one numeric record per station into a string, and write_csv hands that string to
 * write_text_file, which rethrows the file layer's FileError as ExportError.
 */
#include "core/csv_export.hpp"

#include "core/file_io.hpp"
#include "core/text_format.hpp"

namespace wing {

std::string csv_file_name(double v) { return "Speed_" + fixed_text(v, 0, 1) + "_[m_s].csv"; }

std::string csv_field(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (char c : field) {
        // Each double quote goes in twice, so a"b is written "a""b".
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

void append_csv_numbers(std::string& out, std::initializer_list<double> values) {
    bool first = true;
    for (const double value : values) {
        // A comma goes before every value but the first.
        if (!first) out.push_back(',');
        append_fixed(out, value, 0, 6);
        first = false;
    }
    out += "\r\n";
}

std::string csv_content(double v, const SpanQuantity& quantity) {
    std::string out;
    // Room for the two heading records plus about 24 bytes per station record, so the string
    // seldom grows.
    out.reserve(64 + 24 * quantity.size());
    const std::string title = "Speed " + fixed_text(v, 0, 1) + " [m/s]";
    const std::string header = quantity.header();
    append_record(out, {title});
    append_record(out, {kStationHeader, header});
    for (std::size_t i = 0; i < quantity.size(); ++i) append_csv_numbers(out, {quantity.stations[i], quantity.values[i]});
    return out;
}

void write_text_file(const std::string& path, std::string_view content) {
    // Through a temporary file renamed into place: a failure leaves the previous export whole.
    try {
        write_file_atomically(path, content);
    } catch (const FileError& e) {
        throw ExportError(e.what());
    }
}

void write_csv(const std::string& path, double v, const SpanQuantity& quantity) {
    write_text_file(path, csv_content(v, quantity));
}

} // namespace wing
