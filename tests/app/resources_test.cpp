/*
 * Checks how the intro text is loaded: the built-in text is used when the file is missing or is a
 * folder, line ends are normalised, and invalid UTF-8 falls back to the built-in text with a
 * diagnostic; also checks resource paths and strict UTF-8 validation. The fixture moves each test
 * into its own scratch working directory and restores the previous one afterwards.
 */
#include "app/resources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test runs in a scratch working directory, where the program looks for its resources.
class IntroFile : public testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        // The process id and test name keep concurrent runs and separate tests apart; remove_all
        // clears anything left by an aborted run.
        dir_ = fs::temp_directory_path() / ("wing_intro_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Returns to the saved directory before deleting dir_, so later tests never run inside a
        // removed folder.
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }
    void write(const std::string& bytes) {
        // Binary mode keeps "\r\n" and lone "\r" as written, which the line-end test relies on.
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
    // "\r\n", a lone "\r" and "\n" each become one "\n"; the multibyte θ passes through unchanged.
    write("one\r\ntwo\rthree\nfour θ\r\n");
    EXPECT_EQ(read(), "one\ntwo\nthree\nfour θ\n");
}

TEST_F(IntroFile, InvalidUtf8FallsBackWithADiagnostic) {
    // 0xE9 starts a three-byte sequence, but "\n" is no continuation byte.
    write("caf\xe9\n");
    std::string diag;
    EXPECT_EQ(read(&diag), wing::kBuiltinIntro);
    EXPECT_NE(diag.find("UTF-8"), std::string::npos);
}

TEST_F(IntroFile, ResourcePathJoinsTheWorkingDirectory) {
    EXPECT_EQ(wing::resource_path("logo.png"), (fs::current_path() / "logo.png").string());
}

TEST(Utf8, StrictDecoding) {
    EXPECT_TRUE(wing::is_valid_utf8("plain ascii"));
    EXPECT_TRUE(wing::is_valid_utf8("θ ° ≈ – 𝜃"));
    EXPECT_FALSE(wing::is_valid_utf8("\xc0\xaf"));         // overlong '/'
    EXPECT_FALSE(wing::is_valid_utf8("\xed\xa0\x80"));     // surrogate
    EXPECT_FALSE(wing::is_valid_utf8("\xf4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(wing::is_valid_utf8("\xe2\x82"));         // truncated
}

} // namespace
