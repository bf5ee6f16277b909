// The head actions of a scripted input: the headset's true head turned to a yaw and pitch,
// toward a named node, or kept on a moving node.

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/headset/headset.h"

namespace cr {

namespace {

constexpr const char* kMainCameraTag = "MainCamera";

// The true head under which the main camera would look from its place at `target`: the
// camera's present aim is taken off the present true head, so whatever stands between the
// two (a recenter, the room's forward, the fusion's small error) is kept.
bool HeadTowards(std::string_view name, Quat& head, bool warn = true) {
  Engine* engine = Engine::TryCurrent();
  Node* target = engine ? engine->Find(name) : nullptr;
  if (target == nullptr) {
    if (warn) LogWarning("input script: no node '{}' to look at", name);
    return false;
  }
  const Quat trueHead = Headset::Instance().TrueHeadRotation();
  const Node* camera = engine->FindWithTag(kMainCameraTag);
  const Vec3 eye = camera ? camera->transform().position() : Vec3(0);
  const Vec3 to = target->transform().position() - eye;
  if (glm::length(to) < 1e-4f) return false;
  const Vec3 dir = Normalized(to);
  const float yaw = std::atan2(dir.x, dir.z) * kRad2Deg;
  const float pitch = -std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * kRad2Deg;
  const Quat aim = Euler(pitch, yaw, 0);
  head = camera ? Normalized(trueHead * Inverse(camera->transform().rotation()) * aim) : aim;
  return true;
}

}  // namespace

void ScriptedInput::HeadTurn(float yaw, float pitch, int64_t frame, int64_t frames) {
  actions_.emplace_back(frame, [this, yaw, pitch, frame, frames](InputState&) {
    StartHeadTurn(Euler(pitch, yaw, 0), frame, frames);
  });
}

void ScriptedInput::HeadLookAt(std::string node, int64_t frame, int64_t frames) {
  actions_.emplace_back(frame, [this, node, frame, frames](InputState&) {
    Quat to;
    if (HeadTowards(node, to)) {
      StartHeadTurn(to, frame, frames);
    } else {
      head_ = {};
    }
  });
}

void ScriptedInput::HeadFollow(std::string node, int64_t frame) {
  actions_.emplace_back(frame, [this, node](InputState&) {
    head_ = {};
    head_.kind = HeadMotion::Follow;
    head_.node = node;
  });
}

void ScriptedInput::StartHeadTurn(Quat to, int64_t frame, int64_t frames) {
  head_ = {};
  head_.kind = HeadMotion::Turn;
  head_.from = Headset::Instance().TrueHeadRotation();
  head_.to = to;
  head_.start = frame;
  head_.frames = frames;
}

void ScriptedInput::MoveHead(int64_t frame) {
  Headset& headset = Headset::Instance();
  switch (head_.kind) {
    case HeadMotion::None:
      return;
    case HeadMotion::Follow: {
      Quat to;
      if (HeadTowards(head_.node, to, !head_.warned)) {
        headset.SetTrueHeadRotation(to);
      } else {
        head_.warned = true;
      }
      return;
    }
    case HeadMotion::Turn: {
      const int64_t done = frame - head_.start + 1;
      const float t =
          head_.frames <= 0
              ? 1.0f
              : std::min(1.0f, static_cast<float>(done) / static_cast<float>(head_.frames));
      headset.SetTrueHeadRotation(Slerp(head_.from, head_.to, t));
      if (t >= 1) head_.kind = HeadMotion::None;
      return;
    }
  }
}

}  // namespace cr
