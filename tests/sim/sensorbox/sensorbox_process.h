#pragma once
// The sensorbox program as a child process for end-to-end tests: started on given ports (0:
// any free port, read back from its port file), killed with SIGKILL and reaped when the
// object goes. SENSORBOX_PROGRAM names the program (set by the test's build).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velkora::test {

using namespace std::chrono_literals;

// One running sensorbox program; killed (SIGKILL) and reaped when the object goes.
class SensorBoxProcess {
 public:
  // extra: more options for the program (a motion script, a fault).
  SensorBoxProcess(uint16_t updaterPort, uint16_t dataPort, int people,
                   const std::vector<std::string>& extra = {}) {
    portFile_ =
        std::filesystem::temp_directory_path() / ("sensorbox_e2e_" + std::to_string(::getpid()) +
                                                  "_" + std::to_string(++counter_) + ".ports");
    std::filesystem::remove(portFile_);
    std::vector<std::string> args = {SENSORBOX_PROGRAM,
                                     "--updater-port",
                                     std::to_string(updaterPort),
                                     "--data-port",
                                     std::to_string(dataPort),
                                     "--people",
                                     std::to_string(people),
                                     "--fps",
                                     "60",
                                     "--port-file",
                                     portFile_.string(),
                                     "--log-level",
                                     "warning"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SensorBoxProcess() { Kill(); }
  SensorBoxProcess(const SensorBoxProcess&) = delete;
  SensorBoxProcess& operator=(const SensorBoxProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Waits for the program to have bound its ports; false when it did not in time.
  bool WaitReady(std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream in(portFile_);
      if (in >> updaterPort_ >> dataPort_) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  uint16_t UpdaterPort() const { return updaterPort_; }
  uint16_t DataPort() const { return dataPort_; }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    std::filesystem::remove(portFile_);
  }

 private:
  static inline int counter_ = 0;
  pid_t pid_ = -1;
  std::filesystem::path portFile_;
  uint16_t updaterPort_ = 0;
  uint16_t dataPort_ = 0;
};

}  // namespace velkora::test
