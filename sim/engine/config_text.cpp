// Configuration text: the "key=value" lines applied when the engine initialises, and the
// routing of every config key to the cookies, the simulator settings or the plain store.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/engine/engine.h"

namespace velkorasim {

// Clears the previous run, then applies the settings line by line. The first bad line stops it
// with an error code, and lines before it stay applied.
int32_t Engine::Initialize(const char* config) {
  for (DataKind k :
       {DataKind::Depth, DataKind::Color, DataKind::User, DataKind::Skeleton, DataKind::Hand,
        DataKind::Gestures, DataKind::StateChanges, DataKind::GestureStates, DataKind::Issues})
    ReplaceLatest(k, nullptr);
  config_.clear();
  stepped_ = false;
  stepTime_ = kDefaultStepTime;
  steppedTime_ = 0;
  disconnected_ = false;
  runResult_ = 0;
  depthCreateResult_ = 0;
  running_ = false;
  autoTracking = true;
  numActiveUsers = kMaxPeople;
  startedUsers.clear();
  gestureControl = true;
  // Comes before the settings are read, so that Simulator keys act on the fresh world instead of
  // being wiped with the old one.
  ResetWorld();
  cookies_.Reload();  // every start reads the persisted values afresh
  // Set before the settings are read; each failing return below takes it back.
  initialized_ = true;
  lastError_.clear();
  lastCode_ = 0;

  // Settings from the file named by VELKORA_SIM_CONFIG, then the text of
  // VELKORA_SIM_CONFIG_TEXT, then the config text: one "key=value" per line.
  std::string text;
  if (const char* path = std::getenv("VELKORA_SIM_CONFIG"); path && *path) {
    std::ifstream in(path);
    // An unset or empty variable is skipped, but a file that is named and cannot be opened fails
    // the start.
    if (!in) {
      initialized_ = false;
      return Fail(nullptr, kBadConfigValue, std::string("cannot read ") + path);
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The added line break keeps the file's last line from running into the first line of the next
    // source.
    text = buffer.str() + "\n";
  }
  if (const char* inline_text = std::getenv("VELKORA_SIM_CONFIG_TEXT"); inline_text) {
    text += inline_text;
    text += "\n";
  }
  // Comes last, so for a plain key given more than once the caller's value wins.
  if (config) text += config;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first sign only, so "a=b=c" gives the key "a" and the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      initialized_ = false;
      return Fail(nullptr, kBadConfigValue, "config line without '=': " + line);
    }
    int32_t code = SetConfig(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    if (code != kOk) {
      initialized_ = false;
      return code;
    }
  }
  return kOk;
}

// Cookies go to their own store and are not copied into config_. A Simulator key is applied first,
// and its text is stored only if it was accepted.
int32_t Engine::SetConfig(const std::string& key, const std::string& value) {
  if (key.empty()) return Fail(nullptr, kBadConfigValue, "empty config key");
  if (key.rfind("Cookies.", 0) == 0) {
    std::string error;
    if (!cookies_.Set(key, value, error)) return Fail(nullptr, kException, error);
    return kOk;
  }
  if (key.rfind("Simulator.", 0) == 0) {
    int32_t code = SetSimulator(key.substr(10), value);
    if (code != kOk) return code;
  }
  config_[key] = value;
  return kOk;
}

// The buffer is emptied before the lookup, so a missing or oversized value leaves an empty string,
// never part of one. A four-character value needs a size of five for the terminator.
int32_t Engine::GetConfig(const std::string& key, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return Fail(nullptr, kException, "no buffer for the config value");
  buffer[0] = '\0';
  std::optional<std::string> value;
  if (key.rfind("Cookies.", 0) == 0) {
    value = cookies_.Get(key);  // an unset cookie reads empty
  } else if (key.rfind("Simulator.", 0) == 0) {
    // Asks the simulator rather than returning the text that SetConfig stored.
    value = ReadSimulator(key.substr(10));
  } else if (auto it = config_.find(key); it != config_.end()) {
    value = it->second;
  }
  if (!value) return Fail(nullptr, kConfigNotFound, "no config value '" + key + "'");
  if (value->size() + 1 > static_cast<size_t>(size))
    return Fail(nullptr, kException, "the value of '" + key + "' does not fit the buffer");
  std::memcpy(buffer, value->c_str(), value->size() + 1);
  return kOk;
}

}  // namespace velkorasim
