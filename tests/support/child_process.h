#pragma once
// Starts a helper program (the simulator, a reference server) for a test,
// reads the first line it prints, and ends it when the test is done.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace hd::test {

class ChildProcess {
public:
    // What the child prints that readLine and readRest see.
    enum class Capture { Output, OutputAndErrors };

    explicit ChildProcess(const std::vector<std::string>& argv, Capture capture = Capture::Output) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (capture == Capture::OutputAndErrors)
            posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_) fclose(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the child printed ("" at its end).
    std::string readLine() {
        std::string line;
        int c;
        while (output_ && (c = fgetc(output_)) != EOF && c != '\n')
            line += static_cast<char>(c);
        return line;
    }
    // Everything it prints until it exits.
    std::string readRest() {
        std::string text;
        int c;
        while (output_ && (c = fgetc(output_)) != EOF)
            text += static_cast<char>(c);
        return text;
    }
    bool started() const { return pid_ > 0; }
    // Waits for the child to end: its exit status, or -1 when it did not exit.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

// The TCP port from a line ending in "...:PORT".
inline int portFromLine(const std::string& line) {
    const auto colon = line.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 1);
}

}  // namespace hd::test
