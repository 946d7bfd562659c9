#include "core/wing_params.hpp"

#include <charconv>
#include <fmt/format.h>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/file_io.hpp"
#include "core/sections_file.hpp"
#include "core/utf8.hpp"
#include "solver/wing_inputs.hpp"

namespace wing {
namespace {

// The characters with the Unicode White_Space property: what a user sees as blank, including the
// no-break, typographic and ideographic spaces and line separators that come along with text
// pasted from documents and web pages.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The length in bytes of the well-formed UTF-8 sequence at the start of `text` whose code point is
// white space, or 0. Overlong forms, stray continuation bytes and cut sequences are not white space.
std::size_t white_space_at(std::string_view text) {
    const Utf8Char c = decode_utf8(text);
    return c.length != 0 && is_white_space(c.code_point) ? c.length : 0;
}

// The same for the sequence that ends `text`: UTF-8 marks continuation bytes, so its start is
// found by stepping back over at most two of them.
std::size_t white_space_before_end(std::string_view text) {
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        const auto b = static_cast<unsigned char>(text[text.size() - length]);
        if ((b & 0xC0) != 0x80) return white_space_at(text.substr(text.size() - length)) == length ? length : 0;
    }
    return 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != b[i]) return false;
    return true;
}

// Copies a run of digits at text[pos] into out, dropping single underscores that stand between
// two digits. Returns the number of digits copied; pos moves past the run. An underscore that is
// not between two digits ends the run there, and the caller then refuses the leftover text.
std::size_t take_digits(std::string_view text, std::size_t& pos, std::string& out) {
    std::size_t count = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (is_digit(c)) {
            out.push_back(c);
            ++count;
            ++pos;
        } else if (c == '_' && count > 0 && pos + 1 < text.size() && is_digit(text[pos + 1])) {
            ++pos;
        } else {
            break;
        }
    }
    return count;
}

ReadFailure unreadable(std::string_view text) {
    return ReadFailure{"Not a number: '" + std::string(text) + "'", std::nullopt, std::string(text)};
}

} // namespace

std::string unreadable_line(std::string_view what, std::string_view text) {
    return std::string(what) + ": Not a number: '" + echo_text(text) + "'";
}

std::string key_list_text(std::span<const Param> which, std::string_view prefix) {
    std::string keys;
    for (const Param p : which) {
        if (!keys.empty()) keys += ", ";
        keys += prefix;
        keys += param_row(p).key;
    }
    return keys;
}

std::optional<Param> find_param(std::string_view key) {
    for (std::size_t i = 0; i < kParamCount; ++i)
        if (kWingParams[i].key == key) return Param(i);
    return std::nullopt;
}

double WingParams::at(std::string_view key) const {
    if (const auto p = find_param(key)) return (*this)[*p];
    throw std::out_of_range("unknown wing parameter: " + std::string(key));
}

SolverInputs WingParams::solver_inputs(double v) const {
    const auto& p = *this;
    return SolverInputs{.ag = p[Param::ag],
                        .Cmac = p[Param::Cmac],
                        .b2 = p[Param::b2],
                        .e = p[Param::e],
                        .V = v,
                        .rho = p[Param::rho],
                        .G = p[Param::G] * 1e9,
                        .t = p[Param::t],
                        .alpha_deg = p[Param::alpha_deg],
                        .l0 = p[Param::l0],
                        .l1 = p[Param::l1],
                        .k = p[Param::k],
                        .sweep_deg = p[Param::sweep_deg],
                        .EI_GJ = p[Param::EI_GJ],
                        .aileron_from = p[Param::aileron_from],
                        .aileron_to = p[Param::aileron_to],
                        .cl_beta = p[Param::cl_beta],
                        .cm_beta = p[Param::cm_beta],
                        .root_spring = p[Param::root_spring],
                        .aero = static_cast<Aero>(static_cast<unsigned char>(p[Param::aero]))};
}

std::variant<double, ReadFailure> read_number(std::string_view text) {
    std::string_view body = text;
    while (const std::size_t n = white_space_at(body)) body.remove_prefix(n);
    while (const std::size_t n = white_space_before_end(body)) body.remove_suffix(n);

    std::size_t pos = 0;
    bool negative = false;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
        negative = body[pos] == '-';
        ++pos;
    }
    const std::string_view word = body.substr(pos);
    if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity")) {
        const double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignoring_case(word, "nan")) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return negative ? -nan : nan;
    }

    // Rebuild a plain form (no sign, no underscores) for from_chars, which is locale-independent
    // and correctly rounded but by itself accepts forms this grammar refuses.
    std::string plain;
    plain.reserve(body.size());
    const std::size_t int_digits = take_digits(body, pos, plain);
    std::size_t frac_digits = 0;
    if (pos < body.size() && body[pos] == '.') {
        plain.push_back('.');
        ++pos;
        frac_digits = take_digits(body, pos, plain);
    }
    if (int_digits + frac_digits == 0) return unreadable(text);
    long long exp_hint = 0; // the exponent's value, saturated, to tell overflow from underflow
    if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
        plain.push_back('e');
        ++pos;
        bool exp_negative = false;
        if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
            exp_negative = body[pos] == '-';
            plain.push_back(body[pos]);
            ++pos;
        }
        const std::size_t first = plain.size();
        if (take_digits(body, pos, plain) == 0) return unreadable(text);
        for (std::size_t i = first; i < plain.size(); ++i)
            exp_hint = std::min<long long>(exp_hint * 10 + (plain[i] - '0'), 1'000'000'000);
        if (exp_negative) exp_hint = -exp_hint;
    }
    if (pos != body.size()) return unreadable(text);

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: decide by the decimal exponent of the leading significant digit.
        long long lead = 0; // position of the first non-zero digit relative to the point
        const std::size_t point = plain.find('.');
        const std::size_t mantissa_end = std::min(plain.find('e'), plain.size());
        const std::size_t int_end = point == std::string::npos ? mantissa_end : point;
        for (std::size_t i = 0; i < mantissa_end; ++i) {
            if (plain[i] == '.' || plain[i] == '0') continue;
            lead = i < int_end ? static_cast<long long>(int_end - i) : -static_cast<long long>(i - int_end - 1);
            break;
        }
        value = (lead + exp_hint > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != plain.data() + plain.size()) {
        return unreadable(text);
    }
    return negative ? -value : value;
}

std::variant<Aero, std::string> read_aero(std::string_view text) {
    if (text.empty()) return Aero::strip;
    for (const auto& [word, aero] : kAeroWords)
        if (text == word) return aero;
    return fmt::format("aero = {}: unknown aerodynamics (strip or lifting_line)", echo_text(text));
}

std::string_view aero_word(Aero aero) {
    for (const auto& [word, a] : kAeroWords)
        if (a == aero) return word;
    return "unknown";
}

std::variant<WingParams, ReadFailure> read_params(const FormTexts& texts, std::span<const Param> which) {
    WingParams params;
    for (const Param p : which) {
        if (p == Param::aero) {
            const auto aero = read_aero(texts[std::size_t(p)]);
            if (const auto* why = std::get_if<std::string>(&aero)) return ReadFailure{*why, p, texts[std::size_t(p)]};
            params[p] = double(static_cast<unsigned char>(std::get<Aero>(aero)));
            continue;
        }
        if (is_text_param(p)) {
            // A text key's number stays zero (not NaN): two readings of one form compare equal.
            const std::string& path = texts[std::size_t(p)];
            if (path.empty()) continue;
            try {
                params.sections = std::make_shared<const LoadedSections>(LoadedSections{path, read_sections_file(path)});
            } catch (const SectionsFileError& e) {
                return ReadFailure{e.what(), p, path};
            }
            continue;
        }
        auto result = read_number(texts[std::size_t(p)]);
        if (auto* failure = std::get_if<ReadFailure>(&result)) {
            failure->param = p;
            return std::move(*failure);
        }
        params[p] = std::get<double>(result);
    }
    return params;
}

FormTexts initial_texts() {
    FormTexts texts;
    for (std::size_t i = 0; i < kParamCount; ++i) texts[i] = std::string(kWingParams[i].initial);
    return texts;
}

WingParams initial_params() { return std::get<WingParams>(read_params(initial_texts())); }

bool at_initial_value(Param p, std::string_view text) {
    const std::string_view initial = param_row(p).initial;
    if (text == initial) return true;
    if (p == Param::aero) return text.empty(); // the empty text reads as strip too
    if (is_text_param(p)) return false;
    const auto value = read_number(text);
    const auto* v = std::get_if<double>(&value);
    // Equal numbers only: -0 and 0 are one value of every model key (a sweep of -0° is no sweep).
    return v && *v == std::get<double>(read_number(initial));
}

std::optional<std::string> model_key_refusal(const WingParams& params) {
    if (auto why = inputs::model_refusal(params.solver_inputs(params[Param::V]))) return why;
    if (params.sections && params[Param::aero] != 0.0)
        return std::string("aero = lifting_line: the lifting line of a wing given by sections is not available yet");
    if (params.sections && params[Param::sweep_deg] != 0.0)
        return fmt::format("sweep_deg = {:g}: a swept wing given by sections is not available yet (sweep_deg = 0 only)",
                           params[Param::sweep_deg]);
    return std::nullopt;
}

std::vector<Param> model_keys_changed(const FormTexts& texts) {
    std::vector<Param> changed;
    for (const Param p : kModelParams)
        if (!at_initial_value(p, texts[std::size_t(p)])) changed.push_back(p);
    return changed;
}

} // namespace wing
