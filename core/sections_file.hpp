#pragma once
// The sections of a wing read from a CSV table (see solver/sections.hpp for what they mean).
//
//     # any comment line
//     y,l,GJ,e
//     0,0.8,4.2e5,0.25
//     2.0,0.7,3.1e5,0.25
//     2.0,0.7,1.9e5,0.22      <- y given twice: a step
//     5.0,0.5,0.8e5,0.20
//
// A header names the columns, in any order: y [m], l [m] and GJ [N·m²] are required; EI [N·m²],
// e [–] and ag [1/rad] are optional. Every later line is one row with as many fields as the header;
// a field is read by the form's number rule (read_number) and must be finite. Blank lines and lines
// whose first non-blank character is `#` are skipped; a UTF-8 byte-order mark and CR LF line ends are
// taken. The file rules of the wing file hold: a regular file of at most 1 MiB, UTF-8 text.
//
// A table is refused as a whole with one line "FILE:LINE: column 'KEY': why" (the column named where
// one is at fault): a missing required column, an unknown or repeated column, a row with too few or
// too many fields, a field that is not a number, a y that falls or is given three times, a first y
// that is not 0, a non-positive l, GJ or EI, fewer than two rows.

#include <stdexcept>
#include <string>
#include <string_view>

#include "solver/sections.hpp"

namespace wing {

// A refused table; what() is one line that starts with the file's name.
class SectionsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table of a file's content; `name` names the file in messages. Throws SectionsFileError.
sections::SectionTable parse_sections(std::string_view content, std::string_view name);

// Reads the regular file `path` (at most 1 MiB). Throws SectionsFileError.
sections::SectionTable read_sections_file(const std::string& path);

// The table as CSV (a header of the columns it has, then one row per section, shortest round-trip
// digits), what Python writes for a table given as arrays.
std::string sections_csv(const sections::SectionTable& table);

} // namespace wing
