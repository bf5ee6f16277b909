#pragma once
// The files and variables from outside that a run starts from, beyond its command line: the
// settings file (the stored consent, language, ...), the tracking engine's kept values
// ("velkora-cookies.json": the room's forward direction from the last calibration), the
// simulated engine's configuration (VELKORA_SIM_CONFIG's file and VELKORA_SIM_CONFIG_TEXT)
// and the headset's connected remotes.
//
// CaptureEnvironment reads them as meta pairs for a recording. ReplayEnvironment puts the
// recorded ones in place for a replay, in a fresh temporary folder (the replay's writes go
// there and vanish with it) and the process environment, and restores the environment when
// it goes.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/replay/recording.h"

namespace cr::replay {

using MetaPairs = std::vector<std::pair<std::string, std::string>>;

// settingsFile: the run's settings file; empty when settings live in memory only.
MetaPairs CaptureEnvironment(const std::filesystem::path& settingsFile);

// The folder the tracking engine keeps its values in: $CASTLE_REACH_CONFIG_DIR, else
// $XDG_CONFIG_HOME/castle-reach, else ~/.config/castle-reach.
std::filesystem::path TrackingConfigFolder();

class ReplayEnvironment {
 public:
  // Throws std::runtime_error when the temporary folder cannot be made.
  explicit ReplayEnvironment(const Recording& recording);
  ~ReplayEnvironment();
  ReplayEnvironment(const ReplayEnvironment&) = delete;
  ReplayEnvironment& operator=(const ReplayEnvironment&) = delete;

  // The settings file the replay uses, or empty for settings in memory only.
  const std::filesystem::path& settingsFile() const { return settingsFile_; }

 private:
  void Set(const char* name, const std::optional<std::string>& value);

  std::filesystem::path folder_;
  std::filesystem::path settingsFile_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  uint32_t savedControllers_ = 0;
};

}  // namespace cr::replay
