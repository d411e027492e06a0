#pragma once
// Starts a helper program (the simulator, a reference server) for a test,
// reads the first line it prints, and ends it when the test is done.

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace hd::test {

// The real-time priority of the tester's thread and the simulator through
// harmodyne-sim, the one the session thread takes.
inline int realTimePriority() {
    return sched_get_priority_min(SCHED_FIFO) + 10;
}

class ChildProcess {
public:
    // What the child prints that readLine and readRest see.
    enum class Capture { Output, OutputAndErrors };
    // A simulator that stands in for hardware answers in its time even on a
    // loaded machine: it runs at real-time priority where the system allows.
    enum class Priority { Normal, RealTime };

    explicit ChildProcess(const std::vector<std::string>& argv, Capture capture = Capture::Output,
                          Priority priority = Priority::Normal) {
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
        posix_spawnattr_t realTime;
        posix_spawnattr_init(&realTime);
        posix_spawnattr_setflags(&realTime, POSIX_SPAWN_SETSCHEDULER);
        posix_spawnattr_setschedpolicy(&realTime, SCHED_FIFO);
        sched_param parameter{};
        parameter.sched_priority = realTimePriority();
        posix_spawnattr_setschedparam(&realTime, &parameter);
        const bool spawned =
            (priority == Priority::RealTime &&
             posix_spawn(&pid_, args[0], &actions, &realTime, args.data(), environ) == 0) ||
            posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) == 0;
        if (!spawned) pid_ = -1;
        posix_spawnattr_destroy(&realTime);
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
