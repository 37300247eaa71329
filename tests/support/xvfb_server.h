// An X server of the test's own: `Xvfb -displayfd` started with one screen of the size asked for, for the
// tests that open real windows on a machine without a display; stopped when the test is done with it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace family::testing {

class XvfbServer {
  public:
    // Starts the server with a screen such as "1280x1024x24". Its display (":N") once it accepts clients;
    // empty, with `failure` set, when it cannot be had.
    std::string start(const char* screen, std::string& failure) {
        int fds[2];
        if (pipe(fds) != 0) {
            failure = "no pipe for Xvfb";
            return "";
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // Xvfb keeps only the end it writes its display number to
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                              screen, "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            pid_ = 0;
            failure = "Xvfb could not be started (scripts/setup installs the xvfb package)";
            return "";
        }
        // Xvfb writes the display number it chose once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (number.empty()) {
            failure = "Xvfb did not report a display";
            return "";
        }
        return ":" + number;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
};

}  // namespace family::testing
