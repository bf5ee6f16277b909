/*
 * Moves a simulated person by writing text config values to the tracking engine, and reads the
 * outcome back from the avatar's joint nodes. StepTo and MoveHand only record where the body and
 * hands should go; Update then moves the live targets by speed times dt and sends them in sensor
 * space. Reach is measured on the tracked joints, not on the targets sent, so it follows the body
 * as the sensor sees it. Once a running engine refuses a key, refused_ makes every later Send
 * return false.
 */
#include "scenes/autoplay_sensor_body.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "avatars/skeleton_avatar.h"
#include "platform/core/log.h"
#include "platform/engine/node.h"
#include "scenes/body_link.h"
#include "services/current_user_tracker.h"
#include "tracking/runtime/velkora.h"

namespace scenes {

namespace {

using cr::Vec3;
using velkora::JointType;

// A step is taken at walking pace.
constexpr float kStepSpeed = 0.6f;
// The hand stops this short of the arm's full length, where the elbow is still bent a little.
constexpr float kReachShare = 0.97f;

int Index(HandSide side) { return side == HandSide::Right ? 1 : 0; }
const char* SideName(HandSide side) { return side == HandSide::Right ? "Right" : "Left"; }

// A joint that has no node reads as the scene origin, so a caller cannot tell it from a joint that
// is really there.
Vec3 JointAt(const cr::SkeletonAvatar& figure, JointType type) {
  const cr::Node* node = figure.JointNode(type);
  return node != nullptr ? node->transform().position() : Vec3(0);
}

// One decimal is enough because the callers pass sensor millimetres, which makes the last digit a
// tenth of a millimetre.
std::string Point(Vec3 p) { return fmt::format("{:.1f},{:.1f},{:.1f}", p.x, p.y, p.z); }

// Moves `at` towards `goal` by at most `most`; true when it got there.
bool Advance(Vec3& at, Vec3 goal, float most) {
  const Vec3 d = goal - at;
  const float length = glm::length(d);
  // This also catches a zero distance, so the division below is not reached when `at` is already
  // on the goal and `most` is not negative.
  if (length <= most) {
    at = goal;
    return true;
  }
  at += d * (most / length);
  return false;
}

}  // namespace

bool SensorBody::Ready() const {
  return !refused_ && avatar_.Get() != nullptr && cr::CurrentUserTracker::CurrentUser() != 0;
}

Vec3 SensorBody::Shoulder(HandSide side) const {
  const cr::SkeletonAvatar* figure = avatar_.Get();
  if (figure == nullptr) return Vec3(0);
  return JointAt(*figure,
                 side == HandSide::Right ? JointType::RightShoulder : JointType::LeftShoulder);
}

Vec3 SensorBody::Hand(HandSide side) const {
  const cr::SkeletonAvatar* figure = avatar_.Get();
  if (figure == nullptr) return Vec3(0);
  return JointAt(*figure, side == HandSide::Right ? JointType::RightHand : JointType::LeftHand);
}

float SensorBody::ArmLength(HandSide side) const {
  const cr::SkeletonAvatar* figure = avatar_.Get();
  if (figure == nullptr) return 0;
  const bool right = side == HandSide::Right;
  const Vec3 shoulder = Shoulder(side);
  const Vec3 elbow = JointAt(*figure, right ? JointType::RightElbow : JointType::LeftElbow);
  // Adding the two bones gives the full length however far the elbow is bent.
  return cr::Distance(shoulder, elbow) + cr::Distance(elbow, Hand(side));
}

bool SensorBody::Reaches(HandSide side, Vec3 point) const {
  return cr::Distance(Shoulder(side), point) <= kReachShare * ArmLength(side);
}

bool SensorBody::ReachesFrom(HandSide side, Vec3 point, Vec3 stance) const {
  // The shoulder already includes the steps taken so far, so only the difference counts: standing
  // at x 0.3 and asking about stance 0.5 shifts it by 0.2. Heights are dropped.
  const Vec3 moved = Vec3(stance.x, 0, stance.z) - Vec3(standing_.x, 0, standing_.z);
  return cr::Distance(Shoulder(side) + moved, point) <= kReachShare * ArmLength(side);
}

bool SensorBody::AtStance() const {
  const Vec3 d = stepped_ - standing_;
  return std::abs(d.x) + std::abs(d.z) < kArrived;
}

Vec3 SensorBody::Clamp(HandSide side, Vec3 point) const {
  const Vec3 shoulder = Shoulder(side);
  // A point out of reach is pulled back along the line to the shoulder: with a 0.6 m arm, a goal 1
  // m away ends up 0.582 m from it.
  return shoulder + cr::ClampMagnitude(point - shoulder, kReachShare * ArmLength(side));
}

bool SensorBody::MoveHand(HandSide side, Vec3 goal, float speed) {
  HandMotion& hand = hands_[Index(side)];
  // The first move, or the first after a script, starts from the tracked hand so that the target
  // does not jump.
  if (!hand.at) hand.at = Hand(side);
  // The clamp uses the shoulder of this moment, so the call has to be repeated for the goal to
  // follow a moving body.
  hand.goal = Clamp(side, goal);
  hand.speed = speed;
  // Both the live target and the tracked hand must have arrived, the latter within 2 * 0.01 + 0.02
  // = 0.04 m. Measuring to the clamped goal lets a move beyond reach finish too.
  return cr::Distance(*hand.at, hand.goal) < kArrived &&
         cr::Distance(Hand(side), hand.goal) < 2 * kArrived + 0.02f;
}

void SensorBody::Grip(HandSide side, float grip) {
  Send(fmt::format("{}Grip", SideName(side)), fmt::format("{:.2f}", grip));
}

void SensorBody::StepTo(Vec3 offset) { stepped_ = Vec3(offset.x, 0, offset.z); }

void SensorBody::PlayScript(const std::string& script) {
  // With `at` empty, Update skips both hands and sends no live targets over the script until the
  // next MoveHand.
  for (HandMotion& hand : hands_) hand = {};
  Send("RightHand", "");
  Send("LeftHand", "");
  Send("Script", script);
}

bool SensorBody::Send(const std::string& field, const std::string& value) {
  if (refused_) return false;
  const int user = cr::CurrentUserTracker::CurrentUser();
  // Without a current user the key addresses person 1. Update sends only when Ready, so this
  // fallback serves Grip and PlayScript.
  const std::string key = fmt::format("Simulator.Person.{}.{}", user != 0 ? user : 1, field);
  try {
    velkora::Velkora::SetConfigValue(key, value);
    return true;
  } catch (const std::exception& e) {
    // A failure before the runtime exists is not held against the engine, and later calls try
    // again.
    if (velkora::Velkora::Impl() != nullptr) {
      cr::Log("autoplay: the tracking engine does not take {} ({}); the body stays as it is", key,
              e.what());
      refused_ = true;
    }
    return false;
  }
}

void SensorBody::Update(float dt) {
  const cr::SkeletonAvatar* figure = avatar_.Get();
  if (!Ready() || figure == nullptr) return;
  // The body first: the hands reach from where it stands.
  const Vec3 torso = JointAt(*figure, JointType::Torso);
  // Taken once, on the first ready frame; every later offset is measured from this place.
  if (!torsoStart_) torsoStart_ = torso;
  const Vec3 wanted = *torsoStart_ + stepped_;
  // Height is left out so that a torso moving up or down does not count as distance still to walk.
  const Vec3 flatNow(torso.x, 0, torso.z), flatWanted(wanted.x, 0, wanted.z);
  standing_ = flatNow - Vec3(torsoStart_->x, 0, torsoStart_->z);
  if (cr::Distance(flatNow, flatWanted) > kArrived) {
    Vec3 next = flatNow;
    // Each step starts from the tracked torso, so the target leads it by one frame's walk at most:
    // 1.2 cm at a dt of 0.02.
    Advance(next, flatWanted, kStepSpeed * dt);
    Send("Torso", Point(SceneToSensor(*figure, Vec3(next.x, torso.y, next.z))));
  }
  for (HandSide side : {HandSide::Left, HandSide::Right}) {
    HandMotion& hand = hands_[Index(side)];
    if (!hand.at) continue;
    Advance(*hand.at, hand.goal, hand.speed * dt);
    // A target that moved less than 0.1 mm since the last successful send is not written again.
    if (hand.sent && cr::Distance(*hand.sent, *hand.at) < 1e-4f) continue;
    // `sent` is set only on success, so a failed write is tried again on the next frame.
    if (Send(fmt::format("{}Hand", SideName(side)), Point(SceneToSensor(*figure, *hand.at))))
      hand.sent = hand.at;
  }
}

}  // namespace scenes
