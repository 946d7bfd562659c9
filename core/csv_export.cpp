#include "core/csv_export.hpp"


#include "core/file_io.hpp"
#include "core/text_format.hpp"

namespace wing {
namespace {

void append_record(std::string& out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out.push_back(',');
        out += csv_field(f);
        first = false;
    }
    out += "\r\n";
}

} // namespace

std::string csv_file_name(double v) { return "Speed_" + fixed_text(v, 0, 1) + "_[m_s].csv"; }

std::string csv_field(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string csv_content(double v, std::span<const double> x, std::span<const double> y) {
    std::string out;
    out.reserve(64 + 24 * x.size());
    append_record(out, {"Speed " + fixed_text(v, 0, 1) + " [m/s]"});
    append_record(out, {"y [m]", "θ [°]"});
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        append_record(out, {fixed_text(x[i], 0, 6), fixed_text(y[i], 0, 6)});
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

void write_csv(const std::string& path, double v, std::span<const double> x, std::span<const double> y) {
    write_text_file(path, csv_content(v, x, y));
}

} // namespace wing
