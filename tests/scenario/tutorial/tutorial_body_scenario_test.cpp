// The tutorial played by the body in the sensor-mode level, headless on the simulated
// tracking engine with the program's defaults (frame time, simulated person and sensor):
// motion scripts in scene coordinates move the person's hands through the whole tracking
// chain. The person presses the tutorial button, touches the portal's post, strikes the
// frozen monster, buys a tower and sets it down, kills the crawlers with the traps by their
// levers, punches the zombies beside the castle, watches the test tower shoot the
// helicopter down and is back at the menu when the countdown ends.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/castle-reach/modules.h"
#include "avatars/skeleton_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "game/castle.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/tower_enabled.h"
#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/window_host.h"
#include "scenes/dev_driver.h"
#include "scenes/level_player.h"
#include "scenes/level_tutorial.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "tests/support/level_statics.h"
#include "tracking/runtime/velkora.h"
#include "tutorial/tutorial.h"

namespace scenes {
namespace {

using namespace cr;

constexpr double kFrame = 1.0 / 60.0;  // the program's default frame time

const char* const kSteps[] = {"",
                              "open the portal",
                              "strike the monster",
                              "buy a tower",
                              "drop the bridge",
                              "beat the zombies",
                              "shoot down the helicopter",
                              "finish"};
struct TrapLever {
  const char* trap;
  const char* lever;
  float lead;  // strike when an enemy comes this near the trap (metres)
};
const TrapLever kTrapLevers[] = {
    {"Bridge", "BridgeLever", 0.3f}, {"Kraby1", "Kraby1Lever", 0.5f}, {"rock", "rockLever", 0.3f}};
std::string StepLine(int step, const char* what) {
  return fmt::format("tutorial step {} ({}): {}", step, kSteps[step], what);
}

void ResetStatics() { cr::testing::ResetLevelStatics(); }

// `castle-reach --headless --scene level`: the program's modules and defaults.
class TutorialByBody : public ::testing::Test {
 protected:
  void SetUp() override {
    configDir = std::filesystem::temp_directory_path() /
                fmt::format("castle-reach-tutorial-body-{}", ::getpid());
    std::filesystem::remove_all(configDir);
    ::setenv("CASTLE_REACH_CONFIG_DIR", configDir.c_str(), 1);
    ResetStatics();
    LanguageManager::Instance().LoadLanguage(russian ? "ru" : "en");
    app::InstallModules(hooks);
    options.headless = true;
    options.scene = "level";
    engine = std::make_unique<Engine>(
        EngineOptions{.host = HostKind::Desktop,
                      .language = russian ? SystemLanguage::Russian : SystemLanguage::English});
    if (!shotsDir.empty()) {
      WindowHostOptions shots;
      shots.window = {.width = kShotWidth, .height = kShotHeight, .title = "tutorial"};
      shots.screenshots = {
          .file = (shotsDir / "frame.png").string(), .atFrame = kShotEvery, .every = kShotEvery};
      window = std::make_unique<WindowHost>(*engine, shots);
      shotPlan = shots.screenshots;
    }
    for (auto& created : hooks.engineCreated) created(*engine, options);
    for (auto& add : hooks.registerScenes) add(engine->scenes());
    engine->LoadScene("level");
    avatar = FindObjectOfType<SkeletonAvatar>();
  }
  void TearDown() override {
    for (auto& shutdown : hooks.shutdown) shutdown(*engine);
    engine.reset();
    window.reset();
    ResetStatics();
    ::unsetenv("CASTLE_REACH_CONFIG_DIR");
    std::filesystem::remove_all(configDir);
  }

  void Run(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) Frame();
  }
  // One frame; in a window also drawn, and each caption noted when it first shows.
  void Frame() {
    if (!window) {
      engine->RunFrame(kFrame);
      return;
    }
    if (!window->BeginFrame(*engine)) return;
    engine->RunFrame(kFrame);
    window->EndFrame(*engine);
    KeepOrDropPicture(engine->clock().frameCount);
    if (const tutorial::Tutorial* running = FindObjectOfType<tutorial::Tutorial>()) {
      for (size_t i = 0; i < running->tips.size(); ++i) {
        const Node* tip = running->tips[i].Get();
        if (tip && tip->activeSelf() && !captionShown.contains(i)) {
          captionShown[i] = engine->clock().frameCount;
        }
      }
    }
  }
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (double t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  bool RunUntilLogged(const std::string& line, double seconds) {
    return RunUntil([&] { return log.Contains(line); }, seconds);
  }
  bool RunUntilCalibrated(double seconds) {
    return RunUntil([&] { return CalibrationInfo::Calibrated() && avatar->anchored(); }, seconds);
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
  Vec3 Shoulder(bool right) {
    return avatar
        ->JointNode(right ? velkora::JointType::RightShoulder : velkora::JointType::LeftShoulder)
        ->transform()
        .position();
  }
  // The hand from above the node down through it in a tenth of a second, and back up.
  void StrikeDown(const char* lever) {
    const Vec3 at = At(lever);
    Script(fmt::format("reach 0.6 right {} {} {}; hold 0.3; flick 0.1 right 0 -0.25 0; hold", at.x,
                       at.y + 0.2f, at.z));
    Run(1.5);
    Script(fmt::format("reach 0.5 right {} {} {}; hold", at.x, at.y + 0.2f, at.z));
    Run(0.6);
  }
  // Punches with the right hand whatever enemy stands within reach, until `done`.
  template <class F>
  bool PunchUntil(F done, double seconds) {
    const Vec3 shoulder = Shoulder(true);
    double next = 0;
    for (double t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      Frame();
      if (t < next) continue;
      std::optional<Vec3> target;
      float best = 0.8f;
      for (const game::EnemyHP* enemy : FindObjectsOfType<game::EnemyHP>()) {
        const Vec3 p = enemy->transform().position() + Vec3(0, 0.12f, 0);
        if (Distance(p, shoulder) < best) best = Distance(p, shoulder), target = p;
      }
      if (!target) continue;
      Script(fmt::format("reach 0.2 right {} {} {}; reach 0.25 right {} {} {}; hold", target->x,
                         target->y, target->z, shoulder.x + 0.1f, shoulder.y - 0.3f,
                         shoulder.z + 0.15f));
      next = t + 0.5;
    }
    return done();
  }
  void PlayTheTutorial();
  // The frame whose picture shows a caption that appeared at `shown`.
  static int64_t PictureOf(int64_t shown) {
    return (shown + kShotDelay + kShotEvery - 1) / kShotEvery * kShotEvery;
  }
  // A picture just written is kept only when it is a caption's.
  void KeepOrDropPicture(int64_t frame) {
    if (!shotPlan.Wants(frame)) return;
    for (const auto& [tip, shown] : captionShown)
      if (PictureOf(shown) == frame) return;
    std::filesystem::remove(shotPlan.FileFor(frame));
  }
  std::vector<game::EnemyHP*> Enemies() { return FindObjectsOfType<game::EnemyHP>(); }
  bool SomeEnemyWithin(Vec3 at, float distance) {
    for (const game::EnemyHP* e : Enemies()) {
      const Vec3 p = e->transform().position();
      if (e->HP > 0 && std::hypot(p.x - at.x, p.z - at.z) < distance) return true;
    }
    return false;
  }
  // The touching hand held over a lever, and struck down through it.
  void Aim(const char* lever) {
    const Vec3 at = At(lever);
    Script(fmt::format("reach 0.6 right {} {} {}; hold", at.x, at.y + 0.2f, at.z));
  }
  // The stroke lasts several of the sensor's frames, each moving the hand more than a
  // swing's least speed, so that some physics step finds the hand inside the lever's volume
  // right after a frame in which it moved: a quicker one can cross the lever between two
  // steps, untouched.
  void Flick(const char* lever) {
    const Vec3 at = At(lever);
    Script(fmt::format("reach 0.05 right {} {} {}; flick 0.2 right 0 -0.35 0; hold", at.x,
                       at.y + 0.2f, at.z));
  }

  static constexpr int kShotWidth = 960, kShotHeight = 540;
  static constexpr int64_t kShotEvery = 20;  // frames between pictures of the shots run
  static constexpr int64_t kShotDelay = 40;  // frames from a caption's appearance

  bool russian = false;
  std::filesystem::path shotsDir;  // set: a windowed run that writes pictures
  std::unique_ptr<WindowHost> window;
  ScreenshotPlan shotPlan;
  std::map<size_t, int64_t> captionShown;  // tip -> the frame it first showed

  std::filesystem::path configDir;
  AppHooks hooks;
  AppOptions options;
  std::unique_ptr<Engine> engine;
  SkeletonAvatar* avatar = nullptr;
  LogCapture log;
};

void TutorialByBody::PlayTheTutorial() {
  ASSERT_NE(avatar, nullptr);
  ASSERT_TRUE(RunUntilCalibrated(10.0));
  Run(0.5);

  // The menu's tutorial button, held by the left hand.
  const Vec3 button = At("TutorialButton");
  Script(fmt::format("reach 1 left {} {} {}; hold", button.x, button.y, button.z));
  ASSERT_TRUE(RunUntilLogged(StepLine(1, "started"), 5)) << "the tutorial button was not pressed";

  if (window) Run(1.5);  // the caption stays up long enough for its picture
  // The portal's post on the lever bar.
  const Vec3 post = At("TutorialPortalPost");
  Script(fmt::format("reach 0.8 right {} {} {}; hold", post.x, post.y, post.z));
  ASSERT_TRUE(RunUntilLogged(StepLine(1, "done"), 3)) << "the post's touch did not open the portal";

  // Beside the castle, facing the road's last stretch: the monster comes and stands.
  Script("reach 0.5 left -0.3 1.0 0.1; reach 0.5 right 0.3 1.0 0.1; step 0.6 -0.2 0.15; hold");
  Run(tutorial::Tutorial::kWalkBeforeStrike + 0.2);
  ASSERT_EQ(Enemies().size(), 1u);
  ASSERT_TRUE(PunchUntil([&] { return log.Contains(StepLine(3, "started")); }, 6))
      << "no punch reached the frozen monster";
  EXPECT_TRUE(log.Contains(StepLine(2, "started")));

  // To the shop, the left hand on the first pedestal's tower, then over the ground on the
  // left, held still.
  Script("reach 0.5 right 0.25 1.0 0.1; step 0.7 -0.1 -0.15; reach 1 left TowerSpawnPoint; hold");
  ASSERT_TRUE(RunUntil(
      [&] {
        for (const std::string& line : log.Texts())
          if (line.rfind("tower bought:", 0) == 0) return true;
        return false;
      },
      6))
      << "no tower was bought";
  const Vec3 ground = At("GroundLeft");
  Script(fmt::format("reach 0.5 left -0.2 1.2 0.3; step 0.6 0.1 0.3; reach 1 left {} {} {}; hold",
                     ground.x, ground.y + 0.06f, ground.z - 0.1f));
  ASSERT_TRUE(RunUntilLogged(StepLine(3, "done"), 6)) << "the tower was not set down";
  ASSERT_TRUE(RunUntilLogged(StepLine(2, "done"), 30)) << "the tower did not kill the monster";

  // Back to the play spot. The crawlers come down the road: the touching hand waits over
  // each trap's lever in turn (the shaking bridge, the crab, the rock) and strikes it when
  // a crawler is about to pass the trap.
  Script("reach 0.5 left -0.3 1.0 0.1; step 0.6 0.2 -0.3; hold");
  ASSERT_TRUE(RunUntilLogged(StepLine(4, "started"), 1));
  ASSERT_TRUE(RunUntil([&] { return Enemies().size() == 3; }, 4));
  const float castleHP = FindObjectOfType<game::PointToGo>()->CastleHP;
  for (const TrapLever& trap : kTrapLevers) {
    if (log.Contains(StepLine(4, "done"))) break;
    Aim(trap.lever);
    const Vec3 at = At(trap.trap);
    RunUntil([&] { return log.Contains(StepLine(4, "done")) || SomeEnemyWithin(at, trap.lead); },
             40);
    Flick(trap.lever);
    Run(1.5);
  }
  ASSERT_TRUE(RunUntilLogged(StepLine(4, "done"), 20));
  int killed = 0;
  for (const std::string& line : log.Texts()) {
    int n = 0;
    char name[32];
    if (std::sscanf(line.c_str(), "trap %31s killed %d", name, &n) == 2) killed += n;
  }
  std::cout << fmt::format("crawlers: {} killed by traps, castle hp {} -> {}\n", killed, castleHP,
                           FindObjectOfType<game::PointToGo>()->CastleHP);
  EXPECT_EQ(killed, 3) << "not every crawler was killed by a trap";

  // The zombies stand where they came out, beside the castle: punched until none is left.
  ASSERT_TRUE(RunUntilLogged(StepLine(5, "started"), 1));
  Script("reach 0.5 right 0.3 1.0 0.1; step 0.6 0 0.2; hold");
  ASSERT_TRUE(RunUntil([&] { return Enemies().size() == 3; }, 6));
  for (const game::EnemyHP* zombie : Enemies()) {
    const Vec3 p = zombie->transform().position();
    std::cout << fmt::format("zombie at {:.2f}, {:.2f}, {:.2f}\n", p.x, p.y, p.z);
  }
  ASSERT_TRUE(PunchUntil([&] { return log.Contains(StepLine(5, "done")); }, 60))
      << "the zombies were not beaten";

  // The test tower shoots the helicopter down; it crashes.
  Script("reach 0.5 right 0.3 1.0 0.1; hold");
  ASSERT_TRUE(RunUntilLogged(StepLine(6, "started"), 1));
  ASSERT_TRUE(RunUntilLogged(StepLine(6, "done"), 45)) << "the helicopter was not shot down";

  // The countdown, then the level again with its menu.
  ASSERT_TRUE(RunUntilLogged(StepLine(7, "started"), 0.1));
  ASSERT_TRUE(RunUntilLogged(StepLine(7, "done"), 10.5));
  Run(0.2);
  EXPECT_EQ(FindObjectOfType<tutorial::Tutorial>(), nullptr);
  Node* menu = engine->activeScene().FindRoot("Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->activeSelf());

  // Every step started and ended once, in order (the buy step inside the strike step).
  std::vector<std::string> steps;
  for (const std::string& line : log.Texts())
    if (line.rfind("tutorial step ", 0) == 0) steps.push_back(line);
  const std::vector<std::string> expected = {
      StepLine(1, "started"), StepLine(1, "done"), StepLine(2, "started"), StepLine(3, "started"),
      StepLine(3, "done"),    StepLine(2, "done"), StepLine(4, "started"), StepLine(4, "done"),
      StepLine(5, "started"), StepLine(5, "done"), StepLine(6, "started"), StepLine(6, "done"),
      StepLine(7, "started"), StepLine(7, "done")};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(TutorialByBody, ThePersonPlaysTheTutorialToItsEndByHand) { PlayTheTutorial(); }

// With CASTLE_REACH_TUTORIAL_SHOTS=<folder> (and a display), the same play in a window,
// keeping a picture of each caption in each language: <folder>/tutorial_<lang>_tip<N>.png.
class TutorialCaptionShots : public TutorialByBody, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("CASTLE_REACH_TUTORIAL_SHOTS");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "CASTLE_REACH_TUTORIAL_SHOTS is not set";
    russian = GetParam();
    shotsDir = std::filesystem::path(dir) / (russian ? "ru" : "en");
    std::filesystem::create_directories(shotsDir);
    TutorialByBody::SetUp();
  }
};

TEST_P(TutorialCaptionShots, EachCaptionIsPictured) {
  PlayTheTutorial();
  const std::string lang = russian ? "ru" : "en";
  for (const auto& [tip, frame] : captionShown) {
    const std::filesystem::path from = shotPlan.FileFor(PictureOf(frame));
    const std::filesystem::path to =
        shotsDir.parent_path() / fmt::format("tutorial_{}_tip{}.png", lang, tip);
    ASSERT_TRUE(std::filesystem::exists(from)) << from;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::cout << "caption " << tip << ": " << to.string() << "\n";
  }
  EXPECT_EQ(captionShown.size(), 7u);
  std::filesystem::remove_all(shotsDir);
}

INSTANTIATE_TEST_SUITE_P(Languages, TutorialCaptionShots, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Russian" : "English"; });

}  // namespace
}  // namespace scenes
