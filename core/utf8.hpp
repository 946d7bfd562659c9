#pragma once
// Strict UTF-8 decoding, one code point at a time: the single decoder behind the form's number
// reader (which must know a no-break space from a stray byte) and the check of the introduction file.

#include <cstddef>
#include <string_view>

namespace wing {

struct Utf8Char {
    char32_t code_point;
    std::size_t length; // bytes taken; 0 when the bytes at the start are not well-formed UTF-8
};

// The code point at the start of `text`. Well-formed means: a lead byte and the right number of
// continuation bytes, no overlong form, no surrogate, nothing above U+10FFFF. An empty text, a cut
// sequence or any malformed one gives length 0.
constexpr Utf8Char decode_utf8(std::string_view text) {
    if (text.empty()) return {0, 0};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t c;
    if ((lead & 0xE0) == 0xC0) { length = 2; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; c = lead & 0x07; }
    else return {0, 0};
    if (text.size() < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000}; // below these the form is overlong
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

} // namespace wing
