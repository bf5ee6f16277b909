// The castle-reach program run in-process: options, limits, the headless summary, the
// scene list, the window seam, errors and exit codes.
#include "app/castle-reach/program.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace cr::app {
namespace {
namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the program with settings kept in memory (no test writes the user's config).
Result RunWith(AppHooks& hooks, std::vector<std::string> args, bool memorySettings = true) {
  // The program name takes argv[0], so the options under test start at index 1 as on a real
  // command line.
  args.insert(args.begin(), "castle-reach");
  if (memorySettings) args.push_back("--memory-settings");
  // The pointers refer to the strings inside args, so args must not change from here on: another
  // insert could move the strings and leave argv dangling.
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Result r;
  r.code = RunProgram(static_cast<int>(argv.size()), argv.data(), hooks, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

Result RunPlain(std::vector<std::string> args) {
  AppHooks hooks;
  return RunWith(hooks, std::move(args));
}

using cr::testing::TempDir;

// Counts its Updates into a counter that outlives the engine.
class UpdateCounter : public Behaviour {
 public:
  explicit UpdateCounter(int* count) : count_(count) {}
  void Update() override { ++*count_; }

 private:
  // Not owned. The test's int must stay alive until RunProgram returns.
  int* count_;
};

class QuitAtFrame : public Behaviour {
 public:
  explicit QuitAtFrame(int64_t frame) : frame_(frame) {}
  void Update() override {
    // Compares for equality, so Quit is called in one frame only. A limit that ends the run sooner
    // means it is not called at all.
    if (Time::frameCount() == frame_) Application::Quit();
  }

 private:
  int64_t frame_;
};

class Thrower : public Behaviour {
 public:
  // The callback error test looks for "Bad/Thrower: boom" in the log, which holds the node's name,
  // this type's name and the exception text.
  CR_TYPE_NAME(Thrower)
  void Update() override { throw std::runtime_error("boom"); }
};

class EscapeWatcher : public Behaviour {
 public:
  explicit EscapeWatcher(std::vector<int64_t>* frames) : frames_(frames) {}
  void Update() override {
    // Stores frame numbers instead of a count, so a press seen a frame late, or seen in two
    // frames, makes the comparison fail.
    if (Input::GetKeyDown(Key::Escape)) frames_->push_back(Time::frameCount());
  }

 private:
  std::vector<int64_t>* frames_;
};

// Simulated time follows from the frame time, not from the wall clock. 600 frames give 10.000 s,
// so the default step is 1/60 s, while 1 s in steps of 0.02 s takes 50 frames. With both limits
// set, the one reached first ends the run: 5 frames come long before 60 s, and 5/60 s prints as
// 0.083.
TEST(Program, HeadlessRunsStopAtTheFirstLimitAndPrintASummary) {
  struct Case {
    std::vector<std::string> args;
    std::string frames;
    std::string seconds;
    std::string stopped;
  };
  // Zero frames is a real limit and does not mean "no limit": the run ends with 0 frames and 0.000
  // s and still exits ok.
  const Case cases[] = {
      {{"--headless", "--frames", "600"}, "600", "10.000", "frame limit reached"},
      {{"--headless", "--seconds", "1", "--frame-time", "0.02"},
       "50",
       "1.000",
       "time limit reached"},
      {{"--headless", "--seconds", "60"}, "3600", "60.000", "time limit reached"},
      {{"--headless", "--frames", "5", "--seconds", "60"}, "5", "0.083", "frame limit reached"},
      {{"--headless", "--frames", "0"}, "0", "0.000", "frame limit reached"},
      {{"--headless", "--seconds", "60", "--seconds", "1", "--frame-time", "0.02"},
       "50",
       "1.000",
       "time limit reached"},  // the later value wins
  };
  for (const Case& c : cases) {
    // Adds the arguments to a failure message. Without it, a failure in this loop would not tell
    // which case it came from.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Result r = RunPlain(c.args);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.out.find("castle-reach headless run"), std::string::npos) << r.out;
    // The label, its padding and the newline are part of the match. The newline keeps an expected
    // "5" from matching "50", and a change to the summary's layout has to be made here too.
    EXPECT_NE(r.out.find("frames:            " + c.frames + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("simulated seconds: " + c.seconds + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stopped:           " + c.stopped + "\n"), std::string::npos) << r.out;
    // Only the label is checked, as the value differs from run to run.
    EXPECT_NE(r.out.find("wall seconds:"), std::string::npos);
  }
}

TEST(Program, SeedIsUsedAndReported) {
  Result r = RunPlain({"--headless", "--frames", "1", "--seed", "42"});
  EXPECT_NE(r.out.find("seed:              42\n"), std::string::npos) << r.out;

  // The summary row shows the seed as text only. Here two separate runs with the same seed must
  // also draw the same number from the engine's generator.
  AppHooks hooks;
  std::vector<int> draws;
  hooks.engineCreated.push_back(
      [&](Engine& e, const AppOptions&) { draws.push_back(e.random().Range(0, 1000000)); });
  RunWith(hooks, {"--headless", "--frames", "1", "--seed", "42"});
  RunWith(hooks, {"--headless", "--frames", "1", "--seed", "42"});
  // Stops the test if a run never reached the hook, as the lines below index both draws.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0], draws[1]);
}

TEST(Program, BadCommandLinesExitWithUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Many cases sit just past an edge: 18446744073709551616 is one above the largest 64-bit
  // unsigned value, 65536 one above the largest port and 256 one above the largest IPv4 octet.
  // "12x" begins with a valid number and must not be read as 12, and 1e999 does not fit a double.
  // Very long values are quoted cut short with dots. The plain hooks register no scenes, yet the
  // first message lists "0 start", so the program has a scene of its own to fall back on.
  const Case cases[] = {
      {{"--scene", "castle"}, "unknown scene 'castle' (the scenes: 0 start)"},
      {{"--scene", "3"}, "unknown scene '3'"},
      {{"--frame-time", "0"}, "must be above 0"},
      {{"--frame-time", "2"}, "at most 0.333 s"},
      {{"--frames", "-3"}, "--frames"},
      {{"--frames", "99999999999999999999"}, "'99999999999999999999' is not a whole number"},
      {{"--frames", "12x"}, "--frames"},
      {{"--seconds", "nan"}, "'nan' is not a number of seconds"},
      {{"--seconds", "inf"}, "'inf' is not a number of seconds"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--frames", std::string(300, '9')}, "'999999999999999999999999...' is not a whole"},
      {{"--seconds", "1" + std::string(400, '0')}, "'100000000000000000000000...' is not a"},
      {{"--seed", "-1"}, "'-1' is not a whole number from 0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--frame-time", "nan"}, "must be above 0"},
      {{"--frame-time", "1e999"}, "must be above 0"},
      {{"--tracking", "camera"}, "--tracking"},
      {{"--sensorbox-address", "localhost"}, "'localhost' is not a dotted IPv4 address"},
      {{"--sensorbox-address", "1.2.3.256"}, "is not a dotted IPv4 address"},
      {{"--sensorbox-updater-port", "0"}, "'0' is not a port number"},
      {{"--sensorbox-data-port", "65536"}, "'65536' is not a port number"},
      {{"--language", "xx"}, "unknown language code 'xx'"},
      {{"--log-level", "loud"}, "--log-level"},
      {{"--input", "/no/such/script"}, "--input"},
      {{"--bogus"}, "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Result r = RunPlain(c.args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 400u) << r.err;  // a short message, whatever the input
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  AppHooks hooks;
  // The last argument is false so that --memory-settings appears once, from this list. The error
  // is then about combining it with --settings, not about repeating it.
  Result both = RunWith(hooks, {"--settings", "x.json", "--memory-settings"}, false);
  EXPECT_EQ(both.code, kExitUsage);

  // A folder is never taken for the settings file (nor moved aside as a corrupt one).
  TempDir dir;
  Result folder =
      RunWith(hooks, {"--headless", "--frames", "1", "--settings", dir.path().string()}, false);
  EXPECT_EQ(folder.code, kExitUsage);
  EXPECT_NE(folder.err.find(dir.path().string() + " is a folder, not a settings file"),
            std::string::npos)
      << folder.err;
  EXPECT_TRUE(fs::is_directory(dir.path()));
  EXPECT_FALSE(fs::exists(dir.path().string() + ".corrupt"));
}

// Takes the folder through several states: empty, holding a plain file named config, a path that
// does not exist, and a full copy of the source assets. Only the full copy may run.
TEST(Program, OneAssetsFolderServesEverythingAndMustHoldTheGamesFiles) {
  TempDir dir;
  const fs::path assets = dir.path() / "assets";
  fs::create_directories(assets);
  Result empty = RunPlain({"--headless", "--frames", "1", "--assets", assets.string()});
  EXPECT_EQ(empty.code, kExitUsage);
  EXPECT_NE(empty.err.find("holds no game assets (no config/ folder)"), std::string::npos)
      << empty.err;
  // An entry named config now exists but is a file, so a check for mere existence would let it
  // through. The temporary stream closes at the end of the statement, so the file is complete
  // before the run.
  std::ofstream(assets / "config") << "garbage";
  Result garbage = RunPlain({"--headless", "--frames", "1", "--assets", assets.string()});
  EXPECT_EQ(garbage.code, kExitUsage);
  Result missing =
      RunPlain({"--headless", "--frames", "1", "--assets", (dir.path() / "no").string()});
  EXPECT_EQ(missing.code, kExitUsage);
  EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;

  // Must come before the copy: a config directory cannot be copied onto a regular file of the same
  // name.
  fs::remove(assets / "config");
  fs::copy(SourceDir() / "assets", assets, fs::copy_options::recursive);
  AppHooks hooks;
  std::vector<fs::path> seen;
  hooks.engineCreated.push_back([&](Engine& e, const AppOptions&) {
    // Asked from inside the run, because the chosen folder no longer applies once RunProgram
    // returns.
    seen.push_back(FindAssetsDir());
    seen.push_back(e.configAssets().assetsDir());
  });
  Result r = RunWith(hooks, {"--headless", "--frames", "1", "--assets", assets.string()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  const fs::path canonical = fs::canonical(assets);
  // The two paths are spelled differently on purpose. FindAssetsDir gives the canonical path, the
  // engine's config assets the path as it was passed, and these differ where the temporary folder
  // is reached through a symbolic link.
  EXPECT_EQ(seen, (std::vector<fs::path>{canonical, assets}));
  EXPECT_NE(FindAssetsDir(), canonical);  // chosen for the run only
}

TEST(Program, TrackingOptionsReachEveryHook) {
  AppHooks hooks;
  std::vector<AppOptions> seen;
  // Copies the options, since they are read after the run that passed them has ended.
  hooks.engineCreated.push_back([&](Engine&, const AppOptions& o) { seen.push_back(o); });
  RunWith(hooks, {"--headless", "--frames", "1"});
  RunWith(hooks,
          {"--headless", "--frames", "1", "--tracking", "sensorbox", "--sensorbox-address",
           "127.0.0.1", "--sensorbox-updater-port", "9050", "--sensorbox-data-port", "9049"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].tracking, TrackingSource::Engine);
  // The empty address and port 0 are what a hook sees when the options were not given.
  EXPECT_EQ(seen[0].sensorBoxAddress, "");
  EXPECT_EQ(seen[0].sensorBoxDataPort, 0);
  EXPECT_EQ(seen[1].tracking, TrackingSource::SensorBox);
  EXPECT_EQ(seen[1].sensorBoxAddress, "127.0.0.1");
  EXPECT_EQ(seen[1].sensorBoxUpdaterPort, 9050);
  EXPECT_EQ(seen[1].sensorBoxDataPort, 9049);
}

TEST(Program, HelpVersionAndSceneListGoToStandardOutput) {
  AppHooks hooks;
  hooks.registerScenes.push_back([](SceneList& list) {
    list.Add("start", [](Scene&) {});
    list.Add("menu", [](Scene&) {});
  });
  Result help = RunWith(hooks, {"--help"});
  EXPECT_EQ(help.code, kExitOk);
  for (const char* option :
       {"--headless", "--frames", "--seconds", "--frame-time", "--seed", "--scene", "--dev",
        "--log-level", "--log-file", "--language", "--settings"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // The names come from the registerScenes hooks, so those must have run before the help text is
  // made.
  EXPECT_NE(help.out.find("Scenes: 0 start, 1 menu"), std::string::npos);

  Result version = RunWith(hooks, {"--version"});
  EXPECT_EQ(version.code, kExitOk);
  // Compares the whole output, so a run summary printed after the version would fail here.
  EXPECT_EQ(version.out, std::string("castle-reach ") + Version() + "\n");

  Result list = RunWith(hooks, {"--list-scenes"});
  EXPECT_EQ(list.code, kExitOk);
  EXPECT_EQ(list.out, "0 start\n1 menu\n");
}

TEST(Program, RegisteredScenesStartByNameOrIndex) {
  int menuUpdates = 0;
  int startBuilds = 0;
  AppHooks hooks;
  hooks.registerScenes.push_back([&](SceneList& list) {
    list.Add("start", [&](Scene&) { ++startBuilds; });
    list.Add("menu", [&](Scene& scene) {
      scene.CreateNode("Menu").AddComponent<UpdateCounter>(&menuUpdates);
    });
  });
  for (const char* scene : {"menu", "1"}) {
    // The hooks and the counter serve both runs. Without the reset the second run would end at 20.
    menuUpdates = 0;
    Result r = RunWith(hooks, {"--headless", "--frames", "10", "--scene", scene});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // One Update for each of the 10 frames, the first frame included.
    EXPECT_EQ(menuUpdates, 10);
    EXPECT_NE(r.out.find("scene:             1 menu\n"), std::string::npos) << r.out;
  }
  // Adding a scene only stores its builder. Starting "menu" must not build "start" on the way.
  EXPECT_EQ(startBuilds, 0);
  RunWith(hooks, {"--headless", "--frames", "1"});
  EXPECT_EQ(startBuilds, 1);  // the first scene by default
}

TEST(Program, DuplicateSceneNamesAreReportedNotRun) {
  AppHooks hooks;
  hooks.registerScenes.push_back([](SceneList& list) {
    list.Add("start", [](Scene&) {});
    list.Add("start", [](Scene&) {});
  });
  Result r = RunWith(hooks, {"--headless", "--frames", "1"});
  // Exits as failed and not as a usage error: the fault lies in the scene list the hooks supplied,
  // not in the command line.
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("scene list"), std::string::npos) << r.err;
}

TEST(Program, HooksSeeOptionsAndTheEngineFromStartToShutdown) {
  AppHooks hooks;
  bool flag = false;
  std::vector<std::string> calls;
  // The flag is bound by reference and written while the command line is parsed, so it has to
  // outlive the RunProgram call.
  hooks.commandLine.push_back(
      [&](CLI::App& cli) { cli.add_flag("--extra", flag, "a module's option"); });
  hooks.engineCreated.push_back([&](Engine& e, const AppOptions& o) {
    calls.push_back("created");
    EXPECT_TRUE(o.dev);
    EXPECT_EQ(o.language, "ru");
    EXPECT_EQ(e.application().host, HostKind::Editor);
    EXPECT_EQ(e.application().language, SystemLanguage::Russian);
    // Frame count 0 here and 3 in the shutdown hook pin the order: engineCreated runs before the
    // first frame, and shutdown after the last one while the engine can still be used.
    EXPECT_EQ(e.clock().frameCount, 0);
  });
  hooks.shutdown.push_back([&](Engine& e) {
    calls.push_back("shutdown");
    EXPECT_EQ(e.clock().frameCount, 3);
  });
  Result r =
      RunWith(hooks, {"--headless", "--frames", "3", "--dev", "--language", "ru", "--extra"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(flag);
  EXPECT_EQ(calls, (std::vector<std::string>{"created", "shutdown"}));
}

// A window stand-in: closes after a number of frames and records what the loop did.
struct WindowLog {
  int begins = 0;
  int ends = 0;
  bool renderingSeen = false;
  // Written by the window's destructor. The log is a separate object because the window itself is
  // gone when the test reads it.
  bool destroyedAfterEngine = false;
};

class FakeWindow : public FrameHost {
 public:
  FakeWindow(WindowLog& log, int openFrames) : log_(log), openFrames_(openFrames) {}
  // No current engine at this point means that the engine was torn down first, so the window
  // outlived it.
  ~FakeWindow() override { log_.destroyedAfterEngine = Engine::TryCurrent() == nullptr; }
  bool BeginFrame(Engine& engine) override {
    log_.renderingSeen = engine.options().rendering;
    // Compares the old value and then adds one. With openFrames 4, the calls that see 0 to 3
    // return true; the fifth sees 4 and returns false, leaving begins at 5.
    return log_.begins++ < openFrames_;
  }
  void EndFrame(Engine&) override { ++log_.ends; }

 private:
  WindowLog& log_;
  int openFrames_;
};

TEST(Program, WindowedRunsPumpThePresenterUntilTheWindowCloses) {
  WindowLog log;
  AppHooks hooks;
  hooks.createWindow = [&](Engine&, const AppOptions& o) -> std::unique_ptr<FrameHost> {
    EXPECT_FALSE(o.headless);
    return std::make_unique<FakeWindow>(log, 4);
  };
  LogCapture capture;
  Result r = RunWith(hooks, {});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(log.begins, 5);  // the fifth BeginFrame reports the window closed
  // One fewer than begins: a BeginFrame that returns false is not followed by an EndFrame.
  EXPECT_EQ(log.ends, 4);
  EXPECT_TRUE(log.renderingSeen);
  EXPECT_TRUE(log.destroyedAfterEngine);
  EXPECT_TRUE(r.out.empty()) << "no summary for windowed runs";
  bool stopped = false;
  // With no summary to carry it, the reason for stopping is looked for in the log. Only the tail
  // of the line is matched.
  for (const auto& line : capture.Texts())
    stopped |= line.find("): window closed") != std::string::npos;
  EXPECT_TRUE(stopped);
}

// A createWindow hook that throws fails the run, with the exception's text in the message. A hook
// that was never set is no error: the run goes on headless and prints the summary.
TEST(Program, WindowProblemsAreClearErrorsOrFallBackToHeadless) {
  AppHooks failing;
  failing.createWindow = [](Engine&, const AppOptions&) -> std::unique_ptr<FrameHost> {
    throw std::runtime_error("no display");
  };
  Result r = RunWith(failing, {"--frames", "2"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("cannot open a window: no display"), std::string::npos) << r.err;

  AppHooks none;  // hooks that offer no window
  LogCapture capture;
  Result fallback = RunWith(none, {"--frames", "2"});
  EXPECT_EQ(fallback.code, kExitOk);
  EXPECT_TRUE(capture.Contains("This build has no window; running headless"));
  EXPECT_NE(fallback.out.find("frames:            2\n"), std::string::npos) << fallback.out;
  Result bounded = RunWith(none, {});  // nothing would show: bounded to 60 simulated seconds
  EXPECT_EQ(bounded.code, kExitOk);
  EXPECT_NE(bounded.out.find("simulated seconds: 60.000\n"), std::string::npos) << bounded.out;
}

TEST(Program, TheGameQuittingEndsTheRun) {
  AppHooks hooks;
  hooks.registerScenes.push_back([](SceneList& list) {
    list.Add("start",
             [](Scene& scene) { scene.CreateNode("Quitter").AddComponent<QuitAtFrame>(7); });
  });
  Result r = RunWith(hooks, {"--headless"});
  EXPECT_EQ(r.code, kExitOk);
  // Frames count from 1 and the frame that calls Quit is still counted, so quitting in frame 7
  // reports 7 and not 6.
  EXPECT_NE(r.out.find("frames:            7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stopped:           the game quit\n"), std::string::npos) << r.out;
}

TEST(Program, CallbackErrorsAreCountedAndFailTheRunOnlyWhenAsked) {
  AppHooks hooks;
  hooks.registerScenes.push_back([](SceneList& list) {
    list.Add("start", [](Scene& scene) { scene.CreateNode("Bad").AddComponent<Thrower>(); });
  });
  LogCapture capture;
  Result lenient = RunWith(hooks, {"--headless", "--frames", "3"});
  EXPECT_EQ(lenient.code, kExitOk);
  // One throw per frame for 3 frames: an exception in Update neither ends the run nor keeps the
  // behaviour from being called in the next frame.
  EXPECT_NE(lenient.out.find("callback errors:   3\n"), std::string::npos) << lenient.out;
  // Counted before the strict run, which throws again while this same capture is still active.
  EXPECT_EQ(capture.Count("Bad/Thrower: boom"), 3u);
  Result strict = RunWith(hooks, {"--headless", "--frames", "3", "--fail-on-error"});
  EXPECT_EQ(strict.code, kExitFailed);
}

TEST(Program, InputScriptFeedsKeysAtTheirFrames) {
  TempDir dir;
  const fs::path script = dir.path() / "input.txt";
  std::ofstream(script) << "# presses\n3 key-press Escape\n8 key-press Escape\n";
  std::vector<int64_t> frames;
  AppHooks hooks;
  hooks.registerScenes.push_back([&](SceneList& list) {
    list.Add("start",
             [&](Scene& scene) { scene.CreateNode("W").AddComponent<EscapeWatcher>(&frames); });
  });
  Result r = RunWith(hooks, {"--headless", "--frames", "10", "--input", script.string()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // A scripted press is visible to Update in the very frame it names, not in the one after.
  EXPECT_EQ(frames, (std::vector<int64_t>{3, 8}));

  // Opening the file again empties it, so the bad line is all the next run reads.
  std::ofstream(script) << "3 jump\n";
  Result bad = RunWith(hooks, {"--headless", "--frames", "10", "--input", script.string()});
  // A script that exists but does not parse exits as failed, whereas a path that does not exist is
  // a usage error, as the bad command lines above show.
  EXPECT_EQ(bad.code, kExitFailed);
  EXPECT_NE(bad.err.find("input script"), std::string::npos) << bad.err;
}

TEST(Program, SettingsFileAndLogFileAreUsed) {
  TempDir dir;
  // The prefs folder does not exist yet, so the program has to create it to save the file.
  const fs::path settings = dir.path() / "prefs" / "settings.json";
  const fs::path logFile = dir.path() / "run.log";
  AppHooks hooks;
  hooks.engineCreated.push_back(
      [](Engine& e, const AppOptions&) { e.settings().SetInt("runs", 1); });
  Result r = RunWith(hooks,
                     {"--headless", "--frames", "2", "--settings", settings.string(), "--log-file",
                      logFile.string()},
                     false);
  ConfigureLog({});  // close the file again
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(fs::exists(settings));
  // A new object loads the file from disk, so the value cannot come from the finished run's
  // memory.
  Settings reread(settings);
  EXPECT_EQ(reread.GetInt("runs"), 1);
  std::ifstream in(logFile);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Settings: " + settings.string()), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Stopped after 2 frames"), std::string::npos) << text.str();

  Result badLog =
      RunWith(hooks, {"--headless", "--frames", "1", "--log-file", dir.path().string()});
  // The log set-up belongs to the whole process, so it is put back after the failed run as well,
  // before other tests log.
  ConfigureLog({});
  EXPECT_EQ(badLog.code, kExitFailed);
  EXPECT_NE(badLog.err.find("cannot open log file"), std::string::npos) << badLog.err;
}

}  // namespace
}  // namespace cr::app
