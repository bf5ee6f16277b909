#pragma once
// What enters a run from outside, frame by frame: the frame's time, the screen size, the
// head's true rotation (before the frame, and once the frame's input was gathered, when a
// window or an input script may have turned it), the input events the frame's input step
// applies, and the phone sensor readings the frame ended with.
//
// FrameRecorder keeps them while a run plays; FramePlayer feeds a recording back into a new
// run, in place of the window, the input script and the mouse-turned head. Both add an input
// source to the engine, which must be the last one added, so that it sees (or adds to) the
// complete queue of the frame.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/replay/recording.h"

namespace cr {
class Engine;
}

namespace cr::replay {

class FrameRecorder {
 public:
  explicit FrameRecorder(Engine& engine);
  // Just before Engine::RunFrame(seconds).
  void BeforeFrame(double seconds);
  // Just after it: the frame's complete record.
  FrameRecord AfterFrame();

  struct Capture;

 private:
  Engine& engine_;
  std::shared_ptr<Capture> capture_;
};

class FramePlayer {
 public:
  FramePlayer(Engine& engine, const Recording& recording);
  // True once every recorded frame was played.
  bool Done() const;
  // Just before Engine::RunFrame: puts the frame's outside state in place and returns the
  // frame time to run.
  double BeforeFrame();
  // Just after it: compares the phone sensor readings with the recorded ones.
  void AfterFrame();
  // The first frame whose sensor readings differed from the recording's, if any.
  std::optional<int64_t> firstSensorMismatch() const { return firstSensorMismatch_; }

  struct Feed;

 private:
  Engine& engine_;
  const Recording& recording_;
  std::shared_ptr<Feed> feed_;
  size_t next_ = 0;
  std::optional<int64_t> firstSensorMismatch_;
};

}  // namespace cr::replay
