#pragma once
// The command line that repeats the form's divergence analysis in a terminal: `wingdiv divergence`
// with one option for each field whose text differs from its initial text. The values are quoted
// for a POSIX shell where they need it, so the line can be pasted as it is.

#include <string>
#include <string_view>

#include "core/wing_params.hpp"

namespace wing {

// `text` as one word of a POSIX shell: as it stands when every byte is a letter, a digit or one of
// `_ @ % + = : , . / -` (and the text is not empty); otherwise in single quotes, each `'` inside
// written as '\''. The shell gives the command back exactly these bytes.
std::string shell_quote(std::string_view text);

// "wingdiv divergence" followed by `--key=value` for every text that differs from its initial
// text, in table order. The `=` form keeps a value that starts with `-` (a negative number) a value.
std::string divergence_command(const FormTexts& texts);

} // namespace wing
