#pragma once
// A fresh, empty folder under the system's temporary folder for one test, removed with
// everything in it when the test ends. The name carries the given prefix and the process id,
// so parallel test programs never share one.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace cr::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "castle-reach-test")
      : path_(std::filesystem::temp_directory_path() /
              (prefix + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace cr::testing
