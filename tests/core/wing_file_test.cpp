// The wing file: written texts read back byte for byte, the written form itself, and every refusal
// naming the file, the line and the key or text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <unistd.h>

#include "core/file_io.hpp"
#include "core/wing_file.hpp"

namespace {

using namespace std::string_literals;

// One field's text, written and read back.
struct Text {
    const char* name;
    wing::Param key;
    std::string text;
    friend void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }
};

class RoundTrip : public testing::TestWithParam<Text> {};

// The written file must read back to exactly the texts given, not to a tidied number: " 4.774 "
// keeps its blanks and "1_000" its underscores.
TEST_P(RoundTrip, ByteForByte) {
    auto texts = wing::initial_texts();
    texts[std::size_t(GetParam().key)] = GetParam().text;
    const std::string file = wing::wing_file_text(texts);
    EXPECT_EQ(wing::parse_wing_file(file, "w.txt"), texts) << file;
    // A second trip writes the very same bytes.
    EXPECT_EQ(wing::wing_file_text(wing::parse_wing_file(file, "w.txt")), file);
}

// Each case changes one text away from the initial texts; its name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    testing::Values(Text{"exponent", wing::Param::V, "2e2"}, Text{"underscores", wing::Param::V, "1_000"},
                    Text{"surrounding_blanks", wing::Param::ag, " 4.774 "}, Text{"tab", wing::Param::ag, "\t4.774"},
                    Text{"nan", wing::Param::e, "nan"}, Text{"signed_infinity", wing::Param::V, "-Infinity"},
                    Text{"no_break_space", wing::Param::b2, "5.0\u00A0"},
                    Text{"ideographic_space", wing::Param::b2, "\u30005.0"}, Text{"plus", wing::Param::G, "+30"},
                    Text{"point_first", wing::Param::t, ".001"}, Text{"point_last", wing::Param::graphs, "6."},
                    Text{"negative_zero", wing::Param::Cmac, "-0"}, Text{"initial", wing::Param::k, "0.0257"}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer itself: any text survives, readable or not (the number rule is the reader's business).
TEST(WingFile, EveryByteSurvivesTheQuotes) {
    auto texts = wing::initial_texts();
    std::string all;
    // Every byte from 1 to 255, NUL excluded, goes into ag.
    for (int c = 1; c < 256; ++c) all.push_back(char(c));
    texts[0] = all;
    texts[1] = "";
    // A comment sign, quotes and a backslash followed by n, all inside one value.
    texts[2] = "4 # not a comment \"quoted\" \\n";
    const std::string file = wing::wing_file_text(texts);
    // Control bytes in a text must be written as escapes, so every byte of the file is LF or at
    // least 0x20 and no value can break a line.
    for (const char c : file) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // Only the number rule refuses these; the quoting itself gives the bytes back.
    try {
        wing::parse_wing_file(file, "w.txt");
        ADD_FAILURE() << "read";
    } catch (const wing::WingFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("w.txt:2: ag: Not a number", 0), 0u) << e.what();
    }
}

TEST(WingFile, WrittenForm) {
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::ag)] = " 4.774 ";
    // Keys are padded to alpha_deg's width and values are lined up, each line ending in a comment
    // with its label and unit. Only the text that needs it, " 4.774 ", is quoted. The full model's
    // keys are absent because they hold their initial values.
    EXPECT_EQ(wing::wing_file_text(texts),
              "# 3D Wing Divergence wing file: key = value, G in GPa, α in degrees\n"
              "ag        = \" 4.774 \"  # ag [1/rad]\n"
              "Cmac      = -0.04     # Cmac [-]\n"
              "b2        = 5.0       # b2 [m]\n"
              "e         = 0.25      # e [-]\n"
              "V         = 300.0     # V_max [m/s]\n"
              "rho       = 1.225     # ρ [kg/m³]\n"
              "G         = 30.0      # G [GPa]\n"
              "t         = 0.001     # t [m]\n"
              "alpha_deg = 4.0       # α [deg]\n"
              "l0        = 0.8       # l₀ (root span) [m]\n"
              "l1        = 0.06      # l₁ (span slope) [m/m]\n"
              "k         = 0.0257    # k (J const) [-]\n"
              "graphs    = 6         # Graphs (1-16) [count]\n");
}

// A CSV's comment lines carry the wing: taking "# " off each gives the wing file back, which reads
// back to the same texts, even for a text the file has to quote.
TEST(WingFile, CsvPreambleHoldsTheWingFile) {
    auto texts = wing::initial_texts();
    // The tab forces quoting and an escape, so the preamble has to carry the escaped form.
    texts[std::size_t(wing::Param::e)] = " 0.3\t"; // quoted in the file, with an escape
    const std::string preamble = wing::wing_csv_preamble(texts);
    std::string file;
    std::size_t lines = 0;
    // The walk moves one CR LF line at a time, and each line must begin with "# "; a preamble not
    // ending in CR LF stops on the ASSERT.
    for (std::size_t begin = 0; begin < preamble.size(); ++lines) {
        const std::size_t end = preamble.find("\r\n", begin);
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(preamble.compare(begin, 2, "# "), 0) << preamble;
        file.append(preamble, begin + 2, end - begin - 2).push_back('\n');
        begin = end + 2;
    }
    // One header line plus one line for each form key.
    EXPECT_EQ(lines, wing::kFormParamCount + 1);
    EXPECT_EQ(file, wing::wing_file_text(texts));
    EXPECT_EQ(wing::parse_wing_file(file, "w.txt"), texts);
}

TEST(WingFile, ReadingAcceptsWhatPeopleWrite) {
    // Blank and whitespace-only lines, CR LF ends, no blanks around '=', a quoted value with an
    // escape, a trailing comment, a tab after '=' and no final LF are all accepted.
    const std::string file = "\xEF\xBB\xBF# my wing\r\n\r\n   \t\n  b2=6.5\r\n"
                             "alpha_deg = \"3\\x2E5\"   # a quoted value with an escape\n"
                             "e = 0.3 # trailing comment\nV =\t2e2";
    auto expected = wing::initial_texts();
    expected[std::size_t(wing::Param::b2)] = "6.5";
    expected[std::size_t(wing::Param::alpha_deg)] = "3.5";
    expected[std::size_t(wing::Param::e)] = "0.3";
    expected[std::size_t(wing::Param::V)] = "2e2";
    EXPECT_EQ(wing::parse_wing_file(file, "w.txt"), expected);
    // An empty file is valid: every key not given keeps its initial text.
    EXPECT_EQ(wing::parse_wing_file("", "w.txt"), wing::initial_texts());
}

struct Refusal {
    const char* name;
    std::string content;
    std::string message; // the whole line
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class RefusedWingFile : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedWingFile, OneLineNamingFileAndLine) {
    try {
        wing::parse_wing_file(GetParam().content, "wing.txt");
        ADD_FAILURE() << "read";
    } catch (const wing::WingFileError& e) {
        // The whole what() string is compared, so the file name, the line number and the wording
        // are all fixed.
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// Line numbers count from 1 and include comment lines. A column is the 1-based byte position: the
// NUL in "e = 0.3\0" is byte 7 from zero, column 8. A 101-byte value is quoted cut to 60 bytes and
// an ellipsis. An '=' after '#' does not make a key line.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedWingFile,
    testing::Values(
        Refusal{"unknown_key", "b2 = 5\nspan = 3\n",
                "wing.txt:2: unknown key 'span' (the keys are ag, Cmac, b2, e, V, rho, G, t, alpha_deg, l0, l1, k, graphs, sweep_deg, EI_GJ, aileron_from, aileron_to, cl_beta, cm_beta, root_spring, sections, aero)"},
        Refusal{"key_twice", "b2 = 5\n# again\nb2 = 5\n", "wing.txt:3: key 'b2' given twice (first on line 1)"},
        Refusal{"no_equals", "b2 5 # = 3\n", "wing.txt:1: expected 'key = value', found 'b2 5 # = 3'"},
        Refusal{"unreadable_value", "e = 0,3\n", "wing.txt:1: e: Not a number: '0,3'"},
        Refusal{"empty_value", "e =   # nothing\n", "wing.txt:1: e: Not a number: ''"},
        Refusal{"nul", "e = 0.3\0\n"s, "wing.txt:1: a NUL byte at column 8"},
        Refusal{"invalid_utf8", "\n\ne = 0.3 # \xE2\x82\n", "wing.txt:3: not UTF-8 text (byte \\xE2 at column 11)"},
        Refusal{"surrogate", "e = \xED\xA0\x80\n", "wing.txt:1: not UTF-8 text (byte \\xED at column 5)"},
        Refusal{"cr_only", "b2 = 5\re = 0.3\r", "wing.txt:1: a carriage return that ends no CR LF line end (lines end in LF or CR LF)"},
        Refusal{"open_quote", "e = \"0.3\n", "wing.txt:1: e: the quoted value has no closing '\"'"},
        Refusal{"text_after_quote", "e = \"0.3\" 4\n", "wing.txt:1: e: text after the closing quote: '4'"},
        Refusal{"unknown_escape", "e = \"0.\\q3\"\n", "wing.txt:1: e: unknown escape '\\q' in a quoted value"},
        Refusal{"long_line", fmt::format("e = 0.3 #{}\n", std::string(5000, ' ')), "wing.txt:1: line longer than 4096 bytes"},
        Refusal{"long_text_cut", fmt::format("e = {}x\n", std::string(100, '1')),
                fmt::format("wing.txt:1: e: Not a number: '{}…'", std::string(60, '1'))},
        Refusal{"invisible_key", "\xE2\x80\x8B" "e = 0.3\n",
                "wing.txt:1: unknown key '\\u{200B}e' (the keys are ag, Cmac, b2, e, V, rho, G, t, alpha_deg, l0, l1, k, graphs, sweep_deg, EI_GJ, aileron_from, aileron_to, cl_beta, cm_beta, root_spring, sections, aero)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WingFile, WrittenAndReadFromDisk) {
    // The process id keeps concurrent runs apart in the shared temporary directory.
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("wing_file_{}", getpid());
    std::filesystem::create_directories(dir);
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::V)] = "1_000";
    wing::write_wing_file((dir / "w.txt").string(), texts);
    EXPECT_EQ(wing::read_wing_file((dir / "w.txt").string()), texts);
    // Reading a folder as a wing file throws WingFileError.
    EXPECT_THROW(wing::read_wing_file(dir.string()), wing::WingFileError); // a folder
    std::filesystem::remove_all(dir);
}

} // namespace

// The full model's keys travel in the file only where they change the model: the form's wing is still
// thirteen lines, and a key set back to its value ("0.60" for 0.6) leaves the file.
TEST(WingFile, FullModelKeysOnlyWhereTheyChangeTheModel) {
    wing::WingTexts texts = wing::initial_texts();
    const std::string plain = wing::wing_file_text(texts);
    texts[std::size_t(wing::Param::aileron_from)] = "0.60";
    texts[std::size_t(wing::Param::root_spring)] = "Inf";
    // "0.60" reads as aileron_from's initial 0.6 and "Inf" as root_spring's initial value, so
    // neither enters the file and it stays byte for byte the plain one.
    EXPECT_EQ(wing::wing_file_text(texts), plain);
    texts[std::size_t(wing::Param::sweep_deg)] = "-20";
    texts[std::size_t(wing::Param::cm_beta)] = "-0.5";
    const std::string file = wing::wing_file_text(texts);
    EXPECT_NE(file.find("\nsweep_deg = -20 "), std::string::npos) << file;
    EXPECT_NE(file.find("\ncm_beta   = -0.5 "), std::string::npos) << file;
    EXPECT_EQ(file.find("aileron_from"), std::string::npos) << file;
    const wing::WingTexts back = wing::parse_wing_file(file, "wing.txt");
    EXPECT_EQ(back[std::size_t(wing::Param::sweep_deg)], "-20");
    EXPECT_EQ(back[std::size_t(wing::Param::cm_beta)], "-0.5");
    // root_spring is not in the file, so reading it back gives its initial text "inf", not the
    // "Inf" that was set.
    EXPECT_EQ(back[std::size_t(wing::Param::root_spring)], "inf");
}
