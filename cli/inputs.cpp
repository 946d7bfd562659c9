#include "cli/inputs.hpp"

#include <fmt/format.h>
#include <variant>

#include "core/file_io.hpp"
#include "core/wing_file.hpp"

namespace wing::cli {

double read_value(std::string_view what, std::string_view text) {
    auto result = read_number(text);
    // The form's description quotes the whole text; a command line may pass megabytes.
    if (std::holds_alternative<ReadFailure>(result))
        throw InputError(fmt::format("{}: Not a number: '{}'", what, echo_text(text)));
    return std::get<double>(result);
}

int read_whole_number(std::string_view what, std::string_view text, int low, int high) {
    int value = 0;
    bool ok = !text.empty() && text.size() <= 9;
    for (const char c : text) {
        if (c < '0' || c > '9') ok = false;
        else value = value * 10 + (c - '0');
    }
    if (!ok || value < low || value > high)
        throw InputError(fmt::format("{}: '{}' is not a whole number from {} to {}", what, echo_text(text), low, high));
    return value;
}

InputTexts::InputTexts() : texts_(initial_texts()) {}

void InputTexts::set(std::string_view key, std::string text) {
    const auto p = find_param(key);
    if (!p) throw InputError(fmt::format("unknown key '{}'", echo_text(key)));
    texts_[std::size_t(*p)] = std::move(text);
}

void InputTexts::read_file(const std::string& path) {
    try {
        texts_ = read_wing_file(path);
    } catch (const WingFileError& e) {
        std::string what = e.what();
        if (what.rfind("Cannot ", 0) == 0) what[0] = 'c'; // one style for every line of wingdiv
        throw InputError(what);
    }
}

WingParams InputTexts::read() const {
    auto result = read_params(texts_);
    if (const auto* failure = std::get_if<ReadFailure>(&result))
        throw InputError(fmt::format("{}: Not a number: '{}'", param_row(*failure->param).key, echo_text(failure->text)));
    return std::get<WingParams>(result);
}

} // namespace wing::cli
