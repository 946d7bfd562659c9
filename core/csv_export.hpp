#pragma once
// The CSV export of one twist series: UTF-8 without byte-order mark, CR LF after every record,
// fields quoted only where they need it, numbers in fixed point with six decimals.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wing {

// "Speed_{:.1f}_[m_s].csv": the name of the export file of speed v.
std::string csv_file_name(double v);

// A field as it stands in a record: enclosed in double quotes, with inner quotes doubled, only if
// it holds a comma, a double quote, CR or LF.
std::string csv_field(const std::string& field);

// The whole file's content: "Speed {:.1f} [m/s]", the header "y [m]","θ [°]", one record a station.
std::string csv_content(double v, std::span<const double> x, std::span<const double> y);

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
void write_csv(const std::string& path, double v, std::span<const double> x, std::span<const double> y);

} // namespace wing
