#pragma once
// The wing of a command-line run: the thirteen texts of the form, filled from the defaults, then from a
// file of `key = value` lines, then from the command line, and read by the form's own number reader.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/wing_params.hpp"

namespace wing::cli {

// Refused input: an unknown key, an unreadable number, a file that cannot be read. what() is one line
// that names the key, the text or the file.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of the thirteen parameters, in table order, before they are read as numbers.
class InputTexts {
public:
    InputTexts(); // the form's initial texts

    // Takes the thirteen texts of a wing file (core/wing_file.hpp); keys the file does not give take
    // the form's initial texts. Throws InputError naming the file and line, and then changes nothing.
    void read_file(const std::string& path);
    void set(std::string_view key, std::string text); // throws InputError for an unknown key
    const std::string& text(Param p) const { return texts_[std::size_t(p)]; }
    const FormTexts& texts() const { return texts_; }

    // All thirteen read as numbers. Throws InputError naming the key and the text.
    WingParams read() const;

private:
    FormTexts texts_;
};

// One number read as the form reads it; `what` names it in the failure (an option or a key), which
// quotes the text cut to a readable length.
double read_value(std::string_view what, std::string_view text);

// A decimal whole number from `low` to `high`, digits only (no sign, blank, point or exponent), or
// nothing; whole_number_refusal says why: "'TEXT' is not a whole number from LOW to HIGH".
std::optional<int> read_whole_number(std::string_view text, int low, int high);
std::string whole_number_refusal(std::string_view text, int low, int high);

} // namespace wing::cli
