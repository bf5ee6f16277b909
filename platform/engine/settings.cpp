/*
 * Keeps settings in two maps: values_ holds what the getters return, and asRead_ holds the JSON
 * text of each loaded value until its key is set or deleted. Load fills both from the file. A
 * setter changes values_, drops the key's old text and calls Save at once. Save merges the two
 * maps, the kept text winning, and passes the result to a write that renames a finished temporary
 * file over the old one. With an empty path nothing is loaded or written.
 */
#include "platform/engine/settings.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"

namespace cr {
namespace fs = std::filesystem;

namespace {

// When this program started, as far as file times go: a temporary file older than this
// cannot belong to a save of this program.
const fs::file_time_type kProgramStart = fs::file_time_type::clock::now();

bool ProcessAlive(long pid) {
  // kill() gives zero and negative numbers a meaning of their own (process groups), so they must
  // not reach it. Signal 0 sends nothing and only tests for the process; EPERM means it exists but
  // belongs to another user.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes "<file>.tmp.<pid>" files beside file whose writer is gone or older than this
// program: a save that was killed half-way leaves one behind.
void RemoveStaleTemporaryFiles(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = file.filename().string() + ".tmp.";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    long pid = 0;
    const auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The whole rest of the name must be a number: "settings.json.tmp.12" goes on, while
    // "settings.json.tmp.12x" is left alone.
    if (err != std::errc() || p != digits.data() + digits.size() || digits.empty()) continue;
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const auto written = it->last_write_time(fileError);
    // A process number can be reused, so a live one protects the file only if it was written since
    // this program started. When the time cannot be read, older stays false and the process alone
    // decides.
    const bool older = !fileError && written < kProgramStart;
    if (ProcessAlive(pid) && !older) continue;
    if (fs::remove(it->path(), fileError)) {
      LogDebug("Settings: removed {} left by an interrupted save", it->path().string());
    }
  }
}

// Makes a rename in folder durable.
void SyncFolder(const fs::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder. A failure to
  // open or sync is ignored, since the rename has already happened by then.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// write() may take only part of the data, so the loop continues from done: with 100 bytes and a
// first write of 60, the next call offers the last 40. A signal that interrupts the call causes a
// retry, not a failure.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes data to path through a temporary file in the same folder: write, flush to disk,
// rename over the old file. Returns an error text, empty on success.
std::string WriteAtomically(const fs::path& path, const std::string& data) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // The process number keeps two running programs from writing the same temporary file, and it is
  // what RemoveStaleTemporaryFiles later reads back from the name.
  const fs::path tmp = path.string() + ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::string("cannot create ") + tmp.string() + ": " + std::strerror(errno);
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  // Saved before close(), which may overwrite errno.
  int err = errno;
  // close() stands first so that it runs even after a failed write; the other way round, && would
  // skip it and leak the descriptor.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    fs::remove(tmp, ec);
    return std::string("cannot write ") + tmp.string() + ": " + std::strerror(err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    fs::remove(tmp, ec);
    return std::string("cannot replace ") + path.string() + ": " + std::strerror(err);
  }
  SyncFolder(path.parent_path());
  return {};
}

}  // namespace

Settings::Settings(fs::path file) : file_(std::move(file)) { Load(); }

fs::path Settings::DefaultFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  // A relative XDG_CONFIG_HOME is ignored like an unset or empty one. Without HOME as well, the
  // path starts at ".config" in the current folder.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : ".") / ".config";
  }
  return base / "castle-reach" / "settings.json";
}

std::string Settings::UnusablePathReason(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A path that does not exist yet is usable, because Save creates it. A failed status query also
  // gives no reason.
  if (ec || !fs::exists(status) || fs::is_regular_file(status)) return {};
  if (fs::is_directory(status)) return path.string() + " is a folder, not a settings file";
  return path.string() + " is not a regular file";
}

void Settings::Load() {
  values_.clear();
  asRead_.clear();
  recovered_ = false;
  writable_ = true;
  std::error_code ec;
  if (file_.empty()) return;
  if (const std::string reason = UnusablePathReason(file_); !reason.empty()) {
    LogError("Settings: {}; settings are kept in memory only", reason);
    writable_ = false;
    return;
  }
  RemoveStaleTemporaryFiles(file_);
  if (!fs::exists(file_, ec)) return;
  std::string problem;
  nlohmann::json doc;
  {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
      problem = "cannot be read";
    } else {
      std::stringstream text;
      text << in.rdbuf();
      doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
      if (doc.is_discarded()) {
        problem = "is not valid JSON";
      } else if (!doc.is_object()) {
        problem = "does not hold an object of settings";
      }
    }
  }
  if (!problem.empty()) {
    const fs::path backup = file_.string() + ".corrupt";
    fs::rename(file_, backup, ec);
    if (ec) {
      LogError("Settings file {} {}; starting with defaults (could not keep it aside: {})",
               file_.string(), problem, ec.message());
    } else {
      LogError("Settings file {} {}; kept as {} and starting with defaults", file_.string(),
               problem, backup.string());
    }
    recovered_ = true;
    return;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const auto& v = it.value();
    // Kept even for values that convert, because float loses digits: 0.1 held as a float would be
    // saved as 0.10000000149011612.
    asRead_[it.key()] = v.dump();
    // Unsigned comes first because is_number_integer() is true for unsigned numbers too. A number
    // such as 3000000000 fails the range check, skips the other branches and reaches the error
    // line below, so it lives in asRead_ only and HasKey() is false for it.
    if (v.is_number_unsigned()) {
      if (v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)) {
        values_[it.key()] = static_cast<int>(v.get<uint64_t>());
        continue;
      }
    } else if (v.is_number_integer()) {
      const int64_t i = v.get<int64_t>();
      if (i >= INT32_MIN && i <= INT32_MAX) {
        values_[it.key()] = static_cast<int>(i);
        continue;
      }
    } else if (v.is_number_float()) {
      values_[it.key()] = static_cast<float>(v.get<double>());
      continue;
    } else if (v.is_string()) {
      values_[it.key()] = v.get<std::string>();
      continue;
    }
    LogError(
        "Settings file {}: value of {} is not an int, float or string; kept as it is but "
        "read as the default",
        file_.string(), it.key());
  }
}

bool Settings::Save() {
  if (file_.empty()) return true;
  if (!writable_) {
    LogError("Settings not saved: {}", UnusablePathReason(file_));
    return false;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, text] : asRead_) doc[key] = nlohmann::json::parse(text);
  for (const auto& entry : values_) {
    // A key still in asRead_ has not been set since loading, so its original text, already in doc,
    // must not be overwritten by the converted value.
    if (asRead_.find(entry.first) != asRead_.end()) continue;
    std::visit([&](const auto& v) { doc[entry.first] = v; }, entry.second);
  }
  std::string error = WriteAtomically(file_, doc.dump(2) + "\n");
  if (!error.empty()) {
    LogError("Settings not saved: {}", error);
    return false;
  }
  return true;
}

int Settings::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // A float is not rounded to an int; the caller gets the default.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return defaultValue;
}

float Settings::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  if (auto* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
  return defaultValue;
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(defaultValue);
}

bool Settings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Settings::Set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    // An equal value causes no disk write and keeps the text as read. The comparison includes the
    // type, so int 1 replaced by float 1.0 counts as a change.
    if (it->second == value) return;
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  // Must come before Save, which would otherwise write the old text instead of the new value.
  if (auto read = asRead_.find(key); read != asRead_.end()) asRead_.erase(read);
  Save();
}

void Settings::SetInt(std::string_view key, int value) { Set(key, value); }
void Settings::SetFloat(std::string_view key, float value) {
  // JSON has no infinity or NaN; the library would write null, which reads back as the default.
  if (!std::isfinite(value)) {
    LogError("Settings: {} cannot be stored for {}", value, key);
    return;
  }
  Set(key, value);
}
void Settings::SetString(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}
void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  auto read = asRead_.find(key);
  // Both maps are checked because a value such as true or null is in asRead_ only. A key in
  // neither map causes no write.
  if (it == values_.end() && read == asRead_.end()) return;
  if (it != values_.end()) values_.erase(it);
  if (read != asRead_.end()) asRead_.erase(read);
  Save();
}
// Also drops the values kept only as text, so the saved file holds an empty object.
void Settings::DeleteAll() {
  values_.clear();
  asRead_.clear();
  Save();
}

}  // namespace cr
