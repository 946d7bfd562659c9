/*
 * Writes a wing's parameter texts as a "key = value" file and reads such a file back into texts,
 * refusing the first line it cannot take with the file name and line number. wing_file_text writes
 * each value bare when bare() says it reads back as itself, and quoted with the escapes that
 * parse_wing_file's quoted-value loop undoes otherwise. read_wing_file and write_wing_file add
 * file access around the parse and the text, and convert the sections path: made absolute from the
 * wing file's folder on reading, made relative to it again on writing. wing_csv_preamble reuses
 * the whole file text as comment lines of a CSV.
 */
#include "core/wing_file.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <variant>

#include "core/file_io.hpp"
#include "core/sections_file.hpp"

namespace wing {
namespace {

// Only space and tab count as blanks, so trim_blanks leaves any other byte at either end of a key
// or value.
bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The C0 codes and DEL; bytes from 0x80 up are not counted here and are judged as UTF-8 instead.
bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A text that reads back as itself when written without quotes.
bool bare(std::string_view text) {
    if (text.empty()) return false;
    const auto printable_ascii = [](unsigned char c) { return c > 0x20 && c < 0x7F; };
    // A blank at either end must be quoted, because the reader trims blanks around a bare value
    // and would lose them.
    if (!printable_ascii(text.front()) || !printable_ascii(text.back())) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // A bare '#' would be read back as the start of a comment (the reader cuts a bare value
        // there), and a leading '"' as the start of a quoted value.
        if (control(c) || c == '#' || c == '"') return false;
        // A length of 0 is taken as a byte that starts no well-formed sequence, which forces
        // quoting.
        const std::size_t length = utf8_sequence_length(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        const std::size_t length = utf8_sequence_length(text, pos);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (control(c) || length == 0) out += fmt::format("\\x{:02X}", unsigned(c));
        else {
            out.append(text.substr(pos, length));
            pos += length;
            continue;
        }
        ++pos;
    }
    return out + "\"";
}

// Returns -1 for a non-hex character, which parse_wing_file turns into a refusal.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The comment after a value: the form's label, with the unit where the label does not give it.
std::string label_comment(const ParamRow& row) {
    // A label that already holds a '[' is taken to give its unit; otherwise "label [unit]".
    if (row.label.find('[') != std::string_view::npos) return std::string(row.label);
    return fmt::format("{} [{}]", row.label, row.unit);
}

} // namespace

std::string wing_file_text(const WingTexts& texts) {
    std::string out = "# 3D Wing Divergence wing file: key = value, G in GPa, α in degrees\n";
    for (std::size_t i = 0; i < kParamCount; ++i) {
        // The full model's keys only where they change the model: a file of the form's wing stays the
        // form's thirteen lines.
        if (i >= kFormParamCount && at_initial_value(Param(i), texts[i])) continue;
        // (quoted): not std::quoted, which <filesystem> would bring in by argument-dependent lookup.
        const std::string value = bare(texts[i]) ? texts[i] : (quoted)(texts[i]);
        // Pads the key to 9 and the value to 8 characters so the comments line up; a longer value
        // is not cut.
        out += fmt::format("{:<9} = {:<8}  # {}\n", kWingParams[i].key, value, label_comment(kWingParams[i]));
    }
    return out;
}

std::string wing_csv_preamble(const WingTexts& texts) {
    const std::string file = wing_file_text(texts);
    std::string out;
    // Three bytes more a line: the "# " added and the '\r' before each '\n'.
    out.reserve(file.size() + 3 * kParamCount + 8);
    std::size_t begin = 0;
    while (begin < file.size()) {
        // wing_file_text ends every line with '\n', so end is always found here and begin never
        // wraps.
        const std::size_t end = file.find('\n', begin);
        out += "# ";
        out.append(file, begin, end - begin);
        out += "\r\n";
        begin = end + 1;
    }
    return out;
}

WingTexts parse_wing_file(std::string_view content, std::string_view name) {
    const std::string file = echo_text(name, 200);
    int number = 0;
    // The lambda only builds the error, with the line number current when it is called; each
    // caller throws it.
    const auto refuse = [&](const std::string& why) { return WingFileError(fmt::format("{}:{}: {}", file, number, why)); };

    // A key the file does not give keeps its initial text.
    WingTexts texts = initial_texts();
    // Holds the line of each key given, so a second line for the same key is refused naming the
    // first.
    std::array<int, kParamCount> given_on{}; // the line of each key given, 0 for none
    TextLines lines(content);
    while (const auto next = lines.next()) {
        number = lines.number();
        const std::string_view line = *next;
        if (const auto why = text_line_refusal(line)) throw refuse(*why);
        if (line.size() > kMaxWingLineBytes) throw refuse(fmt::format("line longer than {} bytes", kMaxWingLineBytes));

        std::string_view rest = trim_blanks(line);
        if (rest.empty() || rest.front() == '#') continue;
        // A '#' before any '=' makes the line a refusal, not a comment: "G # = 30" is refused.
        const std::size_t eq = rest.find_first_of("=#");
        if (eq == std::string_view::npos || rest[eq] != '=')
            throw refuse(fmt::format("expected 'key = value', found '{}'", echo_text(rest)));
        const std::string_view key = trim_blanks(rest.substr(0, eq));
        const auto param = find_param(key);
        if (!param) throw refuse(fmt::format("unknown key '{}' (the keys are {})", echo_text(key), key_list_text()));
        const std::size_t index = std::size_t(*param);
        if (given_on[index]) throw refuse(fmt::format("key '{}' given twice (first on line {})", key, given_on[index]));
        given_on[index] = number;

        std::string_view after = trim_blanks(rest.substr(eq + 1));
        std::string value;
        // A value starting with '"' runs to the next unescaped quote; any other value runs to the
        // first '#', trimmed.
        if (!after.empty() && after.front() == '"') {
            std::size_t pos = 1;
            for (;; ++pos) {
                if (pos >= after.size()) throw refuse(fmt::format("{}: the quoted value has no closing '\"'", key));
                const char c = after[pos];
                if (c == '"') break;
                if (c != '\\') {
                    // Every byte but a backslash, raw tabs and non-ASCII included, is kept as it
                    // stands.
                    value.push_back(c);
                    continue;
                }
                if (++pos >= after.size()) throw refuse(fmt::format("{}: the quoted value has no closing '\"'", key));
                switch (after[pos]) {
                case '"': value.push_back('"'); break;
                case '\\': value.push_back('\\'); break;
                case 't': value.push_back('\t'); break;
                case 'n': value.push_back('\n'); break;
                case 'r': value.push_back('\r'); break;
                case 'x': {
                    // Both digits must be present and hexadecimal: "\x41" gives 65, the byte 'A',
                    // while "\x4" at the line's end is refused.
                    const int high = pos + 1 < after.size() ? hex_digit(after[pos + 1]) : -1;
                    const int low = pos + 2 < after.size() ? hex_digit(after[pos + 2]) : -1;
                    if (high < 0 || low < 0) throw refuse(fmt::format("{}: \\x needs two hexadecimal digits", key));
                    value.push_back(static_cast<char>(high * 16 + low));
                    // Moves onto the second digit; the loop's ++pos then steps past it.
                    pos += 2;
                    break;
                }
                default:
                    throw refuse(fmt::format("{}: unknown escape '\\{}' in a quoted value", key,
                                             echo_text(after.substr(pos, utf8_sequence_length(after, pos)))));
                }
            }
            // After the closing quote only blanks or a comment may follow.
            const std::string_view tail = trim_blanks(after.substr(pos + 1));
            if (!tail.empty() && tail.front() != '#')
                throw refuse(fmt::format("{}: text after the closing quote: '{}'", key, echo_text(tail)));
        } else {
            value = std::string(trim_blanks(after.substr(0, after.find('#'))));
        }
        // Numeric keys must read as a number; a text key takes any value.
        if (!is_text_param(Param(index)) && std::holds_alternative<ReadFailure>(read_number(value)))
            throw refuse(unreadable_line(key, value));
        texts[index] = std::move(value);
    }
    return texts;
}

WingTexts read_wing_file(const std::string& path) {
    std::string content;
    try {
        content = read_regular_file(path, kMaxReadBytes);
    } catch (const FileError& e) {
        // Read failures reach the caller as WingFileError, the one type a wing file's errors
        // carry.
        throw WingFileError(e.what());
    }
    WingTexts texts = parse_wing_file(content, path);
    // The table of sections is named relative to the wing file: from here on it is held by a path
    // that any working folder reads, and the whole wing file is refused with a table that is.
    std::string& sections = texts[std::size_t(Param::sections)];
    // An empty sections text means no table, and nothing is resolved or read.
    if (!sections.empty()) {
        const std::filesystem::path table(sections);
        if (table.is_relative())
            sections = (std::filesystem::absolute(path).parent_path() / table).lexically_normal().string();
        try {
            (void)read_sections_file(sections);
        } catch (const SectionsFileError& e) {
            throw WingFileError(fmt::format("{}: sections: {}", echo_text(path, 200), e.what()));
        }
    }
    return texts;
}

std::string sections_path_for(const std::string& wing_path, const std::string& sections) {
    if (sections.empty()) return sections;
    const std::filesystem::path table(sections);
    const std::filesystem::path folder = std::filesystem::absolute(wing_path).parent_path();
    // Makes the table's path relative to the wing file's folder: /a/t/s.csv beside /a/w.txt gives
    // "t/s.csv", with '/' as separator.
    const std::filesystem::path relative = std::filesystem::absolute(table).lexically_normal().lexically_relative(folder);
    // lexically_relative gives an empty path when none exists (different roots), and then the text
    // is kept as given.
    return relative.empty() ? sections : relative.generic_string();
}

void write_wing_file(const std::string& path, const WingTexts& texts) {
    // Converts a copy, so the caller's texts keep the path they hold.
    WingTexts written = texts;
    std::string& sections = written[std::size_t(Param::sections)];
    sections = sections_path_for(path, sections);
    write_file_atomically(path, wing_file_text(written));
}

} // namespace wing
