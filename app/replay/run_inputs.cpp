/*
 * Captures the outside state of each engine frame into a FrameRecord and, on replay, puts the same
 * state back at the same points of the frame. Both sides work in three steps: BeforeFrame, the
 * Pump of their input source while the engine gathers input, then AfterFrame. The recorder fills
 * one record through these steps; the player steps through the recording and lends its source the
 * current record for one frame.
 */
#include "app/replay/run_inputs.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/headset/headset.h"
#include "platform/sensors/motion_sensors.h"

namespace cr::replay {
namespace {

std::array<float, 4> FromQuat(const glm::quat& q) { return {q.w, q.x, q.y, q.z}; }
glm::quat ToQuat(const std::array<float, 4>& a) { return glm::quat(a[0], a[1], a[2], a[3]); }

// The order of the nine values is part of the recording: replay compares them position by
// position, with exact float equality.
std::array<float, 9> SensorReadings() {
  const MotionSensors& s = MotionSensors::Instance();
  const glm::vec3 g = s.Gravity(), r = s.RotationRateUnbiased(), c = s.CompassRawVector();
  return {g.x, g.y, g.z, r.x, r.y, r.z, c.x, c.y, c.z};
}

InputRecord FromEvent(const InputState::Event& e) {
  InputRecord r;
  r.kind = static_cast<uint8_t>(e.kind);
  // One field holds either a key or a button, so the kind decides how ToEvent reads it back. For
  // other kinds it carries the button value, which ToEvent ignores.
  r.code = e.kind == InputState::Event::KeyEvent ? static_cast<uint16_t>(e.key)
                                                 : static_cast<uint16_t>(e.button);
  r.down = e.down;
  r.x = e.value.x;
  r.y = e.value.y;
  return r;
}

InputState::Event ToEvent(const InputRecord& r) {
  InputState::Event e{static_cast<InputState::Event::Kind>(r.kind)};
  if (e.kind == InputState::Event::KeyEvent) e.key = static_cast<Key>(r.code);
  if (e.kind == InputState::Event::ButtonEvent) e.button = r.code;
  e.down = r.down;
  e.value = {r.x, r.y};
  return e;
}

}  // namespace

// Pumped last: the queue is complete and the head has been turned by everything that turns it.
struct FrameRecorder::Capture : InputSource {
  FrameRecord frame;
  void Pump(InputState& input, int64_t) override {
    frame.inputs.clear();
    for (const InputState::Event& e : input.queued()) frame.inputs.push_back(FromEvent(e));
    frame.headAfterInput = FromQuat(Headset::Instance().TrueHeadRotation());
  }
};

FrameRecorder::FrameRecorder(Engine& engine)
    : engine_(engine), capture_(std::make_shared<Capture>()) {
  engine.input().AddSource(capture_);
}

void FrameRecorder::BeforeFrame(double seconds) {
  FrameRecord& f = capture_->frame;
  // Clears the previous frame's record, so nothing carries over.
  f = {};
  f.frame = engine_.clock().frameCount;
  f.seconds = seconds;
  f.screenWidth = engine_.application().screenWidth;
  f.screenHeight = engine_.application().screenHeight;
  f.headBefore = FromQuat(Headset::Instance().TrueHeadRotation());
  // Stands in until Pump overwrites it with the rotation after input.
  f.headAfterInput = f.headBefore;
}

FrameRecord FrameRecorder::AfterFrame() {
  capture_->frame.sensors = SensorReadings();
  return capture_->frame;
}

// Pumped last, in place of the window and the input script.
struct FramePlayer::Feed : InputSource {
  const FrameRecord* frame = nullptr;
  void Pump(InputState& input, int64_t) override {
    // Between frames there is no record to feed, so a pump then adds nothing.
    if (!frame) return;
    for (const InputRecord& r : frame->inputs) input.Queue(ToEvent(r));
    Headset::Instance().RestoreTrueHeadRotation(ToQuat(frame->headAfterInput));
  }
};

FramePlayer::FramePlayer(Engine& engine, const Recording& recording)
    : engine_(engine), recording_(recording), feed_(std::make_shared<Feed>()) {
  engine.input().AddSource(feed_);
}

bool FramePlayer::Done() const { return next_ >= recording_.frames.size(); }

double FramePlayer::BeforeFrame() {
  // Call only while Done() is false: the index is not checked. The feed keeps a pointer into the
  // recording, which must therefore outlive the player and stay unchanged.
  const FrameRecord& f = recording_.frames[next_];
  engine_.application().screenWidth = f.screenWidth;
  engine_.application().screenHeight = f.screenHeight;
  Headset::Instance().RestoreTrueHeadRotation(ToQuat(f.headBefore));
  feed_->frame = &f;
  return f.seconds;
}

void FramePlayer::AfterFrame() {
  const FrameRecord& f = recording_.frames[next_++];
  feed_->frame = nullptr;
  // Only the first mismatch is kept and logged. The log adds one to the stored number, so frame 0
  // is reported as frame 1.
  if (!firstSensorMismatch_ && SensorReadings() != f.sensors) {
    firstSensorMismatch_ = f.frame;
    const auto now = SensorReadings();
    LogWarning(
        "Replay: the phone sensor readings differ from the recording at frame {}: {}, "
        "recorded {}",
        f.frame + 1, fmt::join(now, " "), fmt::join(f.sensors, " "));
  }
}

}  // namespace cr::replay
