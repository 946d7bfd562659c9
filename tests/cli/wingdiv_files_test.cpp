// wingdiv as a careless user or a hostile script drives it: what it does to the files it is given,
// what it reads, what it refuses and how it says so. Every case runs the real executable in a
// scratch folder that is removed afterwards.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run_wingdiv.h"
#include "core/wing_file.hpp"

namespace {

using namespace wingdiv_test;
using namespace std::string_literals;

bool is_char_device(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A run that fails after -o names a file that exists: the file keeps its old bytes and the folder
// holds nothing new (no temporary file left behind).
struct FailedRun {
    const char* name;
    std::vector<std::string> args;
    int status;
    friend void PrintTo(const FailedRun& f, std::ostream* os) { *os << f.name; }
};

class FailedRunKeepsTheOldFile : public testing::TestWithParam<FailedRun> {};

TEST_P(FailedRunKeepsTheOldFile, Regular) {
    Scratch dir;
    put(dir / "k", "old\n");
    const auto before = names_in(dir.path());
    auto args = GetParam().args;
    args.insert(args.end(), {"-o", "k"});
    const Outcome r = run(args, dir.path());
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_EQ(slurp(dir / "k"), "old\n");
    EXPECT_EQ(names_in(dir.path()), before);
}

// Run as root, a failed run once removed whatever -o named, device nodes included.
TEST_P(FailedRunKeepsTheOldFile, DeviceNode) {
    Scratch dir;
    if (const auto why = dir.make_device("node", 3); !why.empty()) GTEST_SKIP() << why;
    auto args = GetParam().args;
    args.insert(args.end(), {"-o", "node"});
    const Outcome r = run(args, dir.path());
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_TRUE(is_char_device(dir / "node"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"node"});
}

INSTANTIATE_TEST_SUITE_P(
    Output, FailedRunKeepsTheOldFile,
    testing::ValuesIn(std::vector<FailedRun>{
        {"solver_failure", {"twist", "--V", "nan"}, 3},
        {"refused_graph_count", {"twist", "--graphs", "0"}, 2},
        {"refused_number", {"sweep", "--b2", "five"}, 2},
        {"refused_terms", {"divergence", "--terms", "2.5"}, 2},
        {"refused_params_file", {"params", "--params", "missing.txt"}, 2},
        {"refused_variation", {"study", "--vary", "e=0:1"}, 2},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// What -o names, and what a successful run leaves there.
struct Target {
    const char* name;
    std::function<std::string(Scratch&)> prepare; // makes the target "out"; returns a reason to skip
    std::function<void(Scratch&, const std::string& expected)> check;
    friend void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }
};

class OutputTargets : public testing::TestWithParam<Target> {};

TEST_P(OutputTargets, WrittenInPlaceOfTheOld) {
    Scratch dir;
    if (const auto why = GetParam().prepare(dir); !why.empty()) GTEST_SKIP() << why;
    const Outcome r = run({"twist", "--V", "10", "-o", "out"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const Outcome expected = run({"twist", "--V", "10"}, dir.path());
    GetParam().check(dir, expected.out);
    for (const auto& name : names_in(dir.path())) EXPECT_NE(name.front(), '.') << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Output, OutputTargets,
    testing::Values(
        Target{"new_file", [](Scratch&) { return std::string(); },
               [](Scratch& d, const std::string& e) { EXPECT_EQ(slurp(d / "out"), e); }},
        Target{"longer_file_with_its_mode",
               [](Scratch& d) {
                   put(d / "out", std::string(5000, 'x'));
                   fs::permissions(d / "out", fs::perms(0640));
                   return std::string();
               },
               [](Scratch& d, const std::string& e) {
                   EXPECT_EQ(slurp(d / "out"), e);
                   EXPECT_EQ(fs::status(d / "out").permissions(), fs::perms(0640));
               }},
        Target{"symlink_to_a_file_in_another_folder",
               [](Scratch& d) {
                   fs::create_directories(d / "real");
                   put(d / "real/data.csv", "old\n");
                   fs::create_symlink("real/data.csv", d / "out");
                   return std::string();
               },
               [](Scratch& d, const std::string& e) {
                   EXPECT_TRUE(fs::is_symlink(d / "out"));
                   EXPECT_EQ(slurp(d / "real/data.csv"), e);
                   EXPECT_EQ(names_in(d / "real"), std::vector<std::string>{"data.csv"});
               }},
        Target{"dangling_symlink",
               [](Scratch& d) {
                   fs::create_symlink("made.csv", d / "out");
                   return std::string();
               },
               [](Scratch& d, const std::string& e) {
                   EXPECT_TRUE(fs::is_symlink(d / "out"));
                   EXPECT_EQ(slurp(d / "made.csv"), e);
               }},
        Target{"device_node", [](Scratch& d) { return d.make_device("out", 3); },
               [](Scratch& d, const std::string&) { EXPECT_TRUE(is_char_device(d / "out")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO is written directly, for the reader at its other end, and stays a FIFO.
TEST(Output, FifoIsWrittenDirectly) {
    Scratch dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const pid_t pid = spawn({"twist", "--V", "10", "-o", "pipe"}, dir.path(), out, err);
    const int fd = open((dir / "pipe").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, std::size_t(n));
    close(fd);
    EXPECT_EQ(wait_for(pid), 0) << slurp(err);
    EXPECT_EQ(got, run({"twist", "--V", "10"}, dir.path()).out);
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// A full file system behind a symbolic link: the link and its target's old bytes survive, and no
// temporary file is left on the full file system.
TEST(WriteFailure, FullFileSystemThroughASymlink) {
    Scratch dir;
    if (const auto why = dir.mount_tmpfs("small", "64k"); !why.empty()) GTEST_SKIP() << why;
    put(dir / "small/t.csv", "old\n");
    fs::create_symlink("small/t.csv", dir / "link");
    // The sweep without load writes some fifty megabytes.
    const Outcome r = run({"sweep", "--Cmac", "0", "--alpha_deg", "0", "-o", "link"}, dir.path());
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(slurp(dir / "small/t.csv"), "old\n");
    EXPECT_EQ(names_in(dir / "small"), std::vector<std::string>{"t.csv"});
}

// Whatever goes to a full device, help and version included, ends with status 4 and says why.
struct FullCase {
    const char* name;
    std::vector<std::string> args;
    bool takes_output; // also tried with -o naming the device
    friend void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }
};

class FullDevice : public testing::TestWithParam<FullCase> {};

TEST_P(FullDevice, IsAnOutputFailure) {
    Scratch dir;
    if (const auto why = dir.make_device("full", 7); !why.empty()) GTEST_SKIP() << why;
    const Outcome to_stdout = run(GetParam().args, dir.path(), dir / "full");
    EXPECT_EQ(to_stdout.status, 4);
    EXPECT_TRUE(one_line(to_stdout.err)) << to_stdout.err;
    EXPECT_NE(to_stdout.err.find("No space left on device"), std::string::npos) << to_stdout.err;
    if (!GetParam().takes_output) return;
    auto args = GetParam().args;
    args.insert(args.end(), {"-o", "full"});
    const Outcome to_file = run(args, dir.path());
    EXPECT_EQ(to_file.status, 4);
    EXPECT_NE(to_file.err.find("No space left on device"), std::string::npos) << to_file.err;
    EXPECT_TRUE(is_char_device(dir / "full"));
}

INSTANTIATE_TEST_SUITE_P(Output, FullDevice,
                         testing::ValuesIn(std::vector<FullCase>{
                             {"help", {"--help"}, false},
                             {"version", {"--version"}, false},
                             {"subcommand_help", {"twist", "--help"}, false},
                             {"twist", {"twist", "--V", "10"}, true},
                             {"divergence_json", {"divergence", "--json"}, true},
                             {"params", {"params"}, true},
                             // Several blocks of rows, written while the next ones are computed.
                             {"study", {"study", "--vary", "e=0.05:0.45:1000", "--vary", "l1=0:0.09:300"}, true},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C or SIGTERM in the middle of a long study: the old file stays and the temporary one goes.
class Interrupted : public testing::TestWithParam<int> {};

TEST_P(Interrupted, StudyLeavesTheOldFile) {
    Scratch dir;
    put(dir / "study.csv", "old\n");
    const pid_t pid = spawn({"study", "--vary", "e=0.1:0.4:10000", "--vary", "l1=0:0.08:10000", "--terms", "16", "-o",
                             "study.csv"},
                            dir.path(), dir / "stdout", dir / "stderr");
    // Wait for the temporary file: the study has then written its first rows.
    bool writing = false;
    for (int i = 0; i < 2000 && !writing; ++i) {
        for (const auto& name : names_in(dir.path())) writing = writing || name.rfind(".study.csv", 0) == 0;
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(writing);
    kill(pid, GetParam());
    EXPECT_EQ(wait_for(pid), 128 + GetParam());
    EXPECT_EQ(slurp(dir / "study.csv"), "old\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"stderr", "stdout", "study.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// A --params file that is refused: at once, with one line that names the file, the line and the
// key or the text, never echoing more than a readable piece of it.
struct BadFile {
    const char* name;
    std::function<std::string(Scratch&)> prepare; // makes "in"; returns a reason to skip
    const char* says;
    friend void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }
};

class RefusedParams : public testing::TestWithParam<BadFile> {};

TEST_P(RefusedParams, OneLineNamingWhere) {
    Scratch dir;
    if (const auto why = GetParam().prepare(dir); !why.empty()) GTEST_SKIP() << why;
    // A limit far below "forever": a FIFO or a device must not block or stream.
    const Outcome r = run({"twist", "--params", "in", "--V", "10"}, dir.path(), {}, std::chrono::seconds(20));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    // Whatever was typed is cut: the line is the message, at most 200 characters of the echo and the keys.
    EXPECT_LT(r.err.size(), 260u + wing::key_list_text(wing::kAllParams, "--").size()) << r.err.substr(0, 600);
}

std::function<std::string(Scratch&)> file_of(std::string bytes) {
    return [bytes](Scratch& d) {
        put(d / "in", bytes);
        return std::string();
    };
}

INSTANTIATE_TEST_SUITE_P(
    Params, RefusedParams,
    testing::Values(
        BadFile{"endless_device", [](Scratch& d) { return d.make_device("in", 5); }, "'in': a device"},
        BadFile{"fifo_without_writer",
                [](Scratch& d) {
                    mkfifo((d / "in").c_str(), 0600);
                    return std::string();
                },
                "'in': a FIFO"},
        BadFile{"folder",
                [](Scratch& d) {
                    fs::create_directories(d / "in");
                    return std::string();
                },
                "'in': a folder"},
        BadFile{"over_a_mebibyte_without_newline",
                [](Scratch& d) {
                    put(d / "in", "");
                    fs::resize_file(d / "in", 100u << 20); // sparse: costs no disk
                    return std::string();
                },
                "larger than 1 MiB"},
        BadFile{"just_over_a_mebibyte", file_of(fmt::format("#{}\n", std::string((1u << 20) - 1, 'x'))), "larger than 1 MiB"},
        BadFile{"byte_order_mark_then_unknown_key", file_of("\xEF\xBB\xBFspan = 3\n"), "in:1: unknown key 'span'"},
        BadFile{"byte_order_mark_mid_file", file_of("b2 = 5\n\xEF\xBB\xBF" "e = 0.3\n"),
                "in:2: unknown key '\\u{FEFF}e'"},
        BadFile{"nul_byte", file_of("b2 = 5\ne = 0.\0003\n"s), "in:2: a NUL byte"},
        BadFile{"invalid_utf8", file_of("# ok\nb2 = 5\xFF\n"), "in:2: not UTF-8 text (byte \\xFF"},
        BadFile{"cr_only_line_ends", file_of("b2 = 5\re = 0.3\r"), "in:1: a carriage return"},
        BadFile{"value_from_file", file_of("b2 = 5\n\ne = five\n"), "in:3: e: Not a number: 'five'"},
        BadFile{"unknown_key_lists_the_keys", file_of("span = 3\n"), "(the keys are ag, Cmac, b2,"},
        BadFile{"key_twice", file_of("b2 = 5\nb2 = 6\n"), "in:2: key 'b2' given twice (first on line 1)"},
        BadFile{"line_without_equals", file_of("b2 5\n"), "in:1: expected 'key = value', found 'b2 5'"},
        BadFile{"long_text_cut", file_of(fmt::format("b2 = {}x\n", std::string(3000, '7'))), "7777…'"},
        BadFile{"overlong_line", file_of(fmt::format("# {}\n", std::string(5000, 'x'))), "in:1: line longer than 4096 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Read as written: a byte-order mark and CR LF line ends are accepted.
TEST(Params, ByteOrderMarkAndCrLfAccepted) {
    Scratch dir;
    put(dir / "in", "\xEF\xBB\xBF# wing\r\nb2 = 6.0\r\ne = 0.3  # comment\r\n");
    const Outcome file = run({"twist", "--params", "in", "--V", "10"}, dir.path());
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, run({"twist", "--b2", "6.0", "--e", "0.3", "--V", "10"}, dir.path()).out);
}

// Command lines that are refused with status 2 before anything is created.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* says;
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, StatusTwoAndOneLine) {
    Scratch dir;
    put(dir / "p", "b2 = 6\n");
    fs::create_symlink("p", dir / "link_to_p");
    const auto before = names_in(dir.path());
    const Outcome r = run(GetParam().args, dir.path());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    // Whatever was typed is cut: the line is the message, at most 200 characters of the echo and the keys.
    EXPECT_LT(r.err.size(), 260u + wing::key_list_text(wing::kAllParams, "--").size()) << r.err.substr(0, 600);
    EXPECT_EQ(names_in(dir.path()), before);
    EXPECT_EQ(slurp(dir / "p"), "b2 = 6\n");
}

// As long as one argument may be (the system's limit is 128 KiB).
const std::string kLongText(100'000, '9');

INSTANTIATE_TEST_SUITE_P(
    Cli, Refused,
    testing::ValuesIn(std::vector<Refusal>{
        {"empty_output_name", {"twist", "-o", ""}, "-o: the file name is empty"},
        {"empty_params_name", {"divergence", "--params", ""}, "--params: the file name is empty"},
        {"output_is_the_input", {"twist", "--params", "p", "-o", "p"}, "the same file as the input"},
        {"output_links_to_the_input", {"params", "--params", "p", "-o", "link_to_p"}, "the same file as the input"},
        {"terms_fraction", {"divergence", "--terms", "2.5"}, "'2.5' is not a whole number from 1 to 16"},
        {"terms_hexadecimal", {"divergence", "--terms", "0x10"}, "'0x10' is not a whole number from 1 to 16"},
        {"terms_blank", {"divergence", "--terms", " 3"}, "' 3' is not a whole number from 1 to 16"},
        {"terms_zero", {"divergence", "--terms", "0"}, "'0' is not a whole number from 1 to 16"},
        {"terms_seventeen", {"study", "--vary", "e=0:1:2", "--terms", "17"}, "'17' is not a whole number"},
        {"terms_signed", {"study", "--vary", "e=0:1:2", "--terms", "+4"}, "'+4' is not a whole number"},
        {"unknown_subcommand", {"bogus"}, "unknown subcommand 'bogus' (the subcommands are twist, sweep,"},
        {"long_number", {"twist", "--b2", fmt::format("{}x", kLongText)}, "b2: Not a number: '9999"},
        {"long_unknown_argument", {"twist", kLongText}, "…"},
        {"control_characters_shown", {"twist", "--e", "0.3\x1b[2J"}, "'0.3\\x1B[2J'"},
        {"unreadable_text_not_written", {"params", "--b2", "five", "-o", "new.txt"}, "'five'"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Terms, EveryWholeNumberFromOneToSixteen) {
    Scratch dir;
    for (const char* terms : {"1", "9", "16", "016"}) {
        const Outcome r = run({"divergence", "--json", "--terms", terms}, dir.path());
        EXPECT_EQ(r.status, 0) << terms << r.err;
    }
}

// twist and sweep compute what the windows draw for any numbers, and say so when those numbers
// describe no real wing.
struct Unreal {
    const char* name;
    std::vector<std::string> args;
    const char* says; // empty: no warning
    friend void PrintTo(const Unreal& u, std::ostream* os) { *os << u.name; }
};

class Warnings : public testing::TestWithParam<Unreal> {};

TEST_P(Warnings, OneLineAndTheResultsAllTheSame) {
    Scratch dir;
    const Outcome r = run(GetParam().args, dir.path());
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
    EXPECT_FALSE(r.out.empty());
    if (std::string(GetParam().says).empty()) {
        EXPECT_EQ(r.err, "");
        return;
    }
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_EQ(r.err.rfind("wingdiv: warning: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Warnings,
    testing::ValuesIn(std::vector<Unreal>{
        {"real_wing", {"twist", "--V", "100"}, ""},
        {"real_wing_sweep", {"sweep"}, ""},
        {"negative_root", {"twist", "--V", "100", "--l0", "-0.5"}, "section length"},
        {"tip_below_zero", {"twist", "--l1", "0.2"}, "section length l0 - l1·x is -0.2 m at x = 5 m"},
        {"tip_exactly_zero", {"twist", "--V", "100", "--l0", "1", "--l1", "0.25", "--b2", "4"}, "is 0 m at x = 4 m"},
        {"no_shear_modulus", {"twist", "--V", "100", "--G", "0"}, "torsional stiffness"},
        {"negative_thickness_sweep", {"sweep", "--t", "-0.001"}, "torsional stiffness"},
        {"negative_k_sweep", {"sweep", "--csv", "--k", "-0.0257"}, "torsional stiffness"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// `params` writes the wing file of the defaults, a file and the options; the file reads back to the
// same wing, and a written file passed through again comes out byte for byte.
TEST(ParamsCommand, WritesAFileThatReadsBack) {
    Scratch dir;
    const Outcome written = run({"params", "--b2", "6.0", "--alpha_deg", " 3 ", "-o", "w.txt"}, dir.path());
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    const auto texts = wing::read_wing_file((dir / "w.txt").string());
    EXPECT_EQ(texts[std::size_t(wing::Param::b2)], "6.0");
    EXPECT_EQ(texts[std::size_t(wing::Param::alpha_deg)], " 3 ");
    EXPECT_EQ(run({"twist", "--params", "w.txt", "--V", "10"}, dir.path()).out,
              run({"twist", "--b2", "6.0", "--alpha_deg", "3", "--V", "10"}, dir.path()).out);
    const Outcome again = run({"params", "--params", "w.txt"}, dir.path());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, slurp(dir / "w.txt"));
}

} // namespace
