/*
 * Turns the command line's texts into a wing. InputTexts starts from the form's initial texts;
 * read_file replaces all thirteen at once, so a later set overrides the file, while a set made
 * before read_file is lost. read parses them together and turns each refusal of the core readers
 * into a one-line InputError. read_value and read_whole_number read single option values.
 */
#include "cli/inputs.hpp"

#include <fmt/format.h>
#include <variant>

#include "core/file_io.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_file.hpp"

namespace wing::cli {

double read_value(std::string_view what, std::string_view text) {
    auto result = read_number(text);
    if (std::holds_alternative<ReadFailure>(result)) throw InputError(unreadable_line(what, text));
    return std::get<double>(result);
}

std::optional<int> read_whole_number(std::string_view text, int low, int high) {
    int value = 0;
    // At most nine digits keeps value * 10 inside int (999 999 999 at most). "042" with 1 to 100
    // gives 42; "", "-1", " 5" and "1e3" give nothing.
    bool ok = !text.empty() && text.size() <= 9;
    for (const char c : text) {
        if (c < '0' || c > '9') ok = false;
        else value = value * 10 + (c - '0');
    }
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

std::string whole_number_refusal(std::string_view text, int low, int high) {
    return fmt::format("'{}' is not a whole number from {} to {}", echo_text(text), low, high);
}

InputTexts::InputTexts() : texts_(initial_texts()) {}

void InputTexts::set(std::string_view key, std::string text) {
    const auto p = find_param(key);
    if (!p) throw InputError(fmt::format("unknown key '{}' (the keys are {})", echo_text(key), key_list_text()));
    texts_[std::size_t(*p)] = std::move(text);
}

void InputTexts::read_file(const std::string& path) {
    try {
        texts_ = read_wing_file(path);
    } catch (const WingFileError& e) {
        std::string what = e.what();
        // WingFileError texts beginning "Cannot " are lowered to "cannot ", as Output does for
        // file errors.
        if (what.rfind("Cannot ", 0) == 0) what[0] = 'c'; // one style for every line of wingdiv
        throw InputError(what);
    }
}

WingParams InputTexts::read() const {
    auto result = read_params(texts_);
    if (const auto* failure = std::get_if<ReadFailure>(&result); failure && is_text_param(*failure->param))
        throw InputError(failure->description); // the table's refusal: file, line, column
    if (const auto* failure = std::get_if<ReadFailure>(&result))
        throw InputError(unreadable_line(param_row(*failure->param).key, failure->text));
    const WingParams& params = std::get<WingParams>(result);
    // Texts that all read as numbers can still be refused together; the reason is passed on as it
    // stands.
    if (const auto why = model_key_refusal(params)) throw InputError(*why);
    return params;
}

} // namespace wing::cli
