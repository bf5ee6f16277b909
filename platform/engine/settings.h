#pragma once
// Persistent key-value settings (integers, floats, strings) kept in a JSON file,
// by default $XDG_CONFIG_HOME/castle-reach/settings.json (or ~/.config/castle-reach/...).
//
// Every change is written at once and atomically: a temporary file beside the real one
// ("<file>.tmp.<pid>") is written, flushed and renamed over it, and the folder is synced,
// so neither a crash nor a power cut leaves half a file. Temporary files left by a writer
// that was killed (its process is gone, or it is older than this program) are removed when
// the file is loaded. A corrupt or unreadable file is logged at error level, moved aside
// as "<file>.corrupt" (the newest bad copy), and the settings start empty; nothing crashes
// and later writes keep every key set since. A path that is not a file (a folder) is never
// moved or written: it is logged at error level and the settings stay in memory. A failed
// write is logged at error level and the values stay in memory.
//
// No value changes by being read and saved: a value is written back as it was read until it
// is set, and a value the settings do not hold as a number or text (an integer beyond int,
// true, null, a list) is kept as it is, though it reads as the default.
//
// Without a file (the default of a test engine) the settings live in memory only.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cr {

class Settings {
 public:
  using Value = std::variant<int, float, std::string>;

  Settings() = default;                           // memory only
  explicit Settings(std::filesystem::path file);  // loads the file if it exists

  // $XDG_CONFIG_HOME/castle-reach/settings.json, else $HOME/.config/castle-reach/...
  static std::filesystem::path DefaultFile();

  // A key of another type reads as the default (an int key reads as a float too).
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes the file now (changes are already written as they happen); false on failure.
  bool Save();

  const std::filesystem::path& file() const { return file_; }
  // True when the last load found a corrupt file (kept aside) and started empty.
  bool recoveredFromCorruptFile() const { return recovered_; }

  // Why path cannot be a settings file (it exists and is not a regular file), or empty.
  static std::string UnusablePathReason(const std::filesystem::path& path);

 private:
  void Load();
  void Set(std::string_view key, Value value);

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  // The JSON text of every value as it was read, for keys not set since.
  std::map<std::string, std::string, std::less<>> asRead_;
  bool writable_ = true;
  bool recovered_ = false;
};

// Static-style access to the current engine's settings (see Engine::Current()).
namespace Prefs {
int GetInt(std::string_view key, int defaultValue = 0);
float GetFloat(std::string_view key, float defaultValue = 0.0f);
std::string GetString(std::string_view key, std::string_view defaultValue = {});
bool HasKey(std::string_view key);
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
void DeleteKey(std::string_view key);
void DeleteAll();
void Save();
}  // namespace Prefs

}  // namespace cr
