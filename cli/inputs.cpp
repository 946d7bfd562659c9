#include "cli/inputs.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <variant>

namespace wing::cli {
namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

double read_value(std::string_view what, std::string_view text) {
    auto result = read_number(text);
    if (auto* failure = std::get_if<ReadFailure>(&result))
        throw InputError(fmt::format("{}: {}", what, failure->description));
    return std::get<double>(result);
}

InputTexts::InputTexts() : texts_(initial_texts()) {}

void InputTexts::set(std::string_view key, std::string text) {
    const auto p = find_param(key);
    if (!p) throw InputError(fmt::format("unknown key '{}'", key));
    texts_[std::size_t(*p)] = std::move(text);
}

void InputTexts::read_file(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(fmt::format("cannot read '{}': {}", path, std::strerror(errno ? errno : ENOENT)));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string_view rest = line;
        if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
        rest = trim(rest);
        if (rest.empty()) continue;
        const auto eq = rest.find('=');
        if (eq == std::string_view::npos)
            throw InputError(fmt::format("{}:{}: expected 'key = value', found '{}'", path, number, rest));
        const std::string_view key = trim(rest.substr(0, eq));
        const auto p = find_param(key);
        if (!p) throw InputError(fmt::format("{}:{}: unknown key '{}'", path, number, key));
        texts_[std::size_t(*p)] = std::string(trim(rest.substr(eq + 1)));
    }
    if (in.bad()) throw InputError(fmt::format("cannot read '{}': {}", path, std::strerror(errno ? errno : EIO)));
}

WingParams InputTexts::read() const {
    auto result = read_params(texts_);
    if (const auto* failure = std::get_if<ReadFailure>(&result))
        throw InputError(fmt::format("{}: {}", param_row(*failure->param).key, failure->description));
    return std::get<WingParams>(result);
}

} // namespace wing::cli
