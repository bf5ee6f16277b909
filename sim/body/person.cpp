// One virtual person: proportions, pose and the motion that drives it.

#include <algorithm>
#include <cmath>

#include "sim/body/body.h"

namespace sim {
namespace {

// Plays a script of timed segments on a virtual body and turns the resulting pose into joints.
// Step spreads its time over the segments: StartSegment takes a snapshot of the pose and works out
// the goal, ApplySegment moves the pose towards it, and ApplyLiveTargets lays hand, torso and grip
// overrides on top. Arms are kept as unit directions in the body's own frame; SolveArm derives
// them from a point to reach, and WorldJoints turns them back into positions with the same bone
// lengths. Scene points can be resolved only while Step holds the scene pointer.
constexpr float kPi = 3.14159265358979f;
// Time over which the arms fade from where the previous segment left them, so a change of segment
// doesn't make them jump.
constexpr float kBlendSeconds = 0.25f;
constexpr float kTurnSeconds = 0.4f;
// Bounds the loop in Step: a script such as 'grip left; loop' uses up no time and would otherwise
// restart forever within one step.
constexpr int kMaxSegmentChangesPerStep = 64;

// The slope is zero at both ends, so moves start and stop gently: 0.25 gives 0.0625 * 2.5 = 0.156,
// 0.5 gives 0.5.
float Ease(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3 - 2 * u);
}

glm::vec3 Norm(glm::vec3 v, glm::vec3 fallback) {
  float l = glm::length(v);
  return l > 1e-5f ? v / l : fallback;
}

// Shortest rotation taking unit vector a onto unit vector b.
glm::mat3 RotationBetween(glm::vec3 a, glm::vec3 b) {
  glm::vec3 axis = glm::cross(a, b);
  float c = glm::dot(a, b);
  float s = glm::length(axis);
  // Parallel vectors have no cross product to serve as an axis; the sign of the cosine tells equal
  // directions from opposite ones.
  if (s < 1e-6f) {
    if (c > 0) return glm::mat3(1.0f);
    // Half turn about any axis perpendicular to a.
    glm::vec3 p = std::fabs(a.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 k = glm::normalize(glm::cross(a, p));
    return glm::mat3(2.0f * glm::outerProduct(k, k) - glm::mat3(1.0f));
  }
  axis /= s;
  float angle = std::atan2(s, c);
  float cs = std::cos(angle), sn = std::sin(angle), t = 1 - cs;
  glm::vec3 k = axis;
  // Rodrigues, column-major.
  return glm::mat3(t * k.x * k.x + cs, t * k.x * k.y + sn * k.z, t * k.x * k.z - sn * k.y,
                   t * k.x * k.y - sn * k.z, t * k.y * k.y + cs, t * k.y * k.z + sn * k.x,
                   t * k.x * k.z + sn * k.y, t * k.y * k.z - sn * k.x, t * k.z * k.z + cs);
}

float SideSign(Side s) { return s == Side::Right ? 1.0f : -1.0f; }

ArmPose RestArm(Side s) {
  float x = SideSign(s);
  return {glm::normalize(glm::vec3(0.12f * x, -0.99f, 0.03f)),
          glm::normalize(glm::vec3(0.06f * x, -0.95f, 0.30f))};
}

ArmPose TPoseArm(Side s) {
  glm::vec3 d(SideSign(s), 0, 0);
  return {d, d};
}

// Mixes directions, not joint angles, so the result has to be made unit length again. Where the
// two cancel out, the direction of b is used.
ArmPose Blend(const ArmPose& a, const ArmPose& b, float u) {
  if (u >= 1) return b;
  return {Norm(glm::mix(a.upper, b.upper, u), b.upper), Norm(glm::mix(a.fore, b.fore, u), b.fore)};
}

}  // namespace

// The lengths are fixed shares of the height, which is held between 500 and 2500. Thigh, shin and
// ankle add up to 0.53 h, the pelvis height when standing; the top of the head comes to 0.986 h.
Proportions Proportions::ForHeight(float h) {
  Proportions p;
  h = std::clamp(h, 500.0f, 2500.0f);
  p.height = h;
  p.headRadius = 0.058f * h;
  p.neckLength = 0.03f * h;
  p.shoulderHalfWidth = 0.105f * h;
  p.hipHalfWidth = 0.055f * h;
  p.upperArm = 0.17f * h;
  p.forearm = 0.145f * h;
  p.hand = 0.045f * h;
  p.finger = 0.055f * h;
  p.thigh = 0.245f * h;
  p.shin = 0.24f * h;
  p.ankleHeight = 0.045f * h;
  p.foot = 0.11f * h;
  // Heights of the spine joints above the hip joints.
  p.waistHeight = 0.05f * h;
  p.torsoHeight = 0.15f * h;
  p.shoulderHeight = 0.28f * h;
  p.neckHeight = 0.31f * h;
  p.torsoRadius = 0.05f * h;
  p.limbScale = h / 1750.0f;
  return p;
}

Person::Person(int id, Proportions proportions) : id_(id), sizes_(proportions) {
  pose_.arms = {RestArm(Side::Left), RestArm(Side::Right)};
  armsAtStart_ = pose_.arms;
  present_ = true;
  activity_ = Activity::Stand;
}

// An index of -1 makes the next Step start at the first segment, which blends from the pose of
// that moment. A person who has walked out stays gone until a walk-in or PlaceAt.
void Person::SetScript(Script script) {
  script_ = std::move(script);
  segment_ = -1;
  segmentTime_ = 0;
}

void Person::PlaceAt(glm::vec2 ground, float yaw) {
  pose_.ground = ground;
  pose_.yaw = yaw;
  present_ = true;
}

// The target holds until it is replaced or cleared with nullopt. Per-side arrays are indexed by
// the enum value, so Left must stay 0 and Right 1.
void Person::SetHandTarget(Side side, std::optional<glm::vec3> worldTarget) {
  handTargets_[static_cast<int>(side)] = worldTarget;
}
void Person::SetTorsoTarget(std::optional<glm::vec3> worldTarget) { torsoTarget_ = worldTarget; }
void Person::SetGrip(Side side, std::optional<float> grip) {
  liveGrip_[static_cast<int>(side)] = grip;
}

glm::mat3 Person::BodyFrame() const {
  // Columns: the person's right, up, forward, in world space. Yaw 0 faces the sensor (-Z).
  float s = std::sin(pose_.yaw), c = std::cos(pose_.yaw);
  glm::vec3 forward(-s, 0, -c);
  glm::vec3 up(0, 1, 0);
  // At yaw 0 this is (-1, 0, 0): someone facing the sensor has their right hand at negative world
  // x. The columns form a pure rotation, so SolveArm can use the transpose as the inverse.
  glm::vec3 right = glm::cross(up, forward);
  return glm::mat3(right, up, forward);
}

// The leg that reaches further down carries the body, so its ankle stays ankleHeight above the
// floor. At height 1750 with straight legs this is 428.75 + 420 + 78.75 = 927.5.
float Person::PelvisHeight() const {
  float best = 0;
  for (int i = 0; i < 2; ++i) {
    float a = pose_.thighSwing[i], k = pose_.kneeBend[i];
    best = std::max(best, sizes_.thigh * std::cos(a) + sizes_.shin * std::cos(a - k));
  }
  return best + sizes_.ankleHeight;
}

glm::vec3 Person::ShoulderWorld(Side side) const {
  // Body-local origin: the floor point under the pelvis.
  glm::vec3 local(SideSign(side) * sizes_.shoulderHalfWidth, PelvisHeight() + sizes_.shoulderHeight,
                  0);
  return glm::vec3(pose_.ground.x, 0, pose_.ground.y) + BodyFrame() * local;
}

ArmPose Person::SolveArm(Side side, const glm::vec3& worldTarget) const {
  // Two-bone reach in body coordinates; the target (floor frame) is the hand joint.
  glm::mat3 frame = BodyFrame();
  glm::vec3 origin(pose_.ground.x, 0, pose_.ground.y);
  glm::vec3 t = glm::transpose(frame) * (worldTarget - origin);
  glm::vec3 s(SideSign(side) * sizes_.shoulderHalfWidth, PelvisHeight() + sizes_.shoulderHeight, 0);
  // The hand counts as part of the lower bone, since the wrist has no bend of its own in
  // WorldJoints.
  float l1 = sizes_.upperArm, l2 = sizes_.forearm + sizes_.hand;
  glm::vec3 v = t - s;
  float d = glm::length(v);
  glm::vec3 dir = Norm(v, glm::vec3(SideSign(side), 0, 0));
  // Targets out of range are only pointed at. At height 1750 the bones are 297.5 and 332.5, so the
  // distance is held between 220.5 and 629.4. This keeps the triangle solvable and the divisor
  // below above zero.
  d = std::clamp(d, 0.35f * (l1 + l2), 0.999f * (l1 + l2));
  // The elbow bends towards this hint: outwards, down and slightly back. Only its part
  // perpendicular to the reach counts.
  glm::vec3 pole = glm::vec3(0.5f * SideSign(side), -1.0f, -0.3f);
  glm::vec3 perp = pole - glm::dot(pole, dir) * dir;
  perp = Norm(perp, glm::vec3(0, 0, -1));
  // Law of cosines for the angle at the shoulder. With bones 297.5 and 332.5 and a distance of 500
  // the cosine is 227950 / 297500 = 0.766, which puts the elbow 228 along the reach and 191 off
  // it.
  float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
  float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  glm::vec3 elbow = s + l1 * (cosA * dir + sinA * perp);
  glm::vec3 hand = s + dir * d;
  return {Norm(elbow - s, dir), Norm(hand - elbow, dir)};
}

void Person::Walk(float dt, glm::vec2 goal, float speed) {
  glm::vec2 delta = goal - pose_.ground;
  float dist = glm::length(delta);
  float step = std::min(dist, speed * dt);
  if (dist > 1e-3f) {
    pose_.ground += delta / dist * step;
    // Face the way of travel.
    float targetYaw = std::atan2(-delta.x, -delta.y);
    pose_.yaw = targetYaw;
  }
  float stride = 0.8f * (sizes_.thigh + sizes_.shin);
  // The phase advances with distance, not time, so the legs keep pace at any speed: at height
  // 1750, each 679 covered adds half a cycle.
  walkPhase_ += step / stride * kPi;
  float amplitude = step > 1e-3f ? 0.35f : 0.0f;
  float s = std::sin(walkPhase_);
  pose_.thighSwing = {amplitude * s, -amplitude * s};
  // A knee bends only while its thigh points backwards, which lifts the trailing foot.
  pose_.kneeBend = {amplitude * 1.2f * std::max(0.0f, -s), amplitude * 1.2f * std::max(0.0f, s)};
  ArmPose left = RestArm(Side::Left), right = RestArm(Side::Right);
  float armSwing = -0.8f * amplitude * s;
  left.upper = Norm(left.upper + glm::vec3(0, 0, -armSwing), left.upper);
  right.upper = Norm(right.upper + glm::vec3(0, 0, armSwing), right.upper);
  pose_.arms = {left, right};
}

void Person::StartSegment(const glm::mat3& worldFromSensor, const SensorModel& sensor) {
  const Segment& seg = script_.segments[segment_];
  segmentTime_ = 0;
  segmentStart_ = pose_.ground;
  armsAtStart_ = pose_.arms;
  // Fixed for the whole segment, so punches and swings don't follow a sensor that tilts meanwhile.
  // Adding the height moves the origin from the sensor down to the floor.
  worldTarget_ = worldFromSensor * seg.target + glm::vec3(0, sensorHeight_, 0);
  float halfWidth = std::tan(sensor.hfov * 0.5f);
  float z = pose_.ground.y;
  using K = Segment::Kind;
  switch (seg.kind) {
    case K::WalkIn: {
      float goalZ = seg.target.z;
      // Starts beyond the image edge at negative x. The margin of 0.6 of the height exceeds the
      // 0.52 that an outstretched arm covers. With a half-width of 0.5 per unit of depth, a goal
      // at 2000 and a height of 1750 this is -(1000 + 1050) = -2050.
      float startX = -(goalZ * halfWidth + 0.6f * sizes_.height);
      pose_.ground = {startX, goalZ};
      segmentStart_ = pose_.ground;
      segmentGoal_ = {seg.target.x, goalZ};
      present_ = true;
      break;
    }
    case K::GoTo:
      segmentGoal_ = {seg.target.x, seg.target.z};
      break;
    case K::WalkOut: {
      float edge = z * halfWidth + 0.6f * sizes_.height;
      segmentGoal_ = {seg.side == Side::Right ? edge : -edge, z};
      break;
    }
    case K::Border: {
      if (seg.direction == Segment::Direction::Up) {
        float headTop = PelvisHeight() + sizes_.neckHeight + 2.5f * sizes_.headRadius;
        // Heights are measured from the floor; the sensor stands sensorHeight above it.
        float above = std::max(headTop - sensorHeight_, 100.0f);
        // Depth at which the top of the head meets the upper image edge of a level sensor, less
        // 250 so that the head is cut off. With the head 900 above the sensor and a tangent of 0.4
        // this is 2250 - 250 = 2000.
        float zTop = above / std::tan(sensor.Vfov() * 0.5f) - 250.0f;
        segmentGoal_ = {pose_.ground.x, std::max(800.0f, zTop)};
      } else {
        // The body's centre stops 0.05 of the height inside the edge while the shoulders reach
        // 0.105 out, so the outer arm leaves the image.
        float edge = z * halfWidth - 0.05f * sizes_.height;
        segmentGoal_ = {seg.side == Side::Right ? edge : -edge, z};
      }
      break;
    }
    default:
      // The goal is the person's own place, so a scene step without a known scene stays put too.
      segmentGoal_ = pose_.ground;
      break;
  }
  // Holds and grips last across consecutive player segments; any other kind of segment drops them.
  if (PlayerSegment()) {
    StartPlayerSegment(seg);
  } else {
    playerHands_ = {};
    playerGrip_ = {0, 0};
  }
}

bool Person::PlayerSegment() const {
  if (segment_ < 0 || segment_ >= static_cast<int>(script_.segments.size())) return false;
  using K = Segment::Kind;
  switch (script_.segments[segment_].kind) {
    case K::Reach:
    case K::Hold:
    case K::Flick:
    case K::Grip:
    case K::Release:
    case K::Step:
      return true;
    default:
      return false;
  }
}

// Goes from scene to sensor, then turns into world axes and adds the sensor's height. FloorToScene
// undoes the same steps in reverse, so the two must change together.
std::optional<glm::vec3> Person::SceneToFloor(const glm::vec3& scenePoint) const {
  if (scene_ == nullptr) return std::nullopt;
  const auto sensor = scene_->ToSensor(scenePoint);
  if (!sensor) return std::nullopt;
  return worldFromSensorNow_ * *sensor + glm::vec3(0, sensorHeight_, 0);
}

std::optional<glm::vec3> Person::FloorToScene(const glm::vec3& floorPoint) const {
  if (scene_ == nullptr) return std::nullopt;
  return scene_->FromSensor(glm::transpose(worldFromSensorNow_) *
                            (floorPoint - glm::vec3(0, sensorHeight_, 0)));
}

// Looked up anew at every step, so a hand stays on its goal when a named point moves or the
// sensor's pose changes.
std::optional<glm::vec3> Person::Resolve(const HandGoal& goal) const {
  if (goal.pointName.empty()) return SceneToFloor(goal.scenePoint);
  if (scene_ == nullptr) return std::nullopt;
  const auto point = scene_->Point(goal.pointName);
  if (!point) return std::nullopt;
  return SceneToFloor(*point);
}

glm::vec3 Person::HandFloor(Side side) const {
  std::array<glm::vec3, kJointCount> positions;
  std::array<glm::mat3, kJointCount> orientations;
  WorldJoints(positions, orientations);
  return positions[side == Side::Right ? kRightHand : kLeftHand];
}

void Person::StartPlayerSegment(const Segment& seg) {
  const int si = static_cast<int>(seg.side);
  using K = Segment::Kind;
  switch (seg.kind) {
    case K::Reach:
      reachFrom_ = HandFloor(seg.side);
      break;
    case K::Flick:
      // Kept in scene coordinates, because the flick's displacement is given there. Empty when the
      // scene can't be resolved, and then no flick is played.
      flickFrom_ = FloorToScene(HandFloor(seg.side));
      break;
    case K::Grip:
    case K::Release:
      // Set at the start because these segments take no time; it lasts until that hand's next grip
      // or release, or a non-player segment.
      playerGrip_[si] = seg.grip;
      break;
    case K::Step:
      if (scene_ != nullptr && scene_->known) {
        // A displacement has no position, so the translation is left out. The vertical part is
        // dropped below to keep the feet on the floor.
        const glm::vec3 sensorDelta = glm::mat3(scene_->sensorFromScene) * seg.sceneDelta;
        const glm::vec3 floorDelta = worldFromSensorNow_ * sensorDelta;
        segmentGoal_ = segmentStart_ + glm::vec2(floorDelta.x, floorDelta.z);
      }
      break;
    default:
      break;
  }
}

void Person::ApplyPlayerSegment(const Segment& seg, float u, float blend) {
  pose_.thighSwing = {0, 0};
  pose_.kneeBend = {0, 0};
  pose_.grip = playerGrip_;
  std::array<ArmPose, 2> arms = {RestArm(Side::Left), RestArm(Side::Right)};
  // Marks arms placed by a resolved goal. They are set directly, because blending would pull the
  // hand off its point; the others fade to rest.
  std::array<bool, 2> held{false, false};
  for (int i = 0; i < 2; ++i) {
    if (!playerHands_[i]) continue;
    if (const auto at = Resolve(*playerHands_[i])) {
      arms[i] = SolveArm(static_cast<Side>(i), *at);
      held[i] = true;
    }
  }
  const int si = static_cast<int>(seg.side);
  using K = Segment::Kind;
  if (seg.kind == K::Reach) {
    const HandGoal goal{seg.pointName, seg.scenePoint};
    const auto to = Resolve(goal);
    // The end point is resolved at every step, so the path bends towards a moving point. If that
    // fails, the hand stays where the reach began.
    arms[si] = SolveArm(seg.side, glm::mix(reachFrom_, to.value_or(reachFrom_), Ease(u)));
    held[si] = true;
    // From here on the goal is held, so following player segments keep the hand there. Step
    // applies each finished segment exactly at its end, so u does reach 1.
    if (u >= 1 && to) playerHands_[si] = goal;
  } else if (seg.kind == K::Flick && flickFrom_) {
    // Even speed all the way: a flick is as fast at its end as at its start.
    const glm::vec3 end = *flickFrom_ + seg.sceneDelta;
    if (const auto at = SceneToFloor(glm::mix(*flickFrom_, end, u))) {
      arms[si] = SolveArm(seg.side, *at);
      held[si] = true;
    }
    if (u >= 1) playerHands_[si] = HandGoal{"", end};
  } else if (seg.kind == K::Step) {
    pose_.ground = glm::mix(segmentStart_, segmentGoal_, Ease(u));
  }
  for (int i = 0; i < 2; ++i)
    pose_.arms[i] = held[i] ? arms[i] : Blend(armsAtStart_[i], arms[i], blend);
  activity_ = Activity::Stand;
}

void Person::ApplySegment(float dt) {
  const Segment& seg = script_.segments[segment_];
  float t = segmentTime_;
  float u = std::isfinite(seg.duration) && seg.duration > 0
                ? std::clamp(t / seg.duration, 0.0f, 1.0f)
                : 0.0f;
  float blend = Ease(t / kBlendSeconds);
  int si = static_cast<int>(seg.side);
  using K = Segment::Kind;
  auto settle = [&] {
    pose_.thighSwing = {0, 0};
    pose_.kneeBend = {0, 0};
  };
  auto armsTo = [&](ArmPose left, ArmPose right) {
    pose_.arms = {Blend(armsAtStart_[0], left, blend), Blend(armsAtStart_[1], right, blend)};
  };
  pose_.grip = {0, 0};
  activityTime_ = t;
  activityLength_ = seg.duration;
  switch (seg.kind) {
    case K::WalkIn:
    case K::GoTo:
    case K::WalkOut:
    case K::Border: {
      // The segment time already includes dt, so it is added back. The speed is worked out anew
      // from what is left: 800 to go in 1.6 s gives 500 per second, and the last step covers the
      // rest.
      float remaining = std::max(seg.duration - t + dt, dt);  // before this step
      float dist = glm::length(segmentGoal_ - pose_.ground);
      Walk(dt, segmentGoal_, dist / remaining);
      bool turnToSensor = seg.kind != K::WalkOut;
      if (turnToSensor && seg.duration - t < kTurnSeconds) {
        float w = Ease(1 - (seg.duration - t) / kTurnSeconds);
        // Walk sets the yaw to the travel direction at each step, so the factor doesn't pile up:
        // 0.2 s before the end half the turn is done, at the end the yaw is 0.
        pose_.yaw = pose_.yaw * (1 - w);
      }
      if (turnToSensor && dist < 1.0f) pose_.yaw = 0;
      activity_ = seg.kind == K::Border ? Activity::Border : Activity::Walk;
      break;
    }
    case K::Stand:
      settle();
      armsTo(RestArm(Side::Left), RestArm(Side::Right));
      activity_ = Activity::Stand;
      break;
    case K::TPose:
      settle();
      armsTo(TPoseArm(Side::Left), TPoseArm(Side::Right));
      activity_ = Activity::TPose;
      break;
    case K::CalibrationPose:
      settle();
      armsTo(RestArm(Side::Left), ArmPose{{1, 0, 0}, {0, 1, 0}});
      activity_ = Activity::CalibrationPose;
      break;
    case K::Wave: {
      settle();
      float x = SideSign(seg.side);
      float w = 0.45f * std::sin(2 * kPi * 2.0f * t);
      ArmPose wave{glm::normalize(glm::vec3(0.9f * x, 0.35f, 0.1f)),
                   glm::normalize(glm::vec3(std::sin(w) * x, std::cos(w), 0.1f))};
      ArmPose rest[2] = {RestArm(Side::Left), RestArm(Side::Right)};
      rest[si] = wave;
      armsTo(rest[0], rest[1]);
      activity_ = Activity::Wave;
      break;
    }
    case K::Punch:
    case K::Swing:
    case K::Swipe: {
      settle();
      glm::mat3 frame = BodyFrame();
      glm::vec3 origin(pose_.ground.x, 0, pose_.ground.y);
      float x = SideSign(seg.side);
      float reach = sizes_.upperArm + sizes_.forearm + sizes_.hand;
      float chest = PelvisHeight() + sizes_.torsoHeight + 0.05f * sizes_.height;
      auto world = [&](glm::vec3 local) { return origin + frame * local; };
      glm::vec3 target;
      if (seg.kind == K::Punch) {
        glm::vec3 guard = world({0.5f * x * sizes_.shoulderHalfWidth, chest, 0.3f * reach});
        // Out in the first half, held until 0.7, then back to the guard: u = 0.25 and u = 0.85
        // both give halfway.
        float v = u < 0.5f ? Ease(u / 0.5f) : u < 0.7f ? 1.0f : 1 - Ease((u - 0.7f) / 0.3f);
        target = glm::mix(guard, worldTarget_, v);
        pose_.grip[si] = 1.0f;
        activity_ = Activity::Punch;
      } else if (seg.kind == K::Swing) {
        glm::vec3 shoulder = ShoulderWorld(seg.side);
        glm::vec3 start =
            world({x * (sizes_.shoulderHalfWidth + 0.3f * reach),
                   PelvisHeight() + sizes_.shoulderHeight + 0.85f * reach, -0.2f * reach});
        glm::vec3 a = start - shoulder, b = worldTarget_ - shoulder;
        float la = glm::length(a), lb = glm::length(b);
        // Direction and distance are eased separately, so the hand travels in an arc around the
        // shoulder instead of on a straight line.
        glm::vec3 dir = Norm(glm::mix(a / la, Norm(b, a / la), Ease(u)), a / la);
        target = shoulder + dir * glm::mix(la, lb, Ease(u));
        pose_.grip[si] = 1.0f;
        activity_ = Activity::Swing;
      } else {
        using D = Segment::Direction;
        float span = 0.45f * reach;
        glm::vec3 centre(x * 0.3f * sizes_.shoulderHalfWidth, chest + 0.05f * sizes_.height,
                         0.75f * reach);
        // The stroke runs one span to either side of the centre, with +x as the person's right: at
        // height 1750 the span is 283.5 and the stroke 567.
        glm::vec3 from = centre, to = centre;
        switch (seg.direction) {
          case D::Left:
            from.x += span;
            to.x -= span;
            activity_ = Activity::SwipeLeft;
            break;
          case D::Right:
            from.x -= span;
            to.x += span;
            activity_ = Activity::SwipeRight;
            break;
          case D::Up:
            from.y -= span;
            to.y += span;
            activity_ = Activity::SwipeUp;
            break;
          case D::Down:
            from.y += span;
            to.y -= span;
            activity_ = Activity::SwipeDown;
            break;
        }
        target = world(glm::mix(from, to, Ease(u)));
      }
      ArmPose arms[2] = {RestArm(Side::Left), RestArm(Side::Right)};
      arms[si] = SolveArm(seg.side, target);
      armsTo(arms[0], arms[1]);
      break;
    }
    case K::Reach:
    case K::Hold:
    case K::Flick:
    case K::Grip:
    case K::Release:
    case K::Step:
      ApplyPlayerSegment(seg, u, blend);
      break;
    case K::Loop:
      break;
  }
}

void Person::ApplyLiveTargets() {
  // The torso comes first, because SolveArm measures from the ground position. The target's height
  // is ignored.
  if (torsoTarget_) pose_.ground = {torsoTarget_->x, torsoTarget_->z};
  for (int i = 0; i < 2; ++i) {
    if (handTargets_[i]) pose_.arms[i] = SolveArm(static_cast<Side>(i), *handTargets_[i]);
    if (liveGrip_[i]) pose_.grip[i] = std::clamp(*liveGrip_[i], 0.0f, 1.0f);
  }
}

void Person::Step(float dt, const glm::mat3& worldFromSensor, float sensorHeight,
                  const SensorModel& sensor, const SceneFrame* scene) {
  dt = std::max(dt, 0.0f);
  sensorHeight_ = sensorHeight;
  worldFromSensorNow_ = worldFromSensor;
  scene_ = scene;
  int changes = 0;
  // Time still to be handed out: if 0.1 s meets a segment with 0.04 s to go, that one is finished
  // and the next gets 0.06 s.
  float left = dt;
  while (!script_.segments.empty() && changes < kMaxSegmentChangesPerStep) {
    if (segment_ < 0 || segment_ >= static_cast<int>(script_.segments.size())) {
      segment_ = 0;
      StartSegment(worldFromSensor, sensor);
      ++changes;
    }
    const Segment& seg = script_.segments[segment_];
    if (seg.kind == Segment::Kind::Loop) {
      segment_ = 0;
      StartSegment(worldFromSensor, sensor);
      ++changes;
      continue;
    }
    float remaining = seg.duration - segmentTime_;
    if (left < remaining || !std::isfinite(seg.duration)) {
      segmentTime_ += left;
      ApplySegment(left);
      break;
    }
    // Finish this segment exactly at its end, then go on with the next.
    segmentTime_ = seg.duration;
    ApplySegment(std::max(remaining, 0.0f));
    left -= std::max(remaining, 0.0f);
    if (seg.kind == Segment::Kind::WalkOut) present_ = false;
    ++segment_;
    ++changes;
    if (segment_ >= static_cast<int>(script_.segments.size())) {
      // The script is over: stand where it ended (gone after a walk-out).
      script_.segments.clear();
      segment_ = -1;
      armsAtStart_ = pose_.arms;
      segmentTime_ = 0;
      break;
    }
    StartSegment(worldFromSensor, sensor);
  }
  if (script_.segments.empty()) {
    segmentTime_ += dt;
    float blend = Ease(segmentTime_ / kBlendSeconds);
    pose_.thighSwing = {0, 0};
    pose_.kneeBend = {0, 0};
    pose_.grip = {0, 0};
    pose_.arms = {Blend(armsAtStart_[0], RestArm(Side::Left), blend),
                  Blend(armsAtStart_[1], RestArm(Side::Right), blend)};
    activity_ = present_ ? Activity::Stand : Activity::Gone;
  }
  if (!present_) activity_ = Activity::Gone;
  // Comes after the script's pose so that live input wins.
  ApplyLiveTargets();
  scene_ = nullptr;  // the world's frame is handed in afresh at every step
}

void Person::WorldJoints(std::array<glm::vec3, kJointCount>& p,
                         std::array<glm::mat3, kJointCount>& o) const {
  const Proportions& z = sizes_;
  glm::mat3 frame = BodyFrame();
  glm::vec3 origin(pose_.ground.x, 0, pose_.ground.y);
  float hip = PelvisHeight();
  auto at = [&](glm::vec3 local) { return origin + frame * local; };
  std::array<glm::vec3, kJointCount> l{};  // body-local positions
  l[kWaist] = {0, hip + z.waistHeight, 0};
  l[kTorso] = {0, hip + z.torsoHeight, 0};
  l[kNeck] = {0, hip + z.neckHeight, 0};
  l[kHead] = {0, hip + z.neckHeight + z.neckLength + z.headRadius, 0};
  l[kCamera] = l[kHead];
  for (int s = 0; s < 2; ++s) {
    Side side = static_cast<Side>(s);
    float x = SideSign(side);
    bool right = side == Side::Right;
    int collar = right ? kRightCollar : kLeftCollar;
    // Relies on the enum listing these joints in a row for each side, as it must for hip, knee,
    // ankle and foot below.
    int shoulder = collar + 1, elbow = collar + 2, wrist = collar + 3, hand = collar + 4,
        tip = collar + 5;
    l[collar] = {0.45f * x * z.shoulderHalfWidth, hip + z.shoulderHeight + 0.015f * z.height, 0};
    l[shoulder] = {x * z.shoulderHalfWidth, hip + z.shoulderHeight, 0};
    const ArmPose& arm = pose_.arms[s];
    l[elbow] = l[shoulder] + z.upperArm * arm.upper;
    l[wrist] = l[elbow] + z.forearm * arm.fore;
    l[hand] = l[wrist] + z.hand * arm.fore;
    l[tip] = l[hand] + z.finger * arm.fore;
    int hipJ = right ? kRightHip : kLeftHip;
    int knee = hipJ + 1, ankle = hipJ + 2, foot = hipJ + 3;
    float a = pose_.thighSwing[s], k = pose_.kneeBend[s];
    // A positive swing moves the thigh forward, and a positive knee bend takes the shin back from
    // there. PelvisHeight must use the same angles, or the feet would leave the floor.
    glm::vec3 thighDir(0, -std::cos(a), std::sin(a));
    glm::vec3 shinDir(0, -std::cos(a - k), std::sin(a - k));
    l[hipJ] = {x * z.hipHalfWidth, hip, 0};
    l[knee] = l[hipJ] + z.thigh * thighDir;
    l[ankle] = l[knee] + z.shin * shinDir;
    // The foot keeps one direction whatever the leg does. At height 1750 it drops 58 from the
    // ankle, less than the supporting ankle's 78.75, so it stays above the floor.
    l[foot] = l[ankle] + z.foot * glm::normalize(glm::vec3(0, -0.3f, 0.95f));

    // Orientations: the limb's rest direction turned onto its current one.
    glm::vec3 restArm(x, 0, 0);
    o[collar] = frame;
    o[shoulder] = frame * RotationBetween(restArm, arm.upper);
    glm::mat3 foreRot = RotationBetween(restArm, arm.fore);
    o[elbow] = o[wrist] = o[hand] = o[tip] = frame * foreRot;
    glm::vec3 down(0, -1, 0);
    o[hipJ] = frame * RotationBetween(down, thighDir);
    o[knee] = frame * RotationBetween(down, shinDir);
    o[ankle] = o[foot] = o[knee];
  }
  o[kCamera] = o[kHead] = o[kNeck] = o[kTorso] = o[kWaist] = frame;
  for (int j = 0; j < kJointCount; ++j) p[j] = at(l[j]);
}

}  // namespace sim
