// Closing the main window ends the process at once, with sweeps still running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProgramExit, ClosingTheMainWindowEndsTheProcessAtOnce) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(EXIT_PROBE, EXIT_PROBE, nullptr);
        _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    std::string seen;
    char line[256];
    std::chrono::steady_clock::time_point closed{};
    while (std::fgets(line, sizeof line, stream)) {
        seen += line;
        if (std::string(line) == "closing\n") {
            closed = std::chrono::steady_clock::now();
            break;
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const auto ended = std::chrono::steady_clock::now();
    std::fclose(stream);
    ASSERT_NE(closed, std::chrono::steady_clock::time_point{}) << seen;
    EXPECT_NE(seen.find("running 2"), std::string::npos) << seen;
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(std::chrono::duration<double>(ended - closed).count(), 1.0);
}

} // namespace
