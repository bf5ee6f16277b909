// The head actions of a scripted input: the headset's true head turned to a yaw and pitch,
// or toward a named node and kept on it.

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/headset/headset.h"

namespace cr {

namespace {

constexpr const char* kMainCameraTag = "MainCamera";
// The share of the remaining aim error taken off in each frame while the head stays on a
// node. The camera may follow the head a frame late (a fused estimate); a quarter keeps that
// loop from overshooting.
constexpr float kHoldGain = 0.25f;

// The aim from the main camera's place at the named node, and the camera's present
// rotation (the head's when there is no main camera).
bool AimAt(std::string_view name, const Ref<Node>* given, Vec3 point, bool warn, Quat& aim,
           Quat& camera) {
  Engine* engine = Engine::TryCurrent();
  Node* target = given ? given->Get() : (engine ? engine->Find(name) : nullptr);
  if (target == nullptr || engine == nullptr) {
    if (warn) LogWarning("input script: no node '{}' to look at", name);
    return false;
  }
  const Node* eyes = engine->FindWithTag(kMainCameraTag);
  const Vec3 eye = eyes ? eyes->transform().position() : Vec3(0);
  const Vec3 to = target->transform().TransformPoint(point) - eye;
  if (glm::length(to) < 1e-4f) return false;
  const Vec3 dir = Normalized(to);
  const float yaw = std::atan2(dir.x, dir.z) * kRad2Deg;
  const float pitch = -std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * kRad2Deg;
  aim = Euler(pitch, yaw, 0);
  camera = eyes ? eyes->transform().rotation() : Headset::Instance().TrueHeadRotation();
  return true;
}

// The true head turned by `share` of the camera's turn to `aim`: whatever stands between
// head and camera (a recenter, the room's forward, the fusion's small error) is kept.
Quat HeadTurnedBy(Quat aim, Quat camera, float share) {
  const Quat head = Headset::Instance().TrueHeadRotation();
  return Normalized(head * Slerp(kIdentity, Inverse(camera) * aim, share));
}

}  // namespace

void ScriptedInput::HeadTurn(float yaw, float pitch, int64_t frame, int64_t frames) {
  actions_.emplace_back(frame, [this, yaw, pitch, frame, frames](InputState&) {
    StartHeadTurn(Euler(pitch, yaw, 0), frame, frames);
  });
}

void ScriptedInput::HeadLookAt(std::string node, int64_t frame, int64_t frames) {
  actions_.emplace_back(frame, [this, node, frame, frames](InputState&) {
    Quat aim, camera;
    if (!AimAt(node, nullptr, Vec3(0), true, aim, camera)) {
      head_ = {};
      return;
    }
    StartHeadTurn(HeadTurnedBy(aim, camera, 1), frame, frames);
    head_.node = node;
  });
}

void ScriptedInput::HeadLookAt(Ref<Node> node, int64_t frame, int64_t frames, Vec3 localPoint) {
  const std::string name = node ? node->name() : std::string();
  actions_.emplace_back(frame, [this, node, name, frame, frames, localPoint](InputState&) {
    Quat aim, camera;
    if (!AimAt(name, &node, localPoint, true, aim, camera)) {
      head_ = {};
      return;
    }
    StartHeadTurn(HeadTurnedBy(aim, camera, 1), frame, frames);
    head_.node = name;
    head_.target = node;
    head_.byHandle = true;
    head_.point = localPoint;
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

void ScriptedInput::KeepOnNode() {
  Quat aim, camera;
  // A node given by handle is looked at while it lasts, and not by its name after it.
  if (!AimAt(head_.node, head_.byHandle ? &head_.target : nullptr, head_.point, !head_.warned, aim,
             camera)) {
    head_.warned = true;
    return;
  }
  Headset::Instance().SetTrueHeadRotation(HeadTurnedBy(aim, camera, kHoldGain));
}

void ScriptedInput::MoveHead(int64_t frame) {
  switch (head_.kind) {
    case HeadMotion::None:
      return;
    case HeadMotion::LookAt:
      KeepOnNode();
      return;
    case HeadMotion::Turn: {
      const int64_t done = frame - head_.start + 1;
      const float t =
          head_.frames <= 0
              ? 1.0f
              : std::min(1.0f, static_cast<float>(done) / static_cast<float>(head_.frames));
      Headset::Instance().SetTrueHeadRotation(Slerp(head_.from, head_.to, t));
      if (t >= 1) head_.kind = head_.node.empty() ? HeadMotion::None : HeadMotion::LookAt;
      return;
    }
  }
}

}  // namespace cr
