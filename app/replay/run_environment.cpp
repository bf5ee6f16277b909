/*
 * Keeps what a run takes from its surroundings (files, environment variables, connected
 * controllers) as key and value pairs, and puts it back for a replay. CaptureEnvironment gathers
 * the pairs; ReplayEnvironment finds them in the recording's meta record, writes the files into a
 * temporary folder, redirects the variables and undoes this when destroyed. Variables and headset
 * state belong to the whole process, so the object must be made before the code that reads them
 * runs, and must outlive it.
 */
#include "app/replay/run_environment.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/headset/headset.h"

namespace cr::replay {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCookiesFile = "velkora-cookies.json";
constexpr const char* kSettingsFile = "settings.json";
// Where the system language comes from when the command line names none.
constexpr const char* kLanguageVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

std::optional<std::string> FileText(const fs::path& file) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file still gives an empty string: inserting nothing sets the fail bit on text, while
  // the test looks at in.
  if (!in) return std::nullopt;
  return text.str();
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // Unset and set but empty stay distinct, as none and an empty string.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// A file kept under key: "<key>-present" says whether it existed, "<key>" holds its bytes.
void AddFile(MetaPairs& pairs, const std::string& key, const std::optional<std::string>& text) {
  pairs.emplace_back(key + "-present", text ? "1" : "0");
  if (text) pairs.emplace_back(key, *text);
}

void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error(fmt::format("cannot write {}", file.string()));
}

std::optional<std::string> RecordedFile(const Recording& r, const std::string& key) {
  // A missing flag counts as an absent file; a flag of 1 without contents gives an empty string.
  if (r.Meta(key + "-present").value_or("0") != "1") return std::nullopt;
  return r.Meta(key).value_or("");
}

}  // namespace

fs::path TrackingConfigFolder() {
  // An empty variable counts as unset in each of the three steps. This one is asked first, which
  // lets ReplayEnvironment steer the lookup to its own folder.
  if (const char* dir = std::getenv("CASTLE_REACH_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return fs::path(xdg) / "castle-reach";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".config" / "castle-reach";
  return ".";
}

MetaPairs CaptureEnvironment(const fs::path& settingsFile) {
  MetaPairs pairs;
  pairs.emplace_back("settings-kept", settingsFile.empty() ? "memory" : "file");
  AddFile(pairs, "settings", FileText(settingsFile));
  AddFile(pairs, "cookies", FileText(TrackingConfigFolder() / kCookiesFile));
  const auto configFile = Variable("VELKORA_SIM_CONFIG");
  AddFile(pairs, "sim-config-file",
          configFile && !configFile->empty() ? FileText(*configFile) : std::nullopt);
  const auto configText = Variable("VELKORA_SIM_CONFIG_TEXT");
  AddFile(pairs, "sim-config-text", configText);
  for (const char* name : kLanguageVariables) AddFile(pairs, name, Variable(name));
  pairs.emplace_back("headset-controllers",
                     std::to_string(Headset::Instance().ConnectedControllers()));
  return pairs;
}

ReplayEnvironment::ReplayEnvironment(const Recording& recording) {
  std::string pattern = (fs::temp_directory_path() / "castle-reach-replay-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder for the replay");
  folder_ = pattern;
  // If the recorded run kept a settings file that did not exist yet, the path is set but nothing
  // is written, so the replay starts without the file as well.
  if (recording.Meta("settings-kept").value_or("memory") == "file") {
    settingsFile_ = folder_ / kSettingsFile;
    if (auto text = RecordedFile(recording, "settings")) WriteFile(settingsFile_, *text);
  }
  if (auto text = RecordedFile(recording, "cookies")) WriteFile(folder_ / kCookiesFile, *text);
  Set("CASTLE_REACH_CONFIG_DIR", folder_.string());
  // The engine reads the file's lines and then the text's; one text holds both in that order.
  const auto file = RecordedFile(recording, "sim-config-file");
  const auto text = RecordedFile(recording, "sim-config-text");
  // Cleared so that a path in the current environment is not read on top of the recorded contents.
  Set("VELKORA_SIM_CONFIG", std::nullopt);
  if (file || text) {
    // The line break keeps the file's last line apart from the text's first: a=1 and b=2 stay two
    // lines even if the file lacks a final newline.
    Set("VELKORA_SIM_CONFIG_TEXT", file.value_or("") + "\n" + text.value_or(""));
  } else {
    Set("VELKORA_SIM_CONFIG_TEXT", std::nullopt);
  }
  // A variable recorded as absent is unset, so the current system language does not leak into the
  // replay.
  for (const char* name : kLanguageVariables) Set(name, RecordedFile(recording, name));
  // Read before it is replaced, for the destructor to put back.
  savedControllers_ = Headset::Instance().ConnectedControllers();
  const std::string bits = recording.Meta("headset-controllers").value_or("0");
  Headset::Instance().SetConnectedControllers(
      static_cast<uint32_t>(std::strtoul(bits.c_str(), nullptr, 10)));
}

ReplayEnvironment::~ReplayEnvironment() {
  Headset::Instance().SetConnectedControllers(savedControllers_);
  // Goes backwards so that a name set more than once ends with its oldest value.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  // With an error code, a folder that cannot be removed is ignored instead of throwing from the
  // destructor.
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void ReplayEnvironment::Set(const char* name, const std::optional<std::string>& value) {
  // Saved before the change; none records that the variable was unset, and the destructor then
  // unsets it again.
  saved_.emplace_back(name, Variable(name));
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace cr::replay
