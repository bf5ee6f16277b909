#pragma once
// A private X server for window tests: starts Xvfb on a display number it picks itself
// (-displayfd), points DISPLAY at it, and stops it again. Tests skip when no Xvfb exists.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace cr::test {

class Xvfb {
 public:
  static bool Available() { return access(Binary(), X_OK) == 0; }

  Xvfb() {
    if (!Available()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {Binary(),      "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x720x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid_, Binary(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    const char* old = getenv("DISPLAY");
    if (old) oldDisplay_ = old, hadDisplay_ = true;
    setenv("DISPLAY", display_.c_str(), 1);
  }

  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (hadDisplay_)
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  static const char* Binary() { return "/usr/bin/Xvfb"; }
  pid_t pid_ = -1;
  std::string display_;
  std::string oldDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace cr::test
