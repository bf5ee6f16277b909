/*
 * Rewrites command lines for recording and replaying, then follows a run frame by frame. The frame
 * loop is expected to call BeforeFrame, run the engine's frame, call AfterFrame, and close with
 * Finish; the verdict and the summary rows are settled only after that. While recording, a frame
 * goes from the recorder to the writer, followed by its state hash. While replaying, the player
 * supplies the frame times and the hash is compared with the recorded one. The hash covers just
 * the text that hooks_.stateText yields, so a difference outside that text goes unseen.
 */
#include "app/castle-reach/run_ledger.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "app/replay/state_hash.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr::app {
namespace {

// Options a replay sets itself, with whether they take a value.
struct Dropped {
  std::string_view name;
  // With true, the separate form also swallows the next argument, and the --name=value form is
  // recognised.
  bool takesValue;
};
constexpr std::array<Dropped, 14> kDropped = {{{"--record", true},
                                               {"--replay", true},
                                               {"--input", true},
                                               {"--settings", true},
                                               {"--memory-settings", false},
                                               {"--headless", false},
                                               {"--frames", true},
                                               {"--seconds", true},
                                               {"--seed", true},
                                               {"--frame-time", true},
                                               {"--log-file", true},
                                               {"--log-level", true},
                                               {"--state-hash-every", true},
                                               {"--fail-on-error", false}}};

// The arguments without the named options (as "--name value" or "--name=value").
std::vector<std::string> Without(const std::vector<std::string>& args,
                                 const std::vector<Dropped>& dropped) {
  // For example, --seed 7 --x --seed=9 leaves --x: the first is matched by name and takes the 7
  // with it, the last by its prefix and the equals sign.
  std::vector<std::string> kept;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool drop = false;
    for (const Dropped& d : dropped) {
      if (a == d.name) {
        drop = true;
        // If the option is the last argument, i steps past the end and the loop stops.
        if (d.takesValue) ++i;
        break;
      }
      // The equals sign must follow the name directly, so --seconds=5 matches --seconds but
      // --secondsX=5 does not.
      if (d.takesValue && a.size() > d.name.size() && a.compare(0, d.name.size(), d.name) == 0 &&
          a[d.name.size()] == '=') {
        drop = true;
        break;
      }
    }
    if (!drop) kept.push_back(a);
  }
  return kept;
}

}  // namespace

std::vector<std::string> RecordedArguments(const std::vector<std::string>& args) {
  return Without(args, std::vector<Dropped>(kDropped.begin(), kDropped.end()));
}

std::vector<std::string> ReplayArguments(const replay::Recording& recording,
                                         const std::vector<std::string>& replayArgs) {
  std::vector<std::string> args = recording.MetaAll("argument");
  args.push_back("--memory-settings");  // replaced by the recorded settings file, if any
  // A key absent from the meta record adds no option.
  for (const char* key : {"seed", "frame-time"}) {
    if (auto value = recording.Meta(key)) {
      args.push_back(std::string("--") + key);
      args.push_back(*value);
    }
  }
  // What the replay's own command line says (logging, hashes) comes after and wins; what
  // the replay puts back from the recording stays as recorded.
  std::vector<Dropped> replaced;
  // Keeps out of the list the four options a replay may choose itself. A --seed or --frames given
  // to the replay is therefore dropped together with its value.
  for (const Dropped& d : kDropped) {
    if (d.name != "--log-file" && d.name != "--log-level" && d.name != "--state-hash-every" &&
        d.name != "--fail-on-error")
      replaced.push_back(d);
  }
  for (const std::string& a : Without(replayArgs, replaced)) args.push_back(a);
  args.push_back("--headless");
  args.push_back("--frames");
  // The limit is the number of frame records, so 600 of them give --frames 600.
  args.push_back(std::to_string(recording.frames.size()));
  return args;
}

RunLedger::RunLedger(Engine& engine, const AppHooks& hooks, int64_t hashEvery,
                     replay::RecordingWriter* writer, const replay::Recording* replaying)
    : engine_(engine),
      hooks_(hooks),
      hashEvery_(hashEvery),
      writer_(writer),
      replaying_(replaying) {
  // The recorder exists only with a writer and the player only with a recording, so later code
  // tests one of a pair and uses the other.
  if (writer_) recorder_.emplace(engine);
  if (replaying_) player_.emplace(engine, *replaying_);
}

bool RunLedger::ReplayDone() const { return player_ && player_->Done(); }

uint64_t RunLedger::Hash() const {
  // Joined in the order of stateText: adding or reordering parts changes the hashed text, and
  // recordings made before that no longer match.
  std::string text;
  for (const auto& part : hooks_.stateText) text += part(engine_);
  return replay::HashStateText(text);
}

double RunLedger::BeforeFrame(double seconds) {
  if (player_) return player_->BeforeFrame();
  if (recorder_) recorder_->BeforeFrame(seconds);
  return seconds;
}

void RunLedger::AfterFrame() {
  // Counts finished frames, so the first hash is for frame 1 and belongs to the frame record
  // numbered 0.
  const int64_t frame = engine_.clock().frameCount;
  // The frame must be written before its hash, since ReadRecording refuses a hash whose number
  // exceeds the frames read so far.
  if (recorder_) writer_->Frame(recorder_->AfterFrame());
  if (player_) player_->AfterFrame();

  const bool logged = hashEvery_ > 0 && frame % hashEvery_ == 0;
  const bool recorded = writer_ && frame % kRecordedHashEvery == 0;
  const replay::HashRecord* expected = nullptr;
  if (replaying_) {
    const auto& hashes = replaying_->hashes;
    // Relies on the recorded hashes standing in rising frame order, so that one index walks them
    // once over the whole run. A frame without a recorded hash leaves expected null.
    while (nextRecordedHash_ < hashes.size() && hashes[nextRecordedHash_].frame < frame)
      ++nextRecordedHash_;
    if (nextRecordedHash_ < hashes.size() && hashes[nextRecordedHash_].frame == frame)
      expected = &hashes[nextRecordedHash_];
  }
  // Hashing builds the whole state text, so a frame that needs no hash leaves before it.
  if (!logged && !recorded && !expected) return;

  const uint64_t hash = Hash();
  if (logged) Log(replay::StateHashLine(frame, hash));
  if (recorded) writer_->Hash({frame, hash});
  if (expected) {
    ++checkedHashes_;
    // Only the first difference is logged and kept; later ones still count as checked.
    if (expected->hash != hash && !firstDrift_) {
      firstDrift_ = frame;
      LogError("Replay drifted: state hash frame {}: recorded {}, replayed {}", frame,
               replay::HashHex(expected->hash), replay::HashHex(hash));
    }
  }
}

void RunLedger::Finish(const std::string& stopReason) {
  const int64_t frames = engine_.clock().frameCount;
  finalHash_ = Hash();
  // The last frame's line, unless the every-N line of that frame already said it.
  if (hashEvery_ <= 0 || frames % hashEvery_ != 0 || frames == 0)
    Log(replay::StateHashLine(frames, finalHash_));
  if (writer_) {
    writer_->End({frames, finalHash_, stopReason});
    if (!writer_->good()) LogError("The recording could not be written in full");
  }
  if (replaying_) {
    const replay::EndRecord& end = replaying_->end;
    // The order of the tests matters: first a run stopped early, then any other frame count that
    // differs. Final hashes are compared only at equal counts, since they would otherwise describe
    // different moments.
    if (frames < end.frames && !player_->Done()) {
      endDiffers_ = true;
      LogError("Replay: stopped after {} of the recording's {} frames", frames, end.frames);
    } else if (frames != end.frames) {
      endDiffers_ = true;
      LogError("Replay drifted: it ran {} frames, the recording {}", frames, end.frames);
    } else if (finalHash_ != end.finalHash) {
      endDiffers_ = true;
      LogError("Replay drifted: final state hash frame {}: recorded {}, replayed {}", frames,
               replay::HashHex(end.finalHash), replay::HashHex(finalHash_));
    }
    if (drifted()) {
      // When only the end differed there is no drifting frame, and the last frame run is named.
      LogError("Replay: differs from the recording, first at frame {}",
               firstDrift_.value_or(frames));
    } else {
      Log("Replay: matches the recording ({} state hashes and the final one)", checkedHashes_);
    }
  }
}

std::vector<std::pair<std::string, std::string>> RunLedger::SummaryRows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("state hash", replay::HashHex(finalHash_));
  if (replaying_) {
    rows.emplace_back("replay", drifted()
                                    ? fmt::format("drifted at frame {}",
                                                  firstDrift_.value_or(engine_.clock().frameCount))
                                    : std::string("matches the recording"));
  }
  return rows;
}

}  // namespace cr::app
