// Recording a run of the whole game and replaying it: the replay prints the same summary
// and the same state hashes, an edited recording is caught at the first frame whose state
// differs, and a damaged file is refused before anything runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/castle-reach/modules.h"
#include "app/castle-reach/program.h"
#include "app/replay/recording.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "game/game_logic.h"
#include "orientation/cam_rotation.h"
#include "platform/android/android.h"
#include "platform/android/app_launcher.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "pointer/pointer_passing.h"
#include "pointer/snr_input.h"
#include "scenes/dev_driver.h"
#include "scenes/level_view.h"
#include "services/current_user_tracker.h"
#include "services/sensor_disconnect_checker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "shell/game_version.h"
#include "tests/support/temp_dir.h"

namespace cr::app {
namespace {
namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out;
  std::string err;
  std::vector<std::string> log;  // without the time stamps
};

// What one run of the program leaves behind in the process, put back as a fresh process has it.
void ResetProcess() {
  game::GameLogic::ResetClassWide();
  VelkoraManager::ResetForTests();
  VelkoraLoader::ResetForTests();
  GameVersion::ResetForTests();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
  CurrentUserTracker::ResetForTests();
  SensorDisconnectChecker::ResetForTests();
  CamRotation::ResetForTests();
  PointerPassing::ResetForTests();
  SnrInput::ResetForTests();
  android::ResetSettings();
  android::Launcher::Reset();
  android::Java::StopAnswerThreads();
  scenes::CurrentDevOptions() = {};
  scenes::LevelHeadPitch().reset();
  Stereo::SetEnabled(false);
  Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
}

// The program with all of its modules, in-process, the tracking engine's kept values in a
// folder of the test's own, the log in a file.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "config");
    ::setenv("CASTLE_REACH_CONFIG_DIR", (dir.path() / "config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CASTLE_REACH_CONFIG_DIR");
    ResetProcess();
  }

  Result Run(std::vector<std::string> args) {
    ResetProcess();
    const fs::path logFile = dir.path() / ("run" + std::to_string(++runs) + ".log");
    args.insert(args.begin(), "castle-reach");
    args.insert(args.end(), {"--log-file", logFile.string(), "--log-level", "info"});
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    AppHooks hooks;
    InstallModules(hooks);
    std::ostringstream out, err;
    Result r;
    r.code = RunProgram(static_cast<int>(argv.size()), argv.data(), hooks, out, err);
    ConfigureLog({.level = LogLevel::Warning});  // closes the file
    r.out = out.str();
    r.err = err.str();
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) {
      const size_t stamp = line.find("] ");
      r.log.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
    }
    return r;
  }

  std::string File(const char* name) const { return (dir.path() / name).string(); }

  cr::testing::TempDir dir{"castle-reach-replay-test"};
  int runs = 0;
};

// The summary without what differs by nature: the wall time and the replay's own row.
std::vector<std::string> Summary(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("wall seconds:") != std::string::npos) continue;
    if (line.find("  replay:") == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// The log lines of the game: without start-up paths, the wall time and the recording's or
// replay's own lines.
std::vector<std::string> GameLog(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    if (line.find("Recording the run") != std::string::npos ||
        line.find("Replay") != std::string::npos || line.find("Stopped after") != std::string::npos)
      continue;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> HashLines(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log)
    if (line.find("state hash frame") != std::string::npos) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ReplayTest, AHeadlessLevelRunReplaysToTheSameSummaryHashesAndLog) {
  const Result recorded =
      Run({"--headless", "--scene", "level", "--dev", "--auto-wave", "--seed", "7", "--frames",
           "600", "--memory-settings", "--state-hash-every", "200", "--record", File("run.rec")});
  ASSERT_EQ(recorded.code, kExitOk) << recorded.err;
  const Result replayed = Run({"--replay", File("run.rec"), "--state-hash-every", "200"});
  ASSERT_EQ(replayed.code, kExitOk) << replayed.err;

  EXPECT_EQ(Summary(replayed.out), Summary(recorded.out));
  EXPECT_TRUE(Contains(replayed.out, "replay:            matches the recording"));
  EXPECT_EQ(HashLines(recorded.log).size(), 3u);  // frames 200, 400, 600
  EXPECT_EQ(HashLines(replayed.log), HashLines(recorded.log));
  EXPECT_EQ(GameLog(replayed.log), GameLog(recorded.log));
}

TEST_F(ReplayTest, ARunWithScriptedMouseAndKeysReplaysWithoutItsScript) {
  const std::string script = File("input.txt");
  std::ofstream(script) << "20 pointer 640 360\n"
                           "30 button-down 0\n"
                           "45 pointer 700 380\n"
                           "60 button-up 0\n"
                           "90 key-press Tab\n"
                           "120 key-press W\n"
                           "150 delta 25 -10\n";
  const Result recorded =
      Run({"--headless", "--scene", "level", "--dev", "--seed", "3", "--frames", "400",
           "--memory-settings", "--input", script, "--record", File("run.rec")});
  ASSERT_EQ(recorded.code, kExitOk) << recorded.err;
  fs::remove(script);  // the replay plays the recorded events, not the script
  const Result replayed = Run({"--replay", File("run.rec")});
  ASSERT_EQ(replayed.code, kExitOk) << replayed.err;
  EXPECT_EQ(Summary(replayed.out), Summary(recorded.out));
  EXPECT_EQ(GameLog(replayed.log), GameLog(recorded.log));

  // The recording holds the script's events at their frames (frame numbers count from 1).
  const replay::Recording r = replay::ReadRecordingFile(File("run.rec"));
  ASSERT_EQ(r.frames.size(), 400u);
  ASSERT_EQ(r.frames[119].inputs.size(), 1u);
  EXPECT_EQ(r.frames[119].inputs[0], (replay::InputRecord{0, static_cast<uint16_t>(Key::W), true}));
  EXPECT_EQ(r.frames[19].inputs.at(0).kind, 2);  // the pointer
}

TEST_F(ReplayTest, AnEditedInputIsCaughtAtTheFirstFrameWhoseStateDiffers) {
  // D held runs the game at six times speed: the enemies of the first wave walk further.
  const std::string script = File("input.txt");
  std::ofstream(script) << "400 key-down D\n430 key-up D\n";
  const std::vector<std::string> run = {"--headless",  "--scene",          "level", "--dev",
                                        "--auto-wave", "--seed",           "5",     "--frames",
                                        "500",         "--memory-settings"};
  std::vector<std::string> withKey = run, withoutKey = run;
  withKey.insert(withKey.end(), {"--input", script, "--record", File("with.rec")});
  withoutKey.insert(withoutKey.end(), {"--record", File("without.rec")});
  ASSERT_EQ(Run(withKey).code, kExitOk);
  ASSERT_EQ(Run(withoutKey).code, kExitOk);
  const replay::Recording with = replay::ReadRecordingFile(File("with.rec"));
  const replay::Recording without = replay::ReadRecordingFile(File("without.rec"));
  size_t first = 0;
  while (first < with.hashes.size() && with.hashes[first].hash == without.hashes[first].hash)
    ++first;
  ASSERT_LT(first, with.hashes.size()) << "the key press changed nothing";
  const int64_t firstDiffering = with.hashes[first].frame;
  EXPECT_GE(firstDiffering, 400);

  // The recording with the key, with the key taken out.
  replay::Recording edited = with;
  ASSERT_EQ(edited.frames[399].inputs.size(), 1u);
  edited.frames[399].inputs.clear();
  edited.frames[429].inputs.clear();
  std::ofstream(File("edited.rec"), std::ios::binary) << replay::EncodeRecording(edited);
  const Result replayed = Run({"--replay", File("edited.rec")});
  EXPECT_EQ(replayed.code, kExitFailed);
  EXPECT_TRUE(Contains(replayed.out,
                       "replay:            drifted at frame " + std::to_string(firstDiffering)))
      << replayed.out;
  bool named = false;
  for (const std::string& line : replayed.log)
    named |= Contains(line, "Replay drifted: state hash frame " + std::to_string(firstDiffering));
  EXPECT_TRUE(named);
}

TEST_F(ReplayTest, ADamagedRecordingIsRefusedBeforeTheRun) {
  std::ofstream(File("cut.rec"), std::ios::binary) << "CRREPLAY\x01";
  const Result r = Run({"--replay", File("cut.rec")});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_TRUE(Contains(r.err, "castle-reach: cannot replay: " + File("cut.rec") +
                                  ": byte 9: truncated: the header cut short"))
      << r.err;
  EXPECT_EQ(r.out, "");  // no run, no summary
}

}  // namespace
}  // namespace cr::app
