// Files read only when they are regular and small, and written as a whole or not at all, so that a
// failed export leaves the previous file whole.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/csv_export.hpp"
#include "tests/file_bytes.h"
#include "core/file_io.hpp"

namespace {

using wing::test::put;
using wing::test::slurp;

namespace fs = std::filesystem;


// A scratch folder, removed with what it holds and whatever was mounted in it.
class FileIo : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test processes apart; remove_all first clears what an
        // earlier run with the same id left.
        dir_ = fs::temp_directory_path() / fmt::format("wing_file_io_{}", getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // MNT_DETACH detaches the tmpfs at once, even if busy, so remove_all can then delete the
        // mount point.
        if (mounted_) umount2(mounted_->c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }
    // A tmpfs of a few kilobytes, or the reason there is none.
    std::string small_file_system(const fs::path& at) {
        fs::create_directories(at);
        // Mounting needs root, so other users get the reason and the test skips.
        if (geteuid() != 0) return "a private file system needs root";
        // 16 KiB of space, so the 64 KiB export below runs out with ENOSPC.
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") != 0)
            return fmt::format("cannot mount a tmpfs: {}", std::strerror(errno));
        // Set only after a successful mount, so TearDown unmounts nothing it did not mount.
        mounted_ = at;
        return {};
    }
    std::vector<std::string> names_in(const fs::path& d) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
        // directory_iterator's order is unspecified; sorting makes the comparisons repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
    std::optional<fs::path> mounted_;
};

TEST_F(FileIo, ReadsARegularFileWhole) {
    // The length constructor keeps the NUL, which would end a plain literal; the bytes check that
    // reading neither stops at NUL nor translates CR LF.
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(70000, 'z');
    put(dir_ / "f", bytes);
    EXPECT_EQ(wing::read_regular_file((dir_ / "f").string()), bytes);
    put(dir_ / "empty", "");
    // An empty file reads as an empty string, not as an error.
    EXPECT_EQ(wing::read_regular_file((dir_ / "empty").string()), "");
}

struct Unreadable {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::size_t limit;
    const char* says;
    // gtest prints this name for a failing case instead of the struct's bytes.
    friend void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }
};

class UnreadableFile : public FileIo, public testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFile, OneLineWithTheReason) {
    const fs::path p = dir_ / "in";
    GetParam().make(p);
    try {
        wing::read_regular_file(p.string(), GetParam().limit);
        // Reached only when no FileError was thrown.
        ADD_FAILURE() << "read";
    } catch (const wing::FileError& e) {
        const std::string what = e.what();
        // The message names the path in single quotes and gives the reason.
        EXPECT_NE(what.find("'" + p.string() + "'"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().says), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFile,
    testing::Values(Unreadable{"missing", [](const fs::path&) {}, 100, "No such file or directory"},
                    Unreadable{"folder", [](const fs::path& p) { fs::create_directories(p); }, 100, "a folder"},
                    Unreadable{"fifo", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, 100, "a FIFO"},
                    Unreadable{"one_byte_over", [](const fs::path& p) { put(p, std::string(101, 'x')); }, 100,
                               "larger than 100 bytes"},
                    Unreadable{"sparse_gigabyte", [](const fs::path& p) {
                                   put(p, "");
                                   // resize_file extends the empty file to 1 GiB without writing
                                   // data, so its size alone must be refused against
                                   // kMaxReadBytes.
                                   fs::resize_file(p, std::uintmax_t(1) << 30);
                               },
                               wing::kMaxReadBytes, "larger than 1 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileIo, ExactlyTheLimitIsRead) {
    put(dir_ / "f", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100, while 101 fail above.
    EXPECT_EQ(wing::read_regular_file((dir_ / "f").string(), 100).size(), 100u);
}

TEST_F(FileIo, SameFileFollowsLinks) {
    put(dir_ / "a", "x");
    put(dir_ / "b", "x");
    // The relative target "a" resolves from the link's own folder.
    fs::create_symlink("a", dir_ / "link");
    EXPECT_TRUE(wing::same_file((dir_ / "a").string(), (dir_ / "link").string()));
    EXPECT_FALSE(wing::same_file((dir_ / "a").string(), (dir_ / "b").string()));
    // A missing file compares unequal rather than throwing.
    EXPECT_FALSE(wing::same_file((dir_ / "a").string(), (dir_ / "missing").string()));
}

struct Echo {
    const char* name;
    std::string text;
    // Counted in characters: "αβγδ" has 8 bytes, and max 2 keeps "αβ" and appends "…".
    std::size_t max;
    std::string shown;
    friend void PrintTo(const Echo& e, std::ostream* os) { *os << e.name; }
};

class EchoText : public testing::TestWithParam<Echo> {};

TEST_P(EchoText, ReadableAndCut) { EXPECT_EQ(wing::echo_text(GetParam().text, GetParam().max), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Messages, EchoText,
    testing::Values(Echo{"plain", "4.774", 60, "4.774"}, Echo{"utf8_kept", "ρ θ °", 60, "ρ θ °"},
                    Echo{"cut_at_a_character", "αβγδ", 2, "αβ…"}, Echo{"exactly_the_limit", "abc", 3, "abc"},
                    Echo{"controls", std::string("a\r\n\t\0\x7f", 6), 60, "a\\x0D\\x0A\\x09\\x00\\x7F"},
                    Echo{"invalid_utf8", "a\xff\xc3", 60, "a\\xFF\\xC3"},
                    Echo{"overlong_slash", "\xc0\xaf", 60, "\\xC0\\xAF"},
                    Echo{"byte_order_mark", "\xEF\xBB\xBF" "e", 60, "\\u{FEFF}e"},
                    Echo{"bidi_override", "1\u202E2", 60, "1\\u{202E}2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The windows' exports: the new content replaces the old whole, with the old file's permissions.
TEST_F(FileIo, ExportReplacesTheOldFileWhole) {
    const fs::path p = dir_ / "Speed_1.0_[m_s].csv";
    // The old content is longer than the new, so a tail left by overwriting in place would show.
    put(p, std::string(5000, 'x'));
    // An unusual mode, to show it carries over to the new file.
    fs::permissions(p, fs::perms(0604));
    wing::write_text_file(p.string(), "new\r\n");
    EXPECT_EQ(slurp(p), "new\r\n");
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(0604));
    // Only the target remains: no temporary file is left behind.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{p.filename().string()});
}

// A failure while writing (a full disk) leaves the previous export whole, and nothing else.
TEST_F(FileIo, FailedExportLeavesThePreviousFileWhole) {
    const fs::path small = dir_ / "small";
    if (const auto why = small_file_system(small); !why.empty()) GTEST_SKIP() << why;
    const fs::path p = small / "Speed_1.0_[m_s].csv";
    put(p, "previous\r\n");
    try {
        // Four times the tmpfs's 16 KiB.
        wing::write_text_file(p.string(), std::string(64 * 1024, 'y'));
        ADD_FAILURE() << "written";
    } catch (const wing::ExportError& e) {
        // The exact text: the path in single quotes and the system's reason for a full disk.
        EXPECT_EQ(std::string(e.what()), "Cannot write '" + p.string() + "': " + std::strerror(ENOSPC));
    }
    EXPECT_EQ(slurp(p), "previous\r\n");
    // The temporary file is gone as well.
    EXPECT_EQ(names_in(small), std::vector<std::string>{p.filename().string()});
}

// A writer dropped before commit (a failed run) removes its temporary file and leaves the target.
TEST_F(FileIo, UncommittedWriterLeavesNoTrace) {
    const fs::path p = dir_ / "out.csv";
    put(p, "old");
    {
        wing::FileWriter file(p.string());
        file.write("half a ro");
        // The partial write goes to a temporary file in the target's folder, not to the target.
        EXPECT_EQ(names_in(dir_).size(), 2u); // the target and the temporary file beside it
    }
    EXPECT_EQ(slurp(p), "old");
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"out.csv"});
}

TEST_F(FileIo, WriterOfANameInAMissingFolderFailsAtOnce) {
    const fs::path p = dir_ / "no" / "f";
    // The constructor throws for a missing folder or an empty name, before anything is written.
    EXPECT_THROW(wing::FileWriter{p.string()}, wing::FileError);
    EXPECT_THROW(wing::FileWriter{""}, wing::FileError);
}

} // namespace
