// The command line that repeats the form: each value comes back from a real POSIX shell as the very
// bytes of its field, and only the fields that differ from their initial texts are given.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "core/command_line.hpp"

namespace {

struct Quoting {
    const char* name;
    std::string text;
    std::string quoted;
    friend void PrintTo(const Quoting& q, std::ostream* os) { *os << q.name; }
};

class ShellQuote : public testing::TestWithParam<Quoting> {};

// What /bin/sh makes of `printf %s WORD`: the bytes the word stands for.
std::string through_shell(const std::string& word) {
    const std::string command = "printf %s " + word;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "<popen failed>";
    std::string out;
    std::array<char, 256> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<shell failed>";
    return out;
}

TEST_P(ShellQuote, QuotesOnlyWhatNeedsItAndTheShellGivesTheBytesBack) {
    const auto& q = GetParam();
    EXPECT_EQ(wing::shell_quote(q.text), q.quoted);
    EXPECT_EQ(through_shell(wing::shell_quote(q.text)), q.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShellQuote,
    testing::Values(Quoting{"plain_number", "4.774", "4.774"}, Quoting{"negative", "-0.04", "-0.04"},
                    Quoting{"exponent", "2e2", "2e2"}, Quoting{"underscores", "1_000", "1_000"},
                    Quoting{"plus_sign", "+1.5E+3", "+1.5E+3"}, Quoting{"nan", "nan", "nan"},
                    Quoting{"empty", "", "''"}, Quoting{"blanks", " 4.774 ", "' 4.774 '"},
                    Quoting{"single_quote", "it's", "'it'\\''s'"}, Quoting{"only_quote", "'", "''\\'''"},
                    Quoting{"dollar_and_backtick", "$HOME`id`", "'$HOME`id`'"},
                    Quoting{"glob", "*", "'*'"}, Quoting{"semicolon", "1;rm", "'1;rm'"},
                    Quoting{"backslash_and_double_quote", "a\\\"b", "'a\\\"b'"},
                    Quoting{"tab_and_newline", "1\t2\n3", "'1\t2\n3'"},
                    Quoting{"tilde", "~", "'~'"}, Quoting{"hash", "#5", "'#5'"},
                    Quoting{"no_break_space", "\xC2\xA0" "5", "'\xC2\xA0" "5'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DivergenceCommand, TheInitialFormGivesNoOption) {
    EXPECT_EQ(wing::divergence_command(wing::initial_texts()), "wingdiv divergence");
}

TEST(DivergenceCommand, ChangedFieldsInTableOrderQuotedWhereNeeded) {
    auto texts = wing::initial_texts();
    const auto set = [&](wing::Param p, std::string text) { texts[std::size_t(p)] = std::move(text); };
    set(wing::Param::l1, "0");
    set(wing::Param::Cmac, "-0.05");
    set(wing::Param::ag, " 4.774 "); // differs from "4.774" only by its blanks
    set(wing::Param::graphs, "6");   // the initial text again
    EXPECT_EQ(wing::divergence_command(texts), "wingdiv divergence --ag=' 4.774 ' --Cmac=-0.05 --l1=0");
}

} // namespace
