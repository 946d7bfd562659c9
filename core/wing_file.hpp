#pragma once
// The wing file: the thirteen texts of the form as UTF-8 `key = value` lines, then the full model's keys
// (sweep, aileron, root spring, …) that differ from their initial values.
//
//     # 3D Wing Divergence wing file: key = value, G in GPa, α in degrees
//     ag        = 4.774     # ag [1/rad]
//     ...
//
// Blank lines and `#` comments are skipped; values are in the form's units and are read by the
// form's number rule (read_number). A value is written as it stands in its field when that text
// survives the trip (printable, no `#` or `"`, no blank at either end); any other text is written
// in double quotes, with \" \\ \t \n \r and \xHH escapes, so that " 4.774 " or a text holding a `#`
// reads back byte for byte. A quoted value may also be written by hand.
//
// Reading accepts a UTF-8 byte-order mark and CR LF line ends; keys missing from the file keep the
// form's initial texts. The whole file is refused, with one line naming the file, the line and the
// key or text, for an unknown key (the message lists the keys), a key given twice, a line without
// `=`, a value the number rule cannot read, invalid UTF-8, a NUL byte, a CR that ends no CR LF, a
// line over kMaxWingLineBytes, and a file that is not a regular file or is over 1 MiB.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/wing_params.hpp"

namespace wing {

using WingTexts = std::array<std::string, kParamCount>;

// A refused wing file; what() is one line that starts with the file's name.
class WingFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxWingLineBytes = 4096;

// The file's text for these texts (the full model's only where not initial), in table order, LF line ends and a final newline.
// Every text is written, readable or not; reading refuses a text that the number rule refuses.
std::string wing_file_text(const WingTexts& texts);

// The wing as comment lines at the head of a CSV table: every line of wing_file_text(texts) behind
// "# ", ended by CR LF as the table's records are. A table then says which wing it belongs to, a
// reader that skips `#` lines (pandas.read_csv(…, comment='#')) reads its numbers, and the wing file
// comes back by taking the two bytes off the front of each such line.
std::string wing_csv_preamble(const WingTexts& texts);

// The texts of a file's content; `name` names the file in messages. Throws WingFileError.
WingTexts parse_wing_file(std::string_view content, std::string_view name);

// Reads the regular file `path` (at most 1 MiB). Throws WingFileError.
WingTexts read_wing_file(const std::string& path);

// The `sections` path as a wing file at `wing_path` names it: relative to the wing file's folder.
std::string sections_path_for(const std::string& wing_path, const std::string& sections);

// Writes wing_file_text to `path` as a whole or not at all, the sections' path made relative to the
// file's folder (read_wing_file resolves it against that folder and refuses a table that is refused).
// Throws FileError.
void write_wing_file(const std::string& path, const WingTexts& texts);

} // namespace wing
