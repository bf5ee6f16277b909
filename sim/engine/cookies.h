#pragma once
// The "Cookies." config values: kept across runs in velkora-cookies.json in the config
// folder, read once on first use and written atomically (a temporary file renamed over the
// old one) on every change.

#include <map>
#include <string>

namespace velkorasim {

// Folder for the persisted "Cookies." values: $CASTLE_REACH_CONFIG_DIR, else
// $XDG_CONFIG_HOME/castle-reach, else $HOME/.config/castle-reach.
std::string ConfigFolder();

class CookieStore {
 public:
  // Reads the file on the first call; later calls keep what was read.
  void Load();
  // Reads the file again: every start of the engine sees what an earlier run stored.
  void Reload() {
    loaded_ = false;
    Load();
  }
  // The stored value; an unset cookie reads empty.
  std::string Get(const std::string& key);
  // Stores and writes the file; on failure the old value stays and error says why.
  bool Set(const std::string& key, const std::string& value, std::string& error);

 private:
  bool Save(std::string& error) const;

  std::map<std::string, std::string> values_;
  bool loaded_ = false;
};

}  // namespace velkorasim
