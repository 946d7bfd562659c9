// `wing-divergence --report WING -o PDF`, run as a user runs it, without a display: the PDF's text
// says the numbers that `wingdiv divergence --json` gives for the same wing file, formatted as the
// report formats them; a refused wing file writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/version.hpp"
#include "core/wing_file.hpp"
#include "tests/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using wing::test::put;
using wing::test::slurp;

// What one run of a program left behind: its status, and everything it wrote to standard output
// and standard error, read back from the capture files after it ended.
struct Outcome {
    int status = -1; // exit status; 128 + N when ended by signal N; -2 when it had to be stopped
    std::string out, err;
};

// Runs `program` with `args` in `dir`, both streams captured, with no display in its environment.
Outcome run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
    // Counts runs over all calls, so each run gets its own pair of capture files; the first run
    // writes `.out_0` and `.err_0`, the next `.out_1` and `.err_1`.
    static int counter = 0;
    const fs::path out = dir / fmt::format(".out_{}", counter), err = dir / fmt::format(".err_{}", counter);
    ++counter;
    // In the child (pid 0) the display variables are removed so the program starts without a
    // display, the working folder becomes `dir`, and both streams go to the capture files before
    // `execvp`; any failure on that path, the exec included, ends the child with status 127.
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        // `execvp` takes a null-terminated array of `char*`; the program name goes first as
        // `argv[0]`, followed by the arguments in order.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    Outcome r;
    // Polls every 5 ms instead of blocking, so a program that hangs can be killed after 120 s. The
    // killed child is then reaped with a blocking wait, and its status is set to -2.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int wstatus = 0;
    for (;;) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            r.status = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Turns the wait status into one number: `exit(3)` gives 3, and an end by signal 11 gives 128
    // + 11 = 139.
    if (r.status != -2) r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // The files are read only after the child has been reaped, so they are complete. Removing them
    // keeps the directory listing in `RefusedReport` free of capture files.
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// The messages of the program, without what the toolkit may say about its environment.
std::string own_messages(const std::string& err) {
    std::string own;
    // Splits the text at line ends; a last line without `'\n'` still counts because `end` falls
    // back to the text's size.
    for (std::size_t from = 0; from < err.size();) {
        std::size_t end = err.find('\n', from);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(from, end - from);
        // `rfind(prefix, 0) == 0` is a starts-with test. For example, `"qt.qpa.x:
        // ...\nwing-divergence: bad\n"` keeps only `"wing-divergence: bad\n"`.
        if (line.rfind("wing-divergence: ", 0) == 0 || line.rfind("usage: ", 0) == 0) own += line + "\n";
        from = end + 1;
    }
    return own;
}

// Runs of blanks and line ends as one blank: table cells and file lines read as "1 338.862604".
std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f';
        // A blank is skipped when nothing has been written yet or the last character written is a
        // blank. So `"\n 1\n  338"` becomes `"1 338"`, and at most one trailing blank can remain.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

// A fresh temporary folder per test, named after the process id and a per-process count, so tests
// never share one.
class Scratch {
public:
    Scratch() : path_(fs::temp_directory_path() / fmt::format("report_command_{}_{}", getpid(), counter_++)) {
        // Clears anything left under the same name before creating the folder.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        // The `error_code` overload is used so the destructor does not throw when removal fails.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Starts from the initial texts and replaces only the listed parameters, indexing by the enum's
// value.
wing::WingTexts with(std::initializer_list<std::pair<wing::Param, std::string>> changes) {
    wing::WingTexts texts = wing::initial_texts();
    for (const auto& [p, text] : changes) texts[std::size_t(p)] = text;
    return texts;
}

// ---- The report says the command line's numbers -------------------------------------------------

struct Wing {
    const char* name;
    wing::WingTexts texts;
};
// Lets googletest print a parameter by its name.
std::ostream& operator<<(std::ostream& out, const Wing& w) { return out << w.name; }

class ReportOfWingFile : public ::testing::TestWithParam<Wing> {};

// Writes the wing file and runs the report. It then checks the exit status, that the program
// printed no message of its own, the PDF signature and A4 size, and finally the text against
// `wingdiv` on the same file.
TEST_P(ReportOfWingFile, SaysTheNumbersOfWingdivJson) {
    Scratch dir;
    const std::string file = std::string(GetParam().name) + ".wing";
    wing::write_wing_file((dir / file).string(), GetParam().texts);

    const Outcome made = run(WING_DIVERGENCE, {"--report", file, "-o", "report.pdf"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(own_messages(made.err), "");
    ASSERT_EQ(slurp(dir / "report.pdf").substr(0, 5), "%PDF-");
    const Outcome info = run("pdfinfo", {"report.pdf"}, dir.path());
    ASSERT_EQ(info.status, 0) << "pdfinfo (poppler-utils) is missing: scripts/install-deps.sh installs it";
    EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;
    const Outcome extracted = run("pdftotext", {"-layout", "-enc", "UTF-8", "report.pdf", "-"}, dir.path());
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // `pdftotext -layout` pads columns with runs of spaces, so the text is collapsed to match the
    // single-blank strings below.
    const std::string text = collapsed(extracted.out);

    const Outcome cli = run(WINGDIV, {"divergence", "--json", "--params", file}, dir.path());
    ASSERT_EQ(cli.status, 0) << cli.err;
    const nlohmann::json json = nlohmann::json::parse(cli.out);
    std::vector<std::string> says{
        "Divergence analysis of " + file,
        fmt::format("3D Wing Divergence {}", wing::kVersion),
        "alpha_deg = " + GetParam().texts[std::size_t(wing::Param::alpha_deg)] + " # α [deg]",
        "Galerkin FEM – 6 speeds",
        "θ [°]", // the plots' axis label, searchable although the plots draw a mathematical italic θ
        "V = 300.0 m/s",
    };
    // A null `sweep_reports` means the sweep found no sign change; otherwise it is a whole speed
    // in m/s.
    const auto& sweep = json["two_term"]["sweep_reports"];
    says.push_back(sweep.is_null() ? std::string("The sweep finds no sign change up to 1000000 m/s")
                                   : fmt::format("The sweep reports at {} m/s", sweep.get<long>()));
    if (json["divergence"].get<bool>()) {
        says.push_back(fmt::format("V_D = {:.3f} m/s", json["two_term"]["V_D"].get<double>()));
        says.push_back(fmt::format("V_D = {:.3f} m/s with {} terms", json["converged"]["V_D"].get<double>(),
                                   json["converged"]["terms"].get<int>()));
        // Each row is wrapped in blanks, so `" 1 338.862604 "` cannot match inside a longer
        // number.
        for (const auto& row : json["series"])
            says.push_back(fmt::format(" {} {:.6f} ", row["terms"].get<int>(), row["V_D"].get<double>()));
        says.push_back(fmt::format("{:+.2f} %", json["margin"]["percent"].get<double>()));
        says.push_back(fmt::format("t alone: {:.6f} m", json["margin"]["required"]["t"].get<double>()));
        for (const auto& [key, s] : json["sensitivities"]["converged"].items())
            says.push_back(fmt::format("{:+.4f}", s["elasticity"].get<double>()));
    } else {
        says.push_back("No divergence: " + json["reason"].get<std::string>());
    }
    // One row per speed: the speed with one decimal, then the two-term and converged values, each
    // printed as `"none"` when the JSON holds null.
    for (const auto& e : json["lift_effectiveness"]) {
        const auto eta = [](const auto& v) {
            return v.is_null() ? std::string("none") : fmt::format("{:.4f}", v.template get<double>());
        };
        says.push_back(fmt::format("{:.1f} {} {}", e["V"].get<double>(), eta(e["two_term"]), eta(e["converged"])));
    }
    // Every expected piece is searched for separately; on a failure, the whole collapsed text is
    // printed.
    for (const std::string& said : says) EXPECT_NE(text.find(said), std::string::npos) << "'" << said << "' not in\n" << text;
}

// The parameter names also become the test names.
INSTANTIATE_TEST_SUITE_P(Wings, ReportOfWingFile,
                         ::testing::Values(Wing{"defaults", wing::initial_texts()},
                                           Wing{"uniform", with({{wing::Param::l1, "0"}})},
                                           Wing{"no_divergence", with({{wing::Param::e, "-0.1"}})}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals write nothing ---------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args; // the program's arguments; "old.pdf" exists beforehand
    int status;
    const char* says; // a piece of the one message on standard error
};
std::ostream& operator<<(std::ostream& out, const Refusal& r) { return out << r.name; }

class RefusedReport : public ::testing::TestWithParam<Refusal> {};

// Sets up exactly six entries: four wing files, the `folder.wing` directory and `old.pdf`. These
// entries are what the count check at the end relies on.
TEST_P(RefusedReport, ExitsWithItsStatusAndLeavesTheOutputAlone) {
    Scratch dir;
    wing::write_wing_file((dir / "good.wing").string(), wing::initial_texts());
    put(dir / "bad.wing", "ag = 4.7x\n");
    put(dir / "unknown.wing", "span = 5\n");
    wing::write_wing_file((dir / "no_stiffness.wing").string(), with({{wing::Param::t, "0"}}));
    fs::create_directory(dir / "folder.wing");
    put(dir / "old.pdf", "an older report");
    const Outcome r = run(WING_DIVERGENCE, GetParam().args, dir.path());
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    const std::string messages = own_messages(r.err);
    EXPECT_NE(messages.find(GetParam().says), std::string::npos) << r.err;
    // The first message kept must carry the program's own prefix, not `usage:`.
    EXPECT_EQ(messages.rfind("wing-divergence: ", 0), 0u) << r.err;
    EXPECT_EQ(slurp(dir / "old.pdf"), "an older report");
    EXPECT_FALSE(fs::exists(dir / "new.pdf"));
    // Covers `over_the_wing` in particular: the wing file must keep its exact text.
    EXPECT_EQ(slurp(dir / "good.wing"), wing::wing_file_text(wing::initial_texts()));
    // Nothing else is left behind, a temporary file least of all.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // With the capture files already removed by `run`, any seventh entry is something the program
    // left behind.
    EXPECT_EQ(names.size(), 6u) << fmt::format("{}", fmt::join(names, ", "));
}

// Status 2 is for argument and wing-file refusals, 3 for the solver's refusal, and 4 for an output
// that cannot be written.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedReport,
    ::testing::Values(
        Refusal{"value_no_number", {"--report", "bad.wing", "-o", "old.pdf"}, 2, "bad.wing:1: ag: Not a number: '4.7x'"},
        Refusal{"unknown_key", {"--report", "unknown.wing", "-o", "new.pdf"}, 2, "unknown.wing:1"},
        Refusal{"missing_file", {"--report", "missing.wing", "-o", "new.pdf"}, 2, "missing.wing"},
        Refusal{"folder", {"--report", "folder.wing", "-o", "new.pdf"}, 2, "folder.wing"},
        Refusal{"no_output", {"--report", "good.wing"}, 2, "--report needs -o PDF"},
        Refusal{"no_wing", {"-o", "new.pdf"}, 2, "-o needs --report FILE"},
        Refusal{"stray_argument", {"--report", "good.wing", "-o", "new.pdf", "extra"}, 2, "unexpected argument 'extra'"},
        Refusal{"over_the_wing", {"--report", "good.wing", "-o", "good.wing"}, 2, "is the wing file itself"},
        Refusal{"solver_refuses", {"--report", "no_stiffness.wing", "-o", "old.pdf"}, 3, "no torsional stiffness"},
        Refusal{"no_such_folder", {"--report", "good.wing", "-o", "nowhere/new.pdf"}, 4, "nowhere/new.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// Options in either order, and a report written over an older one replaces it.
TEST(ReportCommand, OptionsInEitherOrderReplaceAnOlderReport) {
    Scratch dir;
    wing::write_wing_file((dir / "w.wing").string(), wing::initial_texts());
    put(dir / "old.pdf", "an older report");
    // `-o` is given before `--report`, the reverse of the other tests, and `old.pdf` already
    // exists.
    const Outcome r = run(WING_DIVERGENCE, {"-o", "old.pdf", "--report", "w.wing"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the PDF signature is checked here; it shows the older text was replaced.
    EXPECT_EQ(slurp(dir / "old.pdf").substr(0, 5), "%PDF-");
}

} // namespace
