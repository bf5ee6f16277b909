// The window of a windowed run: it draws the scene at step 8, writes the planned
// screenshots, passes keys to the engine and ends the run when it closes.
#include "platform/render/window_host.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/program_clock.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/render/app_hooks.h"
#include "platform/render/camera.h"
#include "platform/render/image_file.h"
#include "platform/render/sample_scene.h"
#include "tests/platform/render/gl_fixture.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotPlan, WhichFramesAndWhichFiles) {
  ScreenshotPlan none;
  EXPECT_FALSE(none.Wants(1));

  ScreenshotPlan single{.file = "out/shot.png", .atFrame = 5};
  EXPECT_FALSE(single.Wants(4));
  EXPECT_TRUE(single.Wants(5));
  EXPECT_FALSE(single.Wants(10));
  EXPECT_EQ(single.FileFor(5), "out/shot.png");

  ScreenshotPlan series{.file = "out/shot.png", .atFrame = 3, .every = 4};
  struct Case {
    int64_t frame;
    bool wanted;
  } cases[] = {{1, false}, {3, true}, {4, false}, {7, true}, {11, true}, {12, false}};
  for (const Case& c : cases) EXPECT_EQ(series.Wants(c.frame), c.wanted) << c.frame;
  EXPECT_EQ(series.FileFor(120), "out/shot_000120.png");
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::Available()) GTEST_SKIP() << "no Xvfb on this machine: window tests skipped";
    xvfb_ = std::make_unique<test::Xvfb>();
    if (!xvfb_->running()) GTEST_SKIP() << "Xvfb did not start: window tests skipped";
    dir_ = fs::temp_directory_path() / ("cr_window_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    engine_.reset();  // the program drops the engine before the window
    host_.reset();
    xvfb_.reset();
    Stereo::SetEnabled(false);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void Open(ScreenshotPlan shots) {
    engine_ = std::make_unique<Engine>();
    WindowHostOptions options;
    options.window = {.width = 640, .height = 360, .title = "test", .hidden = true};
    options.screenshots = std::move(shots);
    host_ = std::make_unique<WindowHost>(*engine_, options);
    engine_->scenes().Add(RenderSample::kSceneName, BuildRenderSample);
    engine_->LoadScene(0);
  }

  // One frame as the program runs it; false when the window closed.
  bool Frame() {
    if (!host_->BeginFrame(*engine_)) return false;
    engine_->RunFrame(1.0 / 60);
    host_->EndFrame(*engine_);
    return true;
  }

  static void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }

  std::unique_ptr<test::Xvfb> xvfb_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<WindowHost> host_;
  fs::path dir_;
};

TEST_F(WindowRun, ScreenshotOfAFrameShowsTheSampleScene) {
  Open({.file = (dir_ / "shot.png").string(), .atFrame = 3});
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(host_->stats().screenshots, 1);
  RgbaImage img;
  ASSERT_TRUE(ReadPng((dir_ / "shot.png").string(), img));
  ASSERT_EQ(img.width, 640);
  EXPECT_TRUE(test::IsRed(img.At(320, 180)));
  EXPECT_TRUE(engine_->options().rendering);
}

TEST_F(WindowRun, TheFirstPresentedFrameIsLoggedOnceWithTheTimeSinceTheStart) {
  LogCapture log;
  Open({});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
  std::vector<std::string> shown;
  for (const CapturedLine& line : log.Lines())
    if (line.text.rfind("First frame shown after ", 0) == 0) shown.push_back(line.text);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].ends_with(" ms")) << shown[0];
  const long long ms = std::stoll(shown[0].substr(std::string("First frame shown after ").size()));
  EXPECT_GE(ms, 0);
  EXPECT_LE(ms, MillisecondsSinceProgramStart());
}

TEST_F(WindowRun, StereoSeriesWritesNumberedFiles) {
  Stereo::SetEnabled(true);
  Open({.file = (dir_ / "eye.png").string(), .atFrame = 2, .every = 2});
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(host_->stats().screenshots, 3);
  RgbaImage img;
  ASSERT_TRUE(ReadPng((dir_ / "eye_000004.png").string(), img));
  EXPECT_TRUE(test::IsRed(img.At(160, 180)));
  EXPECT_TRUE(test::IsRed(img.At(480, 180)));
}

TEST_F(WindowRun, KeysReachTheEngineAndClosingEndsTheRun) {
  Open({});
  ASSERT_TRUE(Frame());
  PushKey(SDLK_d, true);
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(engine_->input().GetKey(Key::D));
  PushKey(SDLK_ESCAPE, true);
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(engine_->quitRequested());  // the sample quits on Escape

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(host_->BeginFrame(*engine_));
}

TEST_F(WindowRun, RightDragTurnsTheHeadAndTheMainCameraFollows) {
  Open({});
  ASSERT_TRUE(Frame());
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.state = SDL_BUTTON_RMASK;
  move.motion.xrel = 100;  // 20 degrees to the right at 0.2 degrees per pixel
  move.motion.yrel = 0;
  SDL_PushEvent(&move);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_NEAR(Headset::YawDegrees(Headset::Instance().TrueHeadRotation()), 20, 1e-3);
  EXPECT_NEAR(Headset::YawDegrees(cam->transform().rotation()), 20, 1e-3);
  Headset::Instance().SetTrueHeadRotation(Quat(1, 0, 0, 0));
}

// A scene's camera looks down at its stage at an authored angle; the first small drag turns
// it by the drag from there.
TEST_F(WindowRun, MouseLookStartsFromTheCamerasAuthoredAngle) {
  const Quat authored = Euler(28, 15, 0);
  Open({});
  engine_->scenes().Add("stage", [&](Scene& scene) {
    Node& eyes = scene.CreateNode("Main Camera");
    eyes.SetTag(Camera::kMainCameraTag);
    eyes.transform().SetRotation(authored);
    eyes.AddComponent<Camera>();
  });
  engine_->LoadScene("stage");
  ASSERT_TRUE(Frame());
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  ASSERT_LT(Angle(cam->transform().rotation(), authored), 1e-3f);

  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.state = SDL_BUTTON_RMASK;
  move.motion.xrel = 2;  // 0.4 degrees to the right
  SDL_PushEvent(&move);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_LT(Angle(cam->transform().rotation(), Euler(28, 15.4f, 0)), 0.01f);
  Headset::Instance().SetTrueHeadRotation(Quat(1, 0, 0, 0));
}

// Stands for a fused head estimate: puts a fixed view on the camera after the updates, and
// records what the camera showed during them.
class FusedView : public Behaviour {
  CR_TYPE_NAME(FusedView)
 public:
  Quat view = Euler(10, -30, 0);
  Quat seenInUpdate{1, 0, 0, 0};
  void Start() override { Headset::Instance().HoldCameraForFusedHead(); }
  void Update() override { seenInUpdate = node().transform().rotation(); }
  void LateUpdate() override { node().transform().SetRotation(view); }
  void OnDestroy() override { Headset::Instance().ReleaseCameraForFusedHead(); }
};

// While a fused estimate drives the camera, a drag turns only the true head, from where the
// head was (not from the camera's view, which holds the room's base rotation), and the
// behaviours never see the raw head on the camera.
TEST_F(WindowRun, ACameraFollowingTheFusedHeadIsLeftToItAndTheLookGoesOnFromTheTrueHead) {
  Open({});
  FusedView* fused = nullptr;
  engine_->scenes().Add("fused", [&](Scene& scene) {
    Node& eyes = scene.CreateNode("Main Camera");
    eyes.SetTag(Camera::kMainCameraTag);
    eyes.AddComponent<Camera>();
    fused = &eyes.AddComponent<FusedView>();
  });
  engine_->LoadScene("fused");
  Headset::Instance().SetTrueHeadRotation(Euler(20, 0, 0));
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(fused);

  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.state = SDL_BUTTON_RMASK;
  move.motion.xrel = 50;  // 10 degrees to the right
  SDL_PushEvent(&move);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_LT(Angle(Headset::Instance().TrueHeadRotation(), Euler(20, 10, 0)), 0.01f);
  EXPECT_LT(Angle(fused->seenInUpdate, fused->view), 0.01f);
  EXPECT_TRUE(Headset::Instance().CameraFollowsFusedHead());
  engine_->LoadScene("fused");  // the old estimate lets go, the new one holds
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(Headset::Instance().CameraFollowsFusedHead());
  engine_.reset();
  EXPECT_FALSE(Headset::Instance().CameraFollowsFusedHead());
  Headset::Instance().SetTrueHeadRotation(Quat(1, 0, 0, 0));
}

TEST_F(WindowRun, ProgramOptionsReachTheWindow) {
  AppHooks hooks;
  render::InstallAppHooks(hooks);
  CLI::App cli;
  for (auto& add : hooks.commandLine) add(cli);
  const fs::path shot = dir_ / "first.png";
  std::vector<std::string> args = {"--window",     "320x200",     "--at-frame", "2",
                                   "--screenshot", shot.string(), "--stereo"};
  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last to first
  ASSERT_NO_THROW(cli.parse(args));

  engine_ = std::make_unique<Engine>();
  for (auto& created : hooks.engineCreated) created(*engine_, AppOptions{});
  EXPECT_TRUE(Stereo::enabled());
  ASSERT_TRUE(hooks.createWindow);
  std::unique_ptr<FrameHost> window = hooks.createWindow(*engine_, AppOptions{});
  ASSERT_TRUE(window);
  EXPECT_EQ(Screen::width(), 320);
  engine_->scenes().Add(RenderSample::kSceneName, BuildRenderSample);
  engine_->LoadScene(0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(window->BeginFrame(*engine_));
    engine_->RunFrame(1.0 / 60);
    window->EndFrame(*engine_);
  }
  engine_.reset();
  window.reset();
  EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
}  // namespace cr
