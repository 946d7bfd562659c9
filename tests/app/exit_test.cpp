// Closing the main window ends the process, with sweeps still running: it does not wait for them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Far beyond the moment it takes to end, and far short of the hours that the probe's creeping
// sweeps would take to finish: only a process that waits for them runs into it.
constexpr auto kPatience = std::chrono::seconds(60);

// Waits for the child to end, at most `patience`; kills it when it does not.
bool wait_for_end(pid_t pid, int& status, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return true;
        if (ended < 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

TEST(ProgramExit, ClosingTheMainWindowEndsTheProcessWithoutWaitingForSweeps) {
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
    bool closing = false;
    while (!closing && std::fgets(line, sizeof line, stream)) {
        seen += line;
        closing = std::string(line) == "closing\n";
    }
    int status = 0;
    const bool ended = wait_for_end(pid, status, kPatience);
    std::fclose(stream);
    ASSERT_TRUE(closing) << seen;
    EXPECT_NE(seen.find("running 2"), std::string::npos) << seen;
    ASSERT_TRUE(ended) << "still running " << kPatience.count() << " s after its main window closed";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
