// The calibration room in a window on a private X server, at the program's frame time: a
// run in which the player calibrates, takes the controller, walks to the sensor's left
// edge and loses the sensor. Four moments are kept as screenshots and checked by their
// pixels: the calibration screen at 50 % with the colour picture and the red player, the
// pointer in the hand with a button lit, the boundary grid at the edge, and the connection
// panel. The files go to $CR_SCREENSHOTS_DIR when set (else they are removed).

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "avatars/sensor_point_replacer.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "platform/render/image_file.h"
#include "platform/render/window_host.h"
#include "pointer/pointer_passing.h"
#include "pointer/snr_input.h"
#include "scenes/calibration_scene.h"
#include "scenes/register.h"
#include "services/rgb_calibration_visualizer.h"
#include "services/sensor_disconnect_checker.h"
#include "tests/platform/render/graphics_leaks.h"
#include "tests/platform/render/xvfb.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/native_velkora.h"

namespace scenes {
namespace {

using namespace cr;
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 640, kHeight = 360;

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  SensorDisconnectChecker::ResetForTests();
  PointerPassing::ResetForTests();
  SnrInput::ResetForTests();
}

struct Counts {
  int red = 0, darkRed = 0, cyan = 0, lit = 0;
};

Counts Count(const RgbaImage& image) {
  Counts c;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto p = image.At(x, y);
      if (p.r > 200 && p.g < 40 && p.b < 40) ++c.red;
      if (p.r > 110 && p.r < 170 && p.g < 40 && p.b < 40) ++c.darkRed;
      if (p.b > 200 && p.g > 170 && p.r < 150) ++c.cyan;
      if (p.g > 200 && p.r < 120 && p.b < 140) ++c.lit;
    }
  }
  return c;
}

class CalibrationScreenShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::Available()) GTEST_SKIP() << "no Xvfb on this machine: window test skipped";
    xvfb = std::make_unique<test::Xvfb>();
    if (!xvfb->running()) GTEST_SKIP() << "Xvfb did not start: window test skipped";
    const std::string config = fmt::format(
        "Simulator.Mode=stepped\nSimulator.StepTime={}\nSimulator.People=0\n"
        "Simulator.Person.1.Script=walkin 2; stand 1; tpose 3; border 3 left; stand\n",
        kFrame);
    ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
    configDir = fs::temp_directory_path() / fmt::format("castle-reach-shots-{}", ::getpid());
    fs::remove_all(configDir);
    ::setenv("CASTLE_REACH_CONFIG_DIR", configDir.c_str(), 1);
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    velkora::InstallNativeBinding();
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
    ::unsetenv("CASTLE_REACH_CONFIG_DIR");
    fs::remove_all(configDir);
    fs::remove_all(seriesDir);
  }

  void Frame() {
    if (window) window->BeginFrame(*engine);
    engine->RunFrame(kFrame);
    if (window) window->EndFrame(*engine);
    ++frame;
  }
  // A fresh engine and tracking, as at the start of a run.
  void Restart() {
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    velkora::ResetNativeFactory();
    fs::remove_all(configDir);
    engine = std::make_unique<Engine>();
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    velkora::InstallNativeBinding();
  }
  std::map<std::string, int64_t> Play();
  void Key(Key key, bool down) { engine->input().QueueKey(key, down); }

  std::unique_ptr<test::Xvfb> xvfb;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<WindowHost> window;
  fs::path configDir;
  fs::path seriesDir;
  int64_t frame = 0;
};

// One play of the room (see the file comment); the frames at which the four moments are
// first seen.
std::map<std::string, int64_t> CalibrationScreenShots::Play() {
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  frame = 0;
  Frame();
  std::map<std::string, int64_t> shots;
  auto* screen = FindObjectOfType<RGBCalibrationVisualizer>();
  auto* edges = FindObjectOfType<SensorPointReplacer>();
  if (screen == nullptr || edges == nullptr) return shots;
  const long total = std::lround(10.5 / kFrame);
  for (long i = 0; i < total; ++i) {
    const double t = i * kFrame;
    if (std::abs(t - 5.5) < kFrame / 2) Key(Key::Alpha8, true);  // A held from 5.5 s
    if (std::abs(t - 7.0) < kFrame / 2) Key(Key::Alpha8, false);
    if (std::abs(t - 9.5) < kFrame / 2) Key(Key::X, true);  // the sensor goes
    if (std::abs(t - 9.55) < kFrame / 2) Key(Key::X, false);
    Frame();
    if (!shots.count("calibration_50") && screen->progressText->text == "CALIBRATION  50%") {
      shots["calibration_50"] = frame;
    }
    if (!shots.count("pointer_lit") && t > 6.0 && SnrInput::Get(SnrInput::Button::A)) {
      shots["pointer_lit"] = frame;
    }
    if (!shots.count("boundary_grid") && edges->leftVis && edges->gridColor.a > 0.9f) {
      shots["boundary_grid"] = frame + 6;
    }
    if (!shots.count("connection_panel") && screen->ConnectionLostItems->activeSelf()) {
      shots["connection_panel"] = frame + 6;
    }
  }
  return shots;
}

TEST_F(CalibrationScreenShots, TheScreenThePointerTheGridAndThePanel) {
  // A first play without a window finds the moments; the run is repeatable, so the second
  // play, in the window, meets them at the same frames. Pictures are kept every third
  // frame, lined up with the one frame that shows 50 %.
  const auto planned = Play();
  ASSERT_EQ(planned.size(), 4u);
  const int64_t fifty = planned.at("calibration_50");
  Restart();

  seriesDir = fs::temp_directory_path() / fmt::format("castle-reach-series-{}", ::getpid());
  fs::remove_all(seriesDir);
  fs::create_directories(seriesDir);
  WindowHostOptions options;
  options.window = {.width = kWidth, .height = kHeight, .title = "calibration", .hidden = true};
  options.screenshots = {
      .file = (seriesDir / "f.png").string(), .atFrame = (fifty - 1) % 3 + 1, .every = 3};
  window = std::make_unique<WindowHost>(*engine, options);
  test::PinGraphicsDrivers();
  const auto shots = Play();
  ASSERT_EQ(shots, planned);

  const char* out = std::getenv("CR_SCREENSHOTS_DIR");
  std::map<std::string, Counts> counts;
  for (const auto& [name, at] : shots) {
    const int64_t kept = fifty + (at - fifty + 2) / 3 * 3;  // this frame or the next kept one
    const fs::path file = seriesDir / fmt::format("f_{:06d}.png", kept);
    RgbaImage image;
    ASSERT_TRUE(ReadPng(file.string(), image)) << file;
    counts[name] = Count(image);
    if (out) {
      fs::copy_file(file, fs::path(out) / (name + ".png"), fs::copy_options::overwrite_existing);
    }
  }
  // The player painted red on the screen.
  EXPECT_GT(counts["calibration_50"].red, 2000);
  // The held button glows on the pointer.
  EXPECT_GT(counts["pointer_lit"].lit, 5);
  EXPECT_EQ(counts["calibration_50"].lit, 0);
  // The grid lines in cyan.
  EXPECT_GT(counts["boundary_grid"].cyan, 300);
  // The dark red panel, and no red player behind it.
  EXPECT_GT(counts["connection_panel"].darkRed, 3000);
  EXPECT_LT(counts["connection_panel"].red, 100);
}

}  // namespace
}  // namespace scenes
