#pragma once
// What the program keeps beside a run's frames: the state hash every N frames and at the
// end, and with --record the recording of the run, with --replay the check of a replayed
// run against its recording (the first frame whose state hash differs is logged as the
// frame where the replay drifted).
//
// The command line of a replay is the recorded one: RecordedArguments drops what a replay
// puts back itself (the recording file, the input script, limits, seed, frame time, the
// window, settings, logging), and ReplayArguments builds the replay's command line from the
// recording and what the replay's own command line adds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/replay/recording.h"
#include "app/replay/run_inputs.h"
#include "platform/engine/app_hooks.h"

namespace cr::app {

// The frames between the hashes a recording keeps (every frame, so that a replay names the
// very frame where it first went another way).
inline constexpr int64_t kRecordedHashEvery = 1;

std::vector<std::string> RecordedArguments(const std::vector<std::string>& args);
std::vector<std::string> ReplayArguments(const replay::Recording& recording,
                                         const std::vector<std::string>& replayArgs);

class RunLedger {
 public:
  // hashEvery: log the state hash every N frames (0: only at the end, when hashing at all).
  // writer: the recording being made, or null. replaying: the recording played, or null.
  RunLedger(Engine& engine, const AppHooks& hooks, int64_t hashEvery,
            replay::RecordingWriter* writer, const replay::Recording* replaying);

  // A replay has played every recorded frame.
  bool ReplayDone() const;
  // Why the recorded run stopped (a replay stops for the same reason at the same frame).
  std::string RecordedStopReason() const { return replaying_ ? replaying_->end.stopReason : ""; }
  // Around Engine::RunFrame: returns the frame time to run (a replay's recorded one).
  double BeforeFrame(double seconds);
  void AfterFrame();
  // The end of the run: the last hash, the recording's end record, the replay's verdict.
  void Finish(const std::string& stopReason);

  // Rows for the headless summary.
  std::vector<std::pair<std::string, std::string>> SummaryRows() const;
  // A replay that went another way than its recording.
  bool drifted() const { return firstDrift_.has_value() || endDiffers_; }

 private:
  uint64_t Hash() const;

  Engine& engine_;
  const AppHooks& hooks_;
  int64_t hashEvery_;
  replay::RecordingWriter* writer_;
  const replay::Recording* replaying_;
  std::optional<replay::FrameRecorder> recorder_;
  std::optional<replay::FramePlayer> player_;
  size_t nextRecordedHash_ = 0;
  std::optional<int64_t> firstDrift_;
  bool endDiffers_ = false;
  uint64_t finalHash_ = 0;
  int64_t checkedHashes_ = 0;
};

}  // namespace cr::app
