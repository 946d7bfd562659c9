#include "core/csv_export.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>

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

[[noreturn]] void fail(const char* what, const std::string& path, int err) {
    throw ExportError(fmt::format("{} '{}': {}", what, path, std::strerror(err)));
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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("Cannot create", path, errno);
    const std::size_t written = std::fwrite(content.data(), 1, content.size(), file);
    const int write_errno = errno;
    const bool flushed = std::fflush(file) == 0;
    const int flush_errno = errno;
    if (written != content.size()) {
        std::fclose(file);
        fail("Cannot write", path, write_errno);
    }
    if (!flushed) {
        std::fclose(file);
        fail("Cannot write", path, flush_errno);
    }
    if (std::fclose(file) != 0) fail("Cannot close", path, errno);
}

void write_csv(const std::string& path, double v, std::span<const double> x, std::span<const double> y) {
    write_text_file(path, csv_content(v, x, y));
}

} // namespace wing
