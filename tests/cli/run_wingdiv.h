#pragma once
// Runs the real wingdiv executable as a user or a script runs it, in a scratch folder of its own.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/file_bytes.h"

namespace wingdiv_test {

namespace fs = std::filesystem;

using wing::test::put;
using wing::test::slurp;

// A folder of its own under the temporary directory, removed with all it holds (and any file system
// mounted in it) when the test ends.
class Scratch {
public:
    Scratch() {
        static int counter = 0;
        path_ = fs::temp_directory_path() / fmt::format("wingdiv_scratch_{}_{}", getpid(), counter++);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // A small tmpfs at `name`, or an empty string with the reason it could not be made.
    std::string mount_tmpfs(const std::string& name, const std::string& size) {
        const fs::path dir = path_ / name;
        fs::create_directories(dir);
        if (geteuid() != 0) return "a private file system needs root";
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            return fmt::format("cannot mount a tmpfs: {}", std::strerror(errno));
        mounts_.push_back(dir);
        return {};
    }

    // A character device node of our own (1,3 discards, 1,5 endless zeros, 1,7 always full), or the
    // reason it could not be made.
    std::string make_device(const std::string& name, unsigned minor) {
        if (geteuid() != 0) return "device nodes need root";
        if (mknod((path_ / name).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            return fmt::format("cannot make a device node: {}", std::strerror(errno));
        return {};
    }

private:
    fs::path path_;
    std::vector<fs::path> mounts_;
};

struct Outcome {
    int status = -1; // the exit status; 128 + N when ended by signal N; -2 when it had to be stopped
    std::string out, err;
};

// Starts wingdiv in `dir` with standard output and error going to the files named, and the signals
// the test sends at their default action.
inline pid_t spawn(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out,
                   const fs::path& err) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        std::vector<char*> argv{const_cast<char*>(WINGDIV)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(WINGDIV, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for the process; one that has not ended after `limit` is killed and reported as -2.
inline int wait_for(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

// Runs wingdiv with args in `dir`. Standard output goes to `stdout_to` when given (a device, say),
// otherwise it is captured.
inline Outcome run(const std::vector<std::string>& args, const fs::path& dir, const fs::path& stdout_to = {},
                   std::chrono::seconds limit = std::chrono::seconds(60)) {
    static int counter = 0;
    const fs::path stem = fs::temp_directory_path() / fmt::format("wingdiv_run_{}_{}", getpid(), counter++);
    const fs::path out = stdout_to.empty() ? fs::path(stem.string() + ".out") : stdout_to;
    const fs::path err = stem.string() + ".err";
    Outcome r;
    r.status = wait_for(spawn(args, dir, out, err), limit);
    if (stdout_to.empty()) {
        r.out = slurp(out);
        fs::remove(out);
    }
    r.err = slurp(err);
    fs::remove(err);
    return r;
}

inline bool one_line(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs wingdiv with args in `dir` (the temporary directory unless given), both streams captured.
inline Outcome wingdiv(const std::vector<std::string>& args, const fs::path& dir = fs::temp_directory_path()) {
    return run(args, dir);
}

} // namespace wingdiv_test
