#include "core/command_line.hpp"

namespace wing {
namespace {

// Bytes that no POSIX shell treats specially anywhere in a word (`=` and `%` included: they mean
// something only in assignments before the command and in job specifications, neither of which an
// option can be).
bool plain_byte(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '_': case '@': case '%': case '+': case '=': case ':': case ',': case '.': case '/': case '-':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string shell_quote(std::string_view text) {
    bool plain = !text.empty();
    for (const char c : text) plain = plain && plain_byte(c);
    if (plain) return std::string(text);
    // Inside single quotes every byte stands for itself; a quote ends the quoting, is given escaped,
    // and the quoting starts again.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string divergence_command(const FormTexts& texts) {
    std::string command = "wingdiv divergence";
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (texts[i] == kWingParams[i].initial || (i >= kFormParamCount && at_initial_value(Param(i), texts[i])))
            continue;
        command += " --";
        command += kWingParams[i].key;
        command += '=';
        command += shell_quote(texts[i]);
    }
    return command;
}

} // namespace wing
