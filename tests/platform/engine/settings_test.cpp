// The settings file across kills, odd values and odd paths: stale temporary files of a
// killed save are cleaned up, values survive being read and saved unchanged, and a folder
// is never taken for a settings file.
#include "platform/engine/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/core/log.h"
#include "tests/support/temp_dir.h"

namespace cr {
namespace {
namespace fs = std::filesystem;

using cr::testing::TempDir;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A pid that belonged to a process that has ended.
long EndedPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(Settings, StaleTemporaryFilesOfAKilledSaveAreRemovedAtLoad) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  std::ofstream(file) << "{\"level\": 2}\n";
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {"settings.json.tmp." + std::to_string(EndedPid()), true},   // its writer is gone
      {"settings.json.tmp." + std::to_string(::getppid()), true},  // alive, but older
      {"settings.json.tmp.notapid", false},
      {"other.json.tmp." + std::to_string(EndedPid()), false},
  };
  for (const Case& c : cases) std::ofstream(dir.path() / c.name) << "{\"half";
  // The one above with a live writer is older than this program start only when dated so.
  fs::last_write_time(dir.path() / cases[1].name,
                      fs::file_time_type::clock::now() - std::chrono::hours(24));
  Settings settings(file);
  EXPECT_EQ(settings.GetInt("level"), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(dir.path() / c.name), !c.removed);
  }
}

TEST(Settings, ATemporaryFileOfALiveNewerWriterIsLeftAlone) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  // This process is alive and the file is newer than its start: a save in progress.
  const fs::path tmp = dir.path() / ("settings.json.tmp." + std::to_string(::getpid()));
  std::ofstream(tmp) << "{";
  // File times are coarser than the clock the program's start is read from: a file written
  // right after the start can carry a time just before it. Say plainly that it is newer.
  fs::last_write_time(tmp, fs::file_time_type::clock::now() + std::chrono::seconds(2));
  Settings settings(file);
  EXPECT_TRUE(fs::exists(tmp));
}

TEST(Settings, ValuesSurviveBeingReadAndSavedUnchanged) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  const std::string values[] = {
      "18446744073709551615",
      "-9223372036854775808",
      "4294967296",
      "2147483647",
      "0.1",
      "1e+300",
      "true",
      "null",
      "[1,2]",
      "{\"a\":1}",
      "\"text\"",
  };
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    std::ofstream(file) << "{\"kept\":" << v << ",\"other\":1}";
    {
      LogCapture log;
      Settings settings(file);
      settings.SetInt("other", 2);  // a save of the whole file
    }
    const auto doc = nlohmann::json::parse(ReadText(file));
    EXPECT_EQ(doc["kept"].dump(), nlohmann::json::parse(v).dump());
    EXPECT_EQ(doc["other"], 2);
  }
  // An integer beyond int reads as the default, and setting it replaces it.
  std::ofstream(file) << "{\"big\":18446744073709551615}";
  LogCapture log;
  Settings settings(file);
  EXPECT_EQ(settings.GetInt("big", 5), 5);
  settings.SetInt("big", 7);
  EXPECT_EQ(Settings(file).GetInt("big"), 7);
  settings.DeleteKey("big");
  EXPECT_FALSE(nlohmann::json::parse(ReadText(file)).contains("big"));
}

TEST(Settings, AFolderIsNeverTakenForASettingsFile) {
  TempDir dir;
  const fs::path folder = dir.path() / "settings.json";
  fs::create_directories(folder);
  LogCapture log;
  Settings settings(folder);
  settings.SetInt("level", 3);  // kept in memory
  EXPECT_EQ(settings.GetInt("level"), 3);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(folder.string() + ".corrupt"));
  EXPECT_TRUE(log.Contains("Settings: " + folder.string() +
                           " is a folder, not a settings file; settings are kept in memory only"));
  EXPECT_FALSE(settings.recoveredFromCorruptFile());
  EXPECT_EQ(Settings::UnusablePathReason(folder),
            folder.string() + " is a folder, not a settings file");
  EXPECT_EQ(Settings::UnusablePathReason(dir.path() / "missing.json"), "");
}

}  // namespace
}  // namespace cr
