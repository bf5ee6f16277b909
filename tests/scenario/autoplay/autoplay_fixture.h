/*
 * Boots the program's engine inside a test process, on a desktop host with no display, and leaves
 * it at scene 0 for the test to step with RunFrame. The modules fill a set of hooks, and SetUp and
 * TearDown run them around the engine's life: creation, scene registration, load, shutdown.
 * Process-wide state is reset before and after, so scenarios in one process don't inherit each
 * other's options or head pose.
 */
#pragma once
// `castle-reach --headless --autoplay` from the start scene, with the program's modules and
// defaults and a config folder of its own; a scenario may give the tracking start-up's
// answer (`--android-init`).

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/castle-reach/modules.h"
#include "platform/android/android.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/localisation/language_manager.h"
#include "scenes/autoplay_player.h"
#include "tests/support/level_statics.h"

namespace scenes::autoplay_scenario {

using namespace cr;

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time

inline void ResetStatics() {
  cr::testing::ResetLevelStatics();
  Headset::Instance().SetTrueHeadRotation(kIdentity);
  CurrentAutoplayOptions() = {};
}

// Counts lines that begin with the text; rfind from position 0 can match nowhere else, so "wave
// 3:" in mid-line is not counted.
inline size_t CountStarting(const std::vector<std::string>& lines, std::string_view start) {
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

class AutoplayRun : public ::testing::Test {
 protected:
  // Without an answer, SetUp leaves the android settings untouched.
  explicit AutoplayRun(std::string name, std::optional<android::InitAnswer> answer = std::nullopt)
      : name_(std::move(name)), answer_(answer) {}

  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    configDir = std::filesystem::temp_directory_path() /
                fmt::format("castle-reach-{}-{}", name_, ::getpid());
    std::filesystem::remove_all(configDir);
    ::setenv("CASTLE_REACH_CONFIG_DIR", configDir.c_str(), 1);
    ResetStatics();
    if (answer_) {
      android::StandInSettings settings;
      settings.answer = *answer_;
      android::SetSettings(settings);
    }
    LanguageManager::Instance().LoadLanguage("en");
    app::InstallModules(hooks);
    options.headless = true;
    // Must follow ResetStatics, which puts these options back to their defaults.
    CurrentAutoplayOptions().enabled = true;  // --autoplay
    engine = std::make_unique<Engine>(
        EngineOptions{.host = HostKind::Desktop, .language = SystemLanguage::English});
    // The scenes have to be registered before LoadScene(0) can find the first one.
    for (auto& created : hooks.engineCreated) created(*engine, options);
    for (auto& add : hooks.registerScenes) add(engine->scenes());
    engine->LoadScene(0);
  }
  void TearDown() override {
    // The shutdown hooks take the engine by reference, so they run before it is destroyed.
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
    engine.reset();
    ResetStatics();
    ::unsetenv("CASTLE_REACH_CONFIG_DIR");
    std::filesystem::remove_all(configDir);
  }

  std::filesystem::path configDir;
  AppHooks hooks;
  AppOptions options;
  std::unique_ptr<Engine> engine;

 private:
  std::string name_;
  std::optional<android::InitAnswer> answer_;
};

}  // namespace scenes::autoplay_scenario
