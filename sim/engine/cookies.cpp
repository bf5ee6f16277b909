/*
 * Keeps text values by key in memory and mirrors them to a JSON file in the config folder. Get and
 * Set load first, so the file is read once until Reload clears the flag. Set changes the map, has
 * Save write all of it, and undoes the change when that fails.
 */
#include "sim/engine/cookies.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

namespace velkorasim {
namespace {

constexpr const char* kCookiesFile = "velkora-cookies.json";

}  // namespace

std::string ConfigFolder() {
  if (const char* dir = std::getenv("CASTLE_REACH_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/castle-reach";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/castle-reach";
  return ".";
}

std::string CookieStore::Get(const std::string& key) {
  Load();
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

bool CookieStore::Set(const std::string& key, const std::string& value, std::string& error) {
  Load();
  auto old = values_.find(key);
  // Holds a copy of the old value, as the assignment below overwrites it; no value means the key
  // was absent and has to be erased again on failure.
  std::optional<std::string> previous;
  if (old != values_.end()) previous = old->second;
  values_[key] = value;
  if (Save(error)) return true;
  if (previous)
    values_[key] = *previous;
  else
    values_.erase(key);
  return false;
}

void CookieStore::Load() {
  if (loaded_) return;
  // Set before reading, so a missing or broken file is not tried again on every call.
  loaded_ = true;
  values_.clear();
  std::ifstream in(ConfigFolder() + "/" + kCookiesFile);
  if (!in) return;
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    if (!j.is_object()) return;
    for (auto& [k, v] : j.items())
      if (v.is_string() && k.rfind("Cookies.", 0) == 0) values_[k] = v.get<std::string>();
  } catch (const std::exception&) {
    values_.clear();  // an unreadable file counts as empty; the next write replaces it
  }
}

bool CookieStore::Save(std::string& error) const {
  namespace fs = std::filesystem;
  std::string folder = ConfigFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder + ": " + ec.message();
    return false;
  }
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : values_) j[k] = v;
  std::string text = j.dump(2) + "\n";
  std::string path = folder + "/" + kCookiesFile;
  // The temporary file sits in the same folder because rename cannot cross file systems; the
  // process id keeps two running programs from sharing one.
  std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + temp;
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The bytes are flushed before the rename, so the final name does not come to stand for
  // unwritten data.
  ok = ok && ::fsync(fd) == 0;
  // close comes first in the expression, so the descriptor is closed even when writing failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace velkorasim
