/*
 * Finds the folder of the optional resource files and loads the introduction text. resource_dir
 * looks once for an installed folder next to the executable, which it finds through
 * /proc/self/exe, and otherwise uses the working directory. read_intro builds on resource_path,
 * checks the bytes with is_valid_utf8, and turns CR LF and lone CR into LF. Any failure along the
 * way gives the built-in introduction.
 */
#include "core/resources.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <system_error>

#include "core/utf8.hpp"

namespace fs = std::filesystem;

namespace wing {

std::string installed_resource_dir(const std::string& exe, const std::string& relative) {
    // lexically_normal removes ".." without touching the disk: exe "/opt/w/bin/wingdiv" and
    // relative "../share/wing-divergence" give "/opt/w/share/wing-divergence".
    const fs::path dir = (fs::path(exe).parent_path() / relative).lexically_normal();
    std::error_code ec;
    // The error_code overload does not throw; an error counts as "no folder", which is the empty
    // string.
    return fs::is_directory(dir, ec) ? dir.string() : std::string{};
}

std::string resource_dir() {
    // The executable's own path with symbolic links resolved, so that a link to the program (in a
    // folder on the PATH, say) still leads to the installation it belongs to.
    static const std::string installed = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string{} : installed_resource_dir(exe.string(), WING_RESOURCE_RELDIR);
    }();
    if (!installed.empty()) return installed;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // "." is the last fallback when the working directory cannot be read either.
    return ec ? std::string(".") : cwd.string();
}

std::string resource_path(const std::string& rel) { return (fs::path(resource_dir()) / rel).string(); }

bool is_valid_utf8(const std::string& s) {
    for (std::string_view rest = s; !rest.empty();) {
        const std::size_t length = decode_utf8(rest).length;
        // A length of zero from decode_utf8 means that no sequence could be decoded here. It ends
        // the check, and it also keeps the loop from spinning without moving forward.
        if (length == 0) return false;
        rest.remove_prefix(length);
    }
    return true;
}

std::string normalise_line_ends(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // A CR directly followed by LF becomes a single LF: "a\r\nb\rc" gives "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string read_intro(std::ostream& diag) {
    const std::string path = resource_path(kIntroFile);
    std::error_code ec;
    // A missing file or a directory gives the built-in text with no message.
    if (!fs::is_regular_file(path, ec)) return kBuiltinIntro;

    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that failed without reaching end of file, for example one that could not be opened,
    // gives the built-in text with one line on diag.
    if (!in && !in.eof()) {
        diag << "Introduction not loaded: cannot read '" << path << "'; showing the built-in text\n";
        return kBuiltinIntro;
    }
    if (!is_valid_utf8(bytes)) {
        diag << "Introduction not loaded: '" << path << "' is not valid UTF-8; showing the built-in text\n";
        return kBuiltinIntro;
    }
    return normalise_line_ends(bytes);
}

} // namespace wing
