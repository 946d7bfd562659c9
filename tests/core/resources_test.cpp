#include "core/resources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test runs in a scratch working directory, where the program looks for its resources.
class IntroFile : public testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("wing_intro_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }
    void write(const std::string& bytes) {
        std::ofstream(wing::kIntroFile, std::ios::binary) << bytes;
    }
    std::string read(std::string* diag_out = nullptr) {
        std::ostringstream diag;
        auto text = wing::read_intro(diag);
        if (diag_out) *diag_out = diag.str();
        return text;
    }
    fs::path saved_, dir_;
};

TEST_F(IntroFile, MissingGivesBuiltInText) {
    EXPECT_EQ(read(), "3-D Wing Divergence\n\nCreate Divergence_Intro.txt next to the exe for custom help.");
}

TEST_F(IntroFile, FolderOfThatNameGivesBuiltInText) {
    fs::create_directory(wing::kIntroFile);
    std::string diag;
    EXPECT_EQ(read(&diag), wing::kBuiltinIntro);
    EXPECT_TRUE(diag.empty());
}

TEST_F(IntroFile, LineEndsBecomeLineFeeds) {
    write("one\r\ntwo\rthree\nfour θ\r\n");
    EXPECT_EQ(read(), "one\ntwo\nthree\nfour θ\n");
}

TEST_F(IntroFile, InvalidUtf8FallsBackWithADiagnostic) {
    write("caf\xe9\n");
    std::string diag;
    EXPECT_EQ(read(&diag), wing::kBuiltinIntro);
    EXPECT_NE(diag.find("UTF-8"), std::string::npos);
}

TEST_F(IntroFile, ResourcePathJoinsTheWorkingDirectory) {
    EXPECT_EQ(wing::resource_path("logo.png"), (fs::current_path() / "logo.png").string());
}

// Installed layouts: where the binary and the resource folder sit under a scratch root, and the path
// between them that the build records. The program must find the folder whatever the prefix and
// however deep the binary folder is, and must not take a folder that is not there.
struct Layout {
    const char* name;
    const char* exe;       // the executable, under the root
    const char* relative;  // from the binary folder to the resource folder, as configured
    const char* make_dir;  // the resource folder created under the root, or nullptr
    const char* make_file; // a regular file created under the root, or nullptr
    const char* expected;  // the folder found, under the root, or "" for none
};

const Layout kLayouts[] = {
    {"GnuDefault", "usr/bin/wing-divergence", "../share/wing-divergence", "usr/share/wing-divergence", nullptr,
     "usr/share/wing-divergence"},
    {"RelocatedPrefix", "opt/moved/here/bin/wing-divergence", "../share/wing-divergence",
     "opt/moved/here/share/wing-divergence", nullptr, "opt/moved/here/share/wing-divergence"},
    {"DeepBinaryFolder", "usr/lib/wing/bin/wing-divergence", "../../../share/wing-divergence",
     "usr/share/wing-divergence", nullptr, "usr/share/wing-divergence"},
    {"DataOutsideThePrefix", "opt/wing/bin/wing-divergence", "../../../srv/data/wing-divergence",
     "srv/data/wing-divergence", nullptr, "srv/data/wing-divergence"},
    {"DataBelowTheBinaryFolder", "app/wing-divergence", "data", "app/data", nullptr, "app/data"},
    // A build tree: no installed folder beside it, so the working directory is used.
    {"BuildTree", "work/build/wing-divergence", "../share/wing-divergence", nullptr, nullptr, ""},
    // The folder where the usual layout would put it is not taken: only the recorded path counts.
    {"UsualPlaceOfAnotherLayout", "usr/lib/wing/bin/wing-divergence", "../../../share/wing-divergence",
     "usr/lib/wing/share/wing-divergence", nullptr, ""},
    {"FileInsteadOfFolder", "usr/bin/wing-divergence", "../share/wing-divergence", nullptr,
     "usr/share/wing-divergence", ""},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class InstalledResourceDir : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("wing_layout_" + std::to_string(::getpid()) + "_" + GetParam().name);
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_P(InstalledResourceDir, FollowsTheRecordedPathFromTheBinaryFolder) {
    const Layout& l = GetParam();
    fs::create_directories((root_ / l.exe).parent_path());
    std::ofstream(root_ / l.exe) << "binary";
    if (l.make_dir) fs::create_directories(root_ / l.make_dir);
    if (l.make_file) {
        fs::create_directories((root_ / l.make_file).parent_path());
        std::ofstream(root_ / l.make_file) << "not a folder";
    }
    const std::string found = wing::installed_resource_dir((root_ / l.exe).string(), l.relative);
    if (*l.expected == '\0') {
        EXPECT_EQ(found, "");
    } else {
        EXPECT_EQ(found, (root_ / l.expected).string());
        // The same folder the file system reaches, written without "." or ".." parts.
        EXPECT_TRUE(fs::equivalent(found, root_ / l.expected));
        EXPECT_EQ(found.find(".."), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, InstalledResourceDir, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(Utf8, StrictDecoding) {
    EXPECT_TRUE(wing::is_valid_utf8("plain ascii"));
    EXPECT_TRUE(wing::is_valid_utf8("θ ° ≈ – 𝜃"));
    EXPECT_FALSE(wing::is_valid_utf8("\xc0\xaf"));         // overlong '/'
    EXPECT_FALSE(wing::is_valid_utf8("\xed\xa0\x80"));     // surrogate
    EXPECT_FALSE(wing::is_valid_utf8("\xf4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(wing::is_valid_utf8("\xe2\x82"));         // truncated
}

} // namespace
