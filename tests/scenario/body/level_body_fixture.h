#pragma once
// The sensor-mode level as the program runs it headless, for scenarios of the player's body:
// the program's modules and defaults (frame time, simulated person and sensor), the hand
// nodes and a check, in every frame that brings a skeleton, that each tracked hand node
// stands where the figure places that skeleton's hand joint.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/castle-reach/modules.h"
#include "avatars/skeleton_avatar.h"
#include "avatars/velkora_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "game/bridge_drop.h"
#include "game/castle.h"
#include "game/coin.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/hand_pressure.h"
#include "game/hand_speed.h"
#include "game/rules.h"
#include "game/tower_enabled.h"
#include "game/tower_up.h"
#include "game/tree.h"
#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "scenes/body_link.h"
#include "scenes/desktop_body_play.h"
#include "scenes/dev_driver.h"
#include "scenes/level_player.h"
#include "scenes/register.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "tests/support/level_statics.h"
#include "tracking/runtime/velkora.h"

namespace scenes::body_scenario {

using namespace cr;
using velkora::JointType;

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time

inline void ResetStatics() { cr::testing::ResetLevelStatics(); }

// `castle-reach --headless --scene level`: the program's modules and defaults.
class LevelBody : public ::testing::Test {
 protected:
  void SetUp() override {
    configDir = std::filesystem::temp_directory_path() /
                fmt::format("castle-reach-level-body-{}", ::getpid());
    std::filesystem::remove_all(configDir);
    ::setenv("CASTLE_REACH_CONFIG_DIR", configDir.c_str(), 1);
    ResetStatics();
    LanguageManager::Instance().LoadLanguage("en");
    app::InstallModules(hooks);
    options.headless = true;
    options.scene = "level";
    engine = std::make_unique<Engine>(
        EngineOptions{.host = HostKind::Desktop, .language = SystemLanguage::English});
    engine->input().AddSource(input);
    for (auto& created : hooks.engineCreated) created(*engine, options);
    for (auto& add : hooks.registerScenes) add(engine->scenes());
    VelkoraManager::onSkeletonTrackerUpdate +=
        Delegate<void(const std::shared_ptr<velkora::SkeletonData>&)>::FromCallable(
            this, [this](const auto&) { ++delivered; });
    engine->LoadScene("level");
    avatar = FindObjectOfType<SkeletonAvatar>();
    rightHand = engine->Find(LevelPlayer::kRightHandName);
    leftHand = engine->Find(LevelPlayer::kLeftHandName);
  }
  void TearDown() override {
    VelkoraManager::onSkeletonTrackerUpdate.RemoveTarget(this);
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
    engine.reset();
    ResetStatics();
    ::unsetenv("CASTLE_REACH_CONFIG_DIR");
    std::filesystem::remove_all(configDir);
  }

  // One frame; then, for a frame in which the tracking engine delivered a skeleton, whether
  // each tracked hand node stands where the figure places that skeleton's hand joint.
  void Frame() {
    const int before = delivered;
    engine->RunFrame(kFrame);
    ++frames;
    if (delivered == before) return;
    ++framesWithSkeleton;
    const auto skeleton = CurrentUserTracker::CurrentSkeleton();
    if (!skeleton) return;
    for (auto [node, joint] :
         {std::pair{rightHand, JointType::RightHand}, std::pair{leftHand, JointType::LeftHand}}) {
      const velkora::Joint j = skeleton->GetJoint(joint);
      if (j.confidence <= 0.5f || !node->activeSelf()) continue;
      ++handChecks;
      const float lag = Distance(node->transform().position(), avatar->PlaceJoint(j));
      worstLag = std::max(worstLag, lag);
    }
  }
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) Frame();
  }
  // Until the figure is anchored by a calibration, at most `seconds`.
  bool RunUntilCalibrated(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) {
      Frame();
      if (CalibrationInfo::Calibrated() && avatar->anchored()) return true;
    }
    return false;
  }
  void Script(const std::string& script) {
    velkora::Velkora::SetConfigValue(
        fmt::format("Simulator.Person.{}.Script", CurrentUserTracker::CurrentUser()), script);
  }
  Vec3 At(const char* name) {
    Node* node = engine->Find(name);
    EXPECT_NE(node, nullptr) << name;
    return node ? node->transform().position() : Vec3(0);
  }

  // Whether the hand's trigger volume overlaps the named node's colliders.
  static bool Touches(const Node& hand, const std::string& name) {
    for (Collider* c : Physics::OverlapSphere(hand.transform().position(), 0.05f, kAllLayers,
                                              QueryTriggers::Collide)) {
      if (&c->node() != &hand && c->node().name() == name) return true;
    }
    return false;
  }
  // The distance from a point to the nearest collider of the named node (-1: none within
  // 20 m), found by halving the radius of a sphere around the point.
  static float NearestVolume(Vec3 from, const std::string& name) {
    auto touches = [&](float radius) {
      for (Collider* c : Physics::OverlapSphere(from, radius, kAllLayers, QueryTriggers::Collide))
        if (c->node().name() == name) return true;
      return false;
    };
    float lo = 0, hi = 20;
    if (!touches(hi)) return -1;
    for (int i = 0; i < 24; ++i) {
      const float mid = (lo + hi) / 2;
      (touches(mid) ? hi : lo) = mid;
    }
    return hi;
  }
  int64_t NextFrame() const { return engine->clock().frameCount + 1; }
  // From the walk-in: the person calibrates and holds the left hand on the endless game's
  // button until the game starts (at most 5 s). The running game, or null.
  game::GameLogic* StartTheGameByHand() {
    if (!RunUntilCalibrated(10.0)) return nullptr;
    Run(0.5);
    Script("reach 1 left EndlessGameButton; hold");
    for (double t = 0; t < 5; t += kFrame) {
      Frame();
      game::GameLogic* game = game::GameLogic::instance.Get();
      if (game && game->isActiveAndEnabled()) return game;
    }
    return nullptr;
  }

  std::filesystem::path configDir;
  std::shared_ptr<ScriptedInput> input = std::make_shared<ScriptedInput>();
  AppHooks hooks;
  AppOptions options;
  std::unique_ptr<Engine> engine;
  SkeletonAvatar* avatar = nullptr;
  Node* rightHand = nullptr;
  Node* leftHand = nullptr;
  int delivered = 0, frames = 0, framesWithSkeleton = 0, handChecks = 0;
  float worstLag = 0;
};

}  // namespace scenes::body_scenario
