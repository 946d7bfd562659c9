#pragma once
// The two optional resource files, Divergence_Intro.txt and logo.png, and where they are found.

#include <iosfwd>
#include <string>

namespace wing {

inline constexpr const char* kIntroFile = "Divergence_Intro.txt";
inline constexpr const char* kLogoFile = "logo.png";

// The introduction shown when Divergence_Intro.txt is missing.
inline constexpr const char* kBuiltinIntro =
    "3-D Wing Divergence\n\nCreate Divergence_Intro.txt next to the exe for custom help.";

// The folder that holds the resource files. An installed build (`cmake --install`, or the package)
// puts them in its data folder, <prefix>/share/wing-divergence by default, and the program finds them
// there from any working directory, wherever the installation was moved to; a program run from its
// build tree uses the current working directory.
std::string resource_dir();

// The resource folder of an installation whose executable is `exe`: `relative`, the path from the
// installed binary folder to the installed resource folder (fixed when the program is configured,
// "../share/wing-divergence" by default), taken from the executable's folder and normalised. Empty
// when no folder exists there, as for a program run from its build tree.
std::string installed_resource_dir(const std::string& exe, const std::string& relative);

// resource_dir() joined with rel. Does not test whether the file exists.
std::string resource_path(const std::string& rel);

// The introduction text: the built-in text when Divergence_Intro.txt does not name a regular file;
// otherwise the file decoded as UTF-8 with CR LF and lone CR turned into line feeds. A file that
// cannot be read or is not valid UTF-8 gives the built-in text as well, with one line on `diag`
// saying why, so that the program still starts.
std::string read_intro(std::ostream& diag);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(const std::string& bytes);

// Turns CR LF and lone CR into LF.
std::string normalise_line_ends(const std::string& text);

} // namespace wing
