// The sensor, its room and the people in it: skeletons in sensor space and the images.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/body/body.h"

namespace sim {
namespace {

// Depth along the optical axis. Spans drops capsules that lie wholly nearer than this, and
// SpanDepth rejects single hits that do.
constexpr float kNearest = 150.0f;  // mm; nothing closer is drawn
// Must stay above 0 and below 0.5: Users counts a joint as hidden by that range, and 0 already
// means outside the image.
constexpr float kOccludedConfidence = 0.3f;
constexpr float kOcclusionMargin = 100.0f;  // mm a covering surface must lie in front

struct Capsule {
  // Ends of the axis. Equal ends make a sphere, which is how the head is built.
  glm::vec3 a, b;
  float radius;
  uint8_t material;  // index into kMaterials
};

// Colours in blue, green, red order.
struct Bgr {
  uint8_t b, g, r;
};
constexpr Bgr kSkin{150, 175, 225};
constexpr Bgr kTrousers{90, 60, 50};
constexpr Bgr kShirts[] = {{40, 40, 200},  {200, 120, 30}, {40, 170, 60},
                           {30, 180, 220}, {160, 60, 150}, {120, 120, 120}};
constexpr Bgr kWall{150, 170, 185};
constexpr Bgr kFloorA{110, 115, 120};
constexpr Bgr kFloorB{80, 85, 90};

// The matrix is orthonormal, so ToSensor and Visible undo it with a transpose instead of a full
// inverse.
glm::mat3 RotationX(float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  // Columns: images of X, Y, Z. Positive angles turn +Z towards -Y (the sensor looks down)
  // and +Y towards +Z.
  return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
}

// Appends to out without clearing it, so Spans empties the list before each person. The joints
// must already be in sensor space and mirrored if the image is, because the capsules are projected
// as they stand.
void BodyCapsules(const std::array<glm::vec3, kJointCount>& j, const Proportions& z, int shirt,
                  bool mirrored, std::vector<Capsule>& out) {
  auto add = [&](int a, int b, float r, uint8_t m) { out.push_back({j[a], j[b], r, m}); };
  // Materials 0 and 1 are shared by everybody and shirts follow from 2, so shirt 3 is material 5.
  // MaterialColour takes the 2 off again.
  uint8_t skin = 0, trousers = 1, shirtM = static_cast<uint8_t>(2 + shirt);
  float s = z.limbScale;
  // Head and neck.
  out.push_back({j[kHead], j[kHead], z.headRadius, skin});
  add(kNeck, kHead, 50 * s, skin);
  // Torso: three upright capsules side by side, between the hips' height and the neck, set
  // a little behind the spine joints so that the torso joint lies near the front surface.
  glm::vec3 right = j[kRightShoulder] - j[kLeftShoulder];
  float width = glm::length(right);
  // Shoulders that coincide give no direction, and dividing by their distance would spread NaN
  // through the torso, so the X axis stands in.
  right = width > 1e-3f ? right / width : glm::vec3(1, 0, 0);
  glm::vec3 up = j[kNeck] - j[kWaist];
  float upLen = glm::length(up);
  up = upLen > 1e-3f ? up / upLen : glm::vec3(0, 1, 0);
  // right x up is the way the body faces; a mirrored image swaps the handedness.
  glm::vec3 back = glm::normalize(glm::cross(right, up)) * (mirrored ? 1.0f : -1.0f);
  // Both axis ends are pulled inwards because the round caps reach a full radius further. With a
  // torso radius of 100 the lower axis end lies 40 above the hips and its cap reaches 60 below
  // them; the upper end lies 70 below the neck and its cap reaches 30 above it.
  glm::vec3 lower = 0.5f * (j[kLeftHip] + j[kRightHip]) + up * (0.4f * z.torsoRadius);
  glm::vec3 upper = j[kNeck] - up * (0.7f * z.torsoRadius);
  float tr = z.torsoRadius;
  // The three capsules overlap to form a flattened trunk. For a radius of 100 their axes lie at
  // -80, 0 and 80, giving a width of 360, and the shift of 30 backwards leaves the front surface
  // 70 ahead of the line from hips to neck.
  for (float k : {-0.8f, 0.0f, 0.8f}) {
    glm::vec3 off = right * (k * tr) + back * (0.3f * tr);
    out.push_back({lower + off, upper + off, tr, shirtM});
  }
  add(kLeftShoulder, kRightShoulder, 0.6f * tr, shirtM);
  add(kLeftHip, kRightHip, 0.9f * tr, trousers);
  // Arms.
  add(kLeftShoulder, kLeftElbow, 45 * s, shirtM);
  add(kRightShoulder, kRightElbow, 45 * s, shirtM);
  add(kLeftElbow, kLeftWrist, 38 * s, skin);
  add(kRightElbow, kRightWrist, 38 * s, skin);
  add(kLeftWrist, kLeftFingertip, 40 * s, skin);
  add(kRightWrist, kRightFingertip, 40 * s, skin);
  // Legs.
  add(kLeftHip, kLeftKnee, 70 * s, trousers);
  add(kRightHip, kRightKnee, 70 * s, trousers);
  add(kLeftKnee, kLeftAnkle, 50 * s, trousers);
  add(kRightKnee, kRightAnkle, 50 * s, trousers);
  add(kLeftAnkle, kLeftFoot, 42 * s, trousers);
  add(kRightAnkle, kRightFoot, 42 * s, trousers);
}

Bgr MaterialColour(uint8_t m) {
  if (m == 0) return kSkin;
  if (m == 1) return kTrousers;
  return kShirts[(m - 2) % 6];
}

// Darkens with distance: full brightness up to 1350 mm, 0.65 at 4500 mm, and a floor of 0.35 from
// 7200 mm on. Render repeats this formula for bodies, so change both together or people and room
// will no longer match.
Bgr Shade(Bgr c, float depth) {
  float k = std::clamp(1.15f - depth / 9000.0f, 0.35f, 1.0f);
  return {static_cast<uint8_t>(c.b * k), static_cast<uint8_t>(c.g * k),
          static_cast<uint8_t>(c.r * k)};
}

}  // namespace

// Focal length in pixels, from the horizontal field of view: with Cx() at 320 and an hfov of 90
// degrees it is 320. Vfov uses the same length for rows, which makes the pixels square.
float SensorModel::Focal() const { return Cx() / std::tan(hfov * 0.5f); }
float SensorModel::Vfov() const { return 2.0f * std::atan(Cy() / Focal()); }

// Y points up in sensor space while rows count downwards, hence the minus. Depth is held above
// zero for the division only; the returned z is the original, so callers can still tell that a
// point lies behind the sensor.
glm::vec3 SensorModel::ToPixel(const glm::vec3& p) const {
  float z = p.z > 1e-3f ? p.z : 1e-3f;
  float f = Focal();
  return {Cx() + f * p.x / z, Cy() - f * p.y / z, p.z};
}

// Scales pixels so that 0 to 1 spans the image. Nothing is clamped: values outside that range are
// what InFront and Skeletons test for.
glm::vec3 SensorModel::ToProjective(const glm::vec3& p) const {
  glm::vec3 px = ToPixel(p);
  return {px.x / width, px.y / height, p.z};
}

// Inverse of ToPixel for depths above its lower limit. The depth is the z coordinate, not the
// distance along the pixel's ray.
glm::vec3 SensorModel::ToReal(float col, float row, float depth) const {
  float f = Focal();
  return {(col - Cx()) * depth / f, -(row - Cy()) * depth / f, depth};
}

// Going through SetTilt clamps the initial angle and builds worldFromSensor_, which nearly every
// other method relies on.
World::World(WorldSettings settings) : settings_(settings) { SetTilt(settings_.tiltDegrees); }

void World::SetSensorHeight(float mm) {
  settings_.sensorHeight = std::clamp(mm, 100.0f, 3000.0f);
  // An empty depth image no longer matches the pixel count, which makes the next Render rebuild
  // the background.
  backgroundDepth_.clear();
}

void World::SetTilt(float degrees) {
  settings_.tiltDegrees = std::clamp(degrees, -45.0f, 45.0f);
  worldFromSensor_ = RotationX(settings_.tiltDegrees * 3.14159265f / 180.0f);
  backgroundDepth_.clear();
}

// The cached background stays valid, because BackgroundAt does not depend on mirroring. Only the
// people are flipped, in Visible.
void World::SetMirror(bool on) { settings_.mirror = on; }

// Rotation only: the world point is measured from the sensor, so the floor is at y =
// -sensorHeight. Heights counted from the floor need sensorHeight subtracted first, as Visible
// does.
glm::vec3 World::ToSensor(const glm::vec3& worldPoint) const {
  return glm::transpose(worldFromSensor_) * worldPoint;
}

glm::vec3 World::FloorPoint() const { return ToSensor({0, -settings_.sensorHeight, 2000.0f}); }

glm::vec3 World::FloorNormal() const { return ToSensor({0, 1, 0}); }

// An id of 0 or less asks for the lowest free positive one: with 1, 2 and 4 taken, the new person
// gets 3. A positive id that is already in use adds nobody and returns 0.
int World::AddPerson(float heightMm, int id) {
  if (id <= 0) {
    id = 1;
    while (Find(id)) ++id;
  } else if (Find(id)) {
    return 0;
  }
  people_.emplace_back(id, Proportions::ForHeight(heightMm));
  // Stand side by side by default so that several people do not overlap.
  float x = (static_cast<int>(people_.size()) - 1) * 700.0f;
  // The count already includes the new person, so the first stands at x = 0, the second at 700 and
  // the third at 1400, all 2.5 m ahead.
  people_.back().PlaceAt({x, 2500.0f});
  return id;
}

// An unknown id changes nothing. A removal moves later people within the container, so a pointer
// obtained from Find must not be kept across this call.
void World::RemovePerson(int id) {
  people_.erase(std::remove_if(people_.begin(), people_.end(),
                               [id](const Person& p) { return p.Id() == id; }),
                people_.end());
}

Person* World::Find(int id) {
  for (Person& p : people_)
    if (p.Id() == id) return &p;
  return nullptr;
}

const Person* World::Find(int id) const {
  for (const Person& p : people_)
    if (p.Id() == id) return &p;
  return nullptr;
}

// The target is given in sensor space but handed to the person with its height counted from the
// floor, so sensorHeight is added here just as Visible subtracts it. An empty target is passed on
// unchanged. Returns false if nobody has this id.
bool World::SetHandTarget(int id, Side side, std::optional<glm::vec3> sensorPoint) {
  Person* p = Find(id);
  if (!p) return false;
  if (sensorPoint) *sensorPoint = ToWorld(*sensorPoint) + glm::vec3(0, settings_.sensorHeight, 0);
  p->SetHandTarget(side, sensorPoint);
  return true;
}

bool World::SetTorsoTarget(int id, std::optional<glm::vec3> sensorPoint) {
  Person* p = Find(id);
  if (!p) return false;
  if (sensorPoint) *sensorPoint = ToWorld(*sensorPoint) + glm::vec3(0, settings_.sensorHeight, 0);
  p->SetTorsoTarget(sensorPoint);
  return true;
}

// Gives nothing until SetSceneFrame has supplied the transform. The fourth coordinate of 1 makes
// the matrix's translation apply.
std::optional<glm::vec3> SceneFrame::ToSensor(const glm::vec3& scenePoint) const {
  if (!known) return std::nullopt;
  return glm::vec3(sensorFromScene * glm::vec4(scenePoint, 1.0f));
}

std::optional<glm::vec3> SceneFrame::FromSensor(const glm::vec3& sensorPoint) const {
  if (!known) return std::nullopt;
  return glm::vec3(glm::inverse(sensorFromScene) * glm::vec4(sensorPoint, 1.0f));
}

// Looks the name up without checking known: the point stays in scene coordinates, so it is
// available before the transform is.
std::optional<glm::vec3> SceneFrame::Point(std::string_view name) const {
  auto it = points.find(name);
  if (it == points.end()) return std::nullopt;
  return it->second;
}

void World::SetSceneFrame(const glm::mat4& sensorFromScene) {
  scene_.sensorFromScene = sensorFromScene;
  scene_.known = true;
}

void World::SetScenePoint(const std::string& name, const glm::vec3& scenePoint) {
  scene_.points[name] = scenePoint;
}

// Each person receives the tilt, the sensor height and the scene anew, so changes made between
// steps take effect at the next one. The clock moves on only after everybody has stepped.
void World::Step(float dt) {
  for (Person& p : people_)
    p.Step(dt, worldFromSensor_, settings_.sensorHeight, settings_.sensor, &scene_);
  time_ += dt;
}

// Fills both arrays through WorldJoints, then converts them in place to sensor space, mirrored if
// asked. The skeletons and the drawn capsules both come from here, which keeps them aligned in
// either mode.
void World::Visible(const Person& person, std::array<glm::vec3, kJointCount>& pos,
                    std::array<glm::mat3, kJointCount>& orient) const {
  person.WorldJoints(pos, orient);
  glm::mat3 sensorFromWorld = glm::transpose(worldFromSensor_);
  glm::mat3 flip(1.0f);
  flip[0][0] = settings_.mirror ? -1.0f : 1.0f;
  for (int j = 0; j < kJointCount; ++j) {
    glm::vec3 p = sensorFromWorld * (pos[j] - glm::vec3(0, settings_.sensorHeight, 0));
    glm::mat3 o = sensorFromWorld * orient[j];
    if (settings_.mirror) {
      p.x = -p.x;
      // One flip alone would turn the rotation into a reflection; flipping on both sides keeps the
      // determinant at 1, so the result is still a proper orientation.
      o = flip * o * flip;
    }
    pos[j] = p;
    orient[j] = o;
  }
}

// Decides by the torso joint alone whether a person is reported. Skeletons leaves out those who
// fail, and Spans still draws them if present, but with label 0.
bool World::InFront(const Person& person) const {
  if (!person.Present()) return false;
  std::array<glm::vec3, kJointCount> pos;
  std::array<glm::mat3, kJointCount> orient;
  Visible(person, pos, orient);
  glm::vec3 t = settings_.sensor.ToProjective(pos[kTorso]);
  // The depth test is needed beside the image test, because ToPixel clamps small and negative
  // depths and a point behind the sensor could still project into the image.
  return pos[kTorso].z > 400.0f && t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1;
}

// Yields one skeleton per person in front, in the order of people_. Confidence is 1 for a visible
// joint, kOccludedConfidence for one covered by another person, and 0 for one outside the image or
// too near.
void World::Skeletons(std::vector<SimSkeleton>& out) const {
  std::vector<CapsuleSpan> spans;  // drawn on the first joint inside the image
  out.clear();
  const SensorModel& sensor = settings_.sensor;
  for (const Person& person : people_) {
    if (!InFront(person)) continue;
    std::array<glm::vec3, kJointCount> pos;
    std::array<glm::mat3, kJointCount> orient;
    Visible(person, pos, orient);
    SimSkeleton& s = out.emplace_back();
    s.id = person.Id();
    for (int j = 0; j < kJointCount; ++j) {
      SimJoint& joint = s.joints[j];
      joint.type = j;
      joint.real = pos[j];
      joint.proj = sensor.ToProjective(pos[j]);
      joint.orient = orient[j];
      bool inside = pos[j].z > 400.0f && joint.proj.x >= 0 && joint.proj.x <= 1 &&
                    joint.proj.y >= 0 && joint.proj.y <= 1;
      joint.confidence = inside ? 1.0f : 0.0f;
      if (inside) {
        // What a depth image would show at the joint's pixel, drawn for that pixel alone.
        if (spans.empty()) Spans(spans);
        // A joint exactly on the right edge has proj.x = 1, which for a width of 640 gives column
        // 640; the clamp brings it back to 639.
        int col = std::clamp(static_cast<int>(joint.proj.x * sensor.width), 0, sensor.width - 1);
        int row = std::clamp(static_cast<int>(joint.proj.y * sensor.height), 0, sensor.height - 1);
        // The person's own surface is ignored because joints lie beneath it, and label 0 covers
        // the background and unreported people. For a joint at 2000 mm, another person's surface
        // at 1850 hides it, while one at 1950 is within the margin and does not.
        const PixelSample at = SamplePixel(spans, row, col);
        if (at.label != 0 && at.label != person.Id() && at.depth + kOcclusionMargin < pos[j].z)
          joint.confidence = kOccludedConfidence;
      }
    }
    if (!settings_.reportCameraJoint) {
      s.joints[kCamera] = SimJoint{};
    } else {
      // Taken after the loop, when the head's confidence is final; whatever the loop found for the
      // camera joint itself is replaced.
      s.joints[kCamera].confidence = s.joints[kHead].confidence;
    }
  }
}

// Works from Skeletons, so both lists hold the same people in the same order. The box surrounds
// the padded joints in projective coordinates and is clamped to the image at the end.
void World::Users(std::vector<SimUser>& out) const {
  out.clear();
  std::vector<SimSkeleton> skeletons;
  Skeletons(skeletons);
  const SensorModel& sensor = settings_.sensor;
  for (const SimSkeleton& s : skeletons) {
    const Person* person = Find(s.id);
    SimUser& u = out.emplace_back();
    u.id = s.id;
    u.real = s.joints[kTorso].real;
    u.proj = s.joints[kTorso].proj;
    // Starts inverted and outside the image, so that the min and max below can grow the box from
    // the joints.
    float left = 2, right = -1, top = 2, bottom = -1;
    int hidden = 0;
    float margin = person ? person->Sizes().torsoRadius : 80.0f;
    for (int j = 1; j < kJointCount; ++j) {
      const SimJoint& joint = s.joints[j];
      // A joint at or behind the sensor has no usable projection, and dividing by its depth would
      // blow up the padding.
      if (joint.real.z <= 1.0f) continue;
      // Padding in pixels, shrinking with distance: 100 mm at a focal length of 500 and a depth of
      // 2000 mm is 25 pixels, or about 0.039 of a width of 640.
      float m = margin * sensor.Focal() / joint.real.z;
      left = std::min(left, joint.proj.x - m / sensor.width);
      right = std::max(right, joint.proj.x + m / sensor.width);
      top = std::min(top, joint.proj.y - m / sensor.height);
      bottom = std::max(bottom, joint.proj.y + m / sensor.height);
      if (joint.confidence > 0 && joint.confidence < 0.5f) ++hidden;
    }
    u.touchesLeft = left <= 0.0f;
    u.touchesRight = right >= 1.0f;
    u.touchesTop = top <= 0.0f;
    u.left = std::clamp(left, 0.0f, 1.0f);
    u.right = std::clamp(right, 0.0f, 1.0f);
    u.top = std::clamp(top, 0.0f, 1.0f);
    u.bottom = std::clamp(bottom, 0.0f, 1.0f);
    // The divisor matches the loop above, which starts at joint 1 and so can count at most
    // kJointCount - 1 hidden joints.
    u.occlusion = hidden / static_cast<float>(kJointCount - 1);
  }
}

// Intersects one pixel's ray with the floor and the back wall and keeps the nearer. On false, t
// may hold a negative or too distant value, so callers must test the result first. The tile is
// written for floor hits only.
bool World::BackgroundAt(int row, int col, float& t, bool& floor, int* tile) const {
  const SensorModel& sensor = settings_.sensor;
  const float f = sensor.Focal();
  const float floorY = -settings_.sensorHeight;
  glm::vec3 ray((col - sensor.Cx()) / f, -(row - sensor.Cy()) / f, 1.0f);  // z = 1: t is depth
  glm::vec3 w = worldFromSensor_ * ray;
  t = -1;
  floor = false;
  // Only rays that go down meet the floor: with the sensor 1000 mm up and w.y = -0.5, t is 2000.
  // The small threshold avoids dividing by almost zero for level rays.
  if (w.y < -1e-6f) {
    t = floorY / w.y;
    floor = true;
  }
  if (w.z > 1e-6f) {
    float tw = settings_.wallDistance / w.z;
    if (t < 0 || tw < t) {
      t = tw;
      floor = false;
    }
  }
  if (t <= 0 || t > settings_.maxRange) return false;
  if (floor && tile) {
    // The squares are 500 mm wide. Rounding down, rather than towards zero, keeps the two squares
    // beside zero apart: x = -100 falls in -1 and x = 100 in 0.
    glm::vec3 hit = w * t;
    *tile =
        static_cast<int>(std::floor(hit.x / 500.0f)) + static_cast<int>(std::floor(hit.z / 500.0f));
  }
  return true;
}

// Render calls this when the cached size does not fit the image. Pixels that meet neither surface
// within range keep depth 0 and black.
void World::RebuildBackground() {
  const SensorModel& sensor = settings_.sensor;
  size_t n = static_cast<size_t>(sensor.width) * sensor.height;
  backgroundDepth_.assign(n, 0);
  backgroundColour_.assign(n * 3, 0);
  for (int row = 0; row < sensor.height; ++row) {
    for (int col = 0; col < sensor.width; ++col) {
      size_t i = static_cast<size_t>(row) * sensor.width + col;
      float t = 0;
      bool floor = false;
      int tile = 0;
      if (!BackgroundAt(row, col, t, floor, &tile)) continue;
      // Rounded to whole millimetres. BackgroundAt has limited t to maxRange, which must itself
      // fit in 16 bits for this cast to hold.
      backgroundDepth_[i] = static_cast<uint16_t>(t + 0.5f);
      Bgr c = kWall;
      if (floor) c = (tile & 1) ? kFloorA : kFloorB;
      c = Shade(c, t);
      backgroundColour_[i * 3 + 0] = c.b;
      backgroundColour_[i * 3 + 1] = c.g;
      backgroundColour_[i * 3 + 2] = c.r;
    }
  }
}

// Prepares each capsule for ray tests: its box of pixels, its label and the terms that do not
// depend on the ray. Render and SamplePixel both consume the result. It appends, so the caller
// passes an empty list.
void World::Spans(std::vector<CapsuleSpan>& spans) const {
  const SensorModel& sensor = settings_.sensor;
  const int w = sensor.width, h = sensor.height;
  const float f = sensor.Focal();
  std::vector<Capsule> capsules;
  for (const Person& person : people_) {
    if (!person.Present()) continue;
    std::array<glm::vec3, kJointCount> pos;
    std::array<glm::mat3, kJointCount> orient;
    Visible(person, pos, orient);
    capsules.clear();
    BodyCapsules(pos, person.Sizes(), person.Id() >= 1 ? (person.Id() - 1) % 6 : 0,
                 settings_.mirror, capsules);
    // Only people the user tracker reports carry their label.
    const uint16_t label = InFront(person) ? static_cast<uint16_t>(person.Id()) : 0;
    for (const Capsule& c : capsules) {
      float zmin = std::min(c.a.z, c.b.z) - c.radius;
      float zmax = std::max(c.a.z, c.b.z) + c.radius;
      if (zmax < kNearest) continue;
      // Keeps the divisor of the pixel radius positive when a capsule reaches up to or behind the
      // sensor.
      zmin = std::max(zmin, kNearest);
      glm::vec3 pa = sensor.ToPixel({c.a.x, c.a.y, std::max(c.a.z, kNearest)});
      glm::vec3 pb = sensor.ToPixel({c.b.x, c.b.y, std::max(c.b.z, kNearest)});
      // Half-size of the box around the projected ends, taken at the nearest depth, where the
      // capsule looks largest: radius 100, focal length 500 and depth 2000 give 25 pixels, plus
      // one for rounding.
      float rpx = c.radius * f / zmin + 1.0f;
      CapsuleSpan span;
      span.a = c.a;
      span.b = c.b;
      span.radius = c.radius;
      span.material = c.material;
      span.label = label;
      // Unlike zmin this is not clamped. Render skips a pixel only if it is at least a whole
      // millimetre nearer than this, so rounding of stored depths cannot lose a hit.
      span.nearestZ = std::min(c.a.z, c.b.z) - c.radius;
      span.ba = c.b - c.a;
      // Rays start at the sensor, which is the origin, so the vector from end a to the ray's start
      // is simply -a.
      span.oa = -c.a;
      span.baba = glm::dot(span.ba, span.ba);
      span.sphere = span.baba < 1e-6f;
      span.baoa = glm::dot(span.ba, span.oa);
      const float oaoa = glm::dot(span.oa, span.oa);
      // Constant term of the quadratic for the infinite cylinder; SpanDepth adds the two terms
      // that depend on the ray. capA and capB play the same part for the end spheres.
      span.axisC = span.baba * oaoa - span.baoa * span.baoa - c.radius * c.radius * span.baba;
      span.capA = oaoa - c.radius * c.radius;
      span.capB = glm::dot(-c.b, -c.b) - c.radius * c.radius;
      span.c0 = std::max(0, static_cast<int>(std::floor(std::min(pa.x, pb.x) - rpx)));
      span.c1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(pa.x, pb.x) + rpx)));
      span.r0 = std::max(0, static_cast<int>(std::floor(std::min(pa.y, pb.y) - rpx)));
      span.r1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(pa.y, pb.y) + rpx)));
      if (span.c0 > span.c1 || span.r0 > span.r1) continue;
      // In front of the nearest plane a capsule's image lies within reach pixels of the image
      // of its axis: a surface point is at most radius from the axis, which moves its pixel
      // by at most f * radius / depth, plus as much again times the axis' slope off the
      // optical axis (at most that of its ends). A pixel of slack covers rounding.
      if (std::min(c.a.z, c.b.z) > kNearest + c.radius) {
        auto slope = [](const glm::vec3& p) { return std::hypot(p.x / p.z, p.y / p.z); };
        span.pa = glm::vec2(pa);
        span.pb = glm::vec2(pb);
        const float reach = c.radius * f / zmin * (1.0f + std::max(slope(c.a), slope(c.b))) + 2.0f;
        span.reach2 = reach * reach;
      }
      spans.push_back(span);
    }
  }
}

World::Lens World::LensOf() const {
  const SensorModel& sensor = settings_.sensor;
  return {sensor.Focal(), sensor.Cx(), sensor.Cy()};
}

// x and y belong to a ray with z = 1, and inv scales it to unit length: x = 0.75 and y = 0 give
// inv = 0.8 and the unit ray (0.6, 0, 0.8). The minus on y must agree with ToPixel.
World::Ray World::RayOf(const Lens& lens, int row, int col) {
  Ray ray;
  ray.y = -(row - lens.cy) / lens.f;
  ray.x = (col - lens.cx) / lens.f;
  ray.inv = 1.0f / std::sqrt(ray.x * ray.x + ray.y * ray.y + 1.0f);
  return ray;
}

// On a miss depth is left unwritten, and on a hit out of range it is written although the result
// is false, so callers must use it only after true.
[[gnu::always_inline]] inline bool World::SpanDepth(const Ray& ray, const CapsuleSpan& span,
                                                    float& depth) const {
  glm::vec3 rd(ray.x * ray.inv, ray.y * ray.inv, ray.inv);
  // Distance along the unit ray to the capsule's surface: its side (the infinite cylinder,
  // within the axis' length), else the end sphere beyond that end; a ray that misses the
  // cylinder or runs along the axis can meet only the end spheres. The capsule's own terms
  // are worked out once per capsule.
  float t = -1.0f;
  if (span.sphere) {
    // For a radius of 100 centred 2000 straight ahead, b is -2000, h is 4000000 - 3990000 = 10000,
    // and t is 2000 - 100 = 1900, the near side.
    float b = glm::dot(span.oa, rd);
    float h = b * b - span.capA;
    t = h < 0 ? -1.0f : -b - std::sqrt(h);
  } else {
    float bard = glm::dot(span.ba, rd);
    float rdoa = glm::dot(rd, span.oa);
    // Falls to zero as the ray becomes parallel to the axis, which is why it is tested before
    // dividing by it.
    float a = span.baba - bard * bard;
    float b = span.baba * rdoa - span.baoa * bard;
    float h = b * b - a * span.axisC;
    if (h >= 0 && a > 1e-6f) {
      t = (-b - std::sqrt(h)) / a;
      // Position of the hit along the axis, scaled by the squared length: 0 at end a and baba at
      // end b. For an axis of 300 mm the middle is 45000 of 90000.
      float y = span.baoa + t * bard;
      if (!(y > 0 && y < span.baba)) {
        const bool nearA = y <= 0;
        b = glm::dot(rd, nearA ? span.oa : -span.b);
        h = b * b - (nearA ? span.capA : span.capB);
        t = h > 0 ? -b - std::sqrt(h) : -1.0f;
      }
    } else {
      // Only the end spheres can be hit: the nearer hit of the two.
      for (int end = 0; end < 2; ++end) {
        const glm::vec3 o = end == 0 ? span.oa : -span.b;
        float bb = glm::dot(o, rd);
        float hh = bb * bb - (end == 0 ? span.capA : span.capB);
        if (hh >= 0) {
          float te = -bb - std::sqrt(hh);
          if (te > 0 && (t < 0 || te < t)) t = te;
        }
      }
    }
  }
  if (t <= 0) return false;
  // t runs along the slanted ray, whereas images store z: a distance of 2000 with rd.z = 0.8 is a
  // depth of 1600.
  depth = t * rd.z;
  return depth >= kNearest && depth <= settings_.maxRange;
}

// Repeats for one pixel what Render does for all, with the same rounding and the same rule for
// ties. Keep the two in step, or joint confidences will disagree with the images.
World::PixelSample World::SamplePixel(const std::vector<CapsuleSpan>& spans, int row,
                                      int col) const {
  PixelSample out;
  const Ray ray = RayOf(LensOf(), row, col);
  float t = 0;
  bool floor = false;
  if (BackgroundAt(row, col, t, floor, nullptr)) out.depth = static_cast<uint16_t>(t + 0.5f);
  for (const CapsuleSpan& span : spans) {
    if (row < span.r0 || row > span.r1 || col < span.c0 || col > span.c1) continue;
    float depth = 0;
    if (!SpanDepth(ray, span, depth)) continue;
    uint16_t d = static_cast<uint16_t>(depth + 0.5f);
    if (out.depth != 0 && d >= out.depth) continue;
    out.depth = d;
    out.label = span.label;
  }
  return out;
}

// Any of the three images may be null, and those given must hold width times height pixels, with
// three bytes each for colour. The background is copied first and the capsules are then drawn over
// it by depth.
void World::Render(const RenderTarget& target) {
  if (!target.depth && !target.labels && !target.colour) return;
  const SensorModel& sensor = settings_.sensor;
  const int w = sensor.width, h = sensor.height;
  size_t n = static_cast<size_t>(w) * h;
  if (backgroundDepth_.size() != n) RebuildBackground();
  // The nearest surface so far of every pixel: the caller's depth image, or scratch when
  // only labels or colour are asked for.
  uint16_t* nearest = target.depth;
  if (!nearest) {
    scratchDepth_.resize(n);
    nearest = scratchDepth_.data();
  }
  std::memcpy(nearest, backgroundDepth_.data(), n * sizeof(uint16_t));
  if (target.labels) std::memset(target.labels, 0, n * sizeof(uint16_t));
  uint8_t* colour = target.colour;
  if (colour) std::memcpy(colour, backgroundColour_.data(), n * 3);

  std::vector<CapsuleSpan> spans;
  Spans(spans);
  // Every pixel's ray, worked out once for the lens.
  const Lens lens = LensOf();
  // The rays depend only on the lens and the image size, so they are kept between frames until one
  // of these changes.
  if (rays_.size() != n || rayLens_.f != lens.f || rayLens_.cx != lens.cx ||
      rayLens_.cy != lens.cy) {
    rays_.resize(n);
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        rays_[static_cast<size_t>(row) * w + col] = RayOf(lens, row, col);
    rayLens_ = lens;
  }
  for (const CapsuleSpan& span : spans) {
    Bgr base = MaterialColour(span.material);
    for (int row = span.r0; row <= span.r1; ++row) {
      size_t rowStart = static_cast<size_t>(row) * w;
      for (int col = span.c0; col <= span.c1; ++col) {
        if (!span.MayCover(row, col)) continue;
        float depth = 0;
        size_t i = rowStart + col;
        // A pixel already nearer than any point of the capsule keeps what it has.
        if (nearest[i] != 0 && nearest[i] + 1.0f <= span.nearestZ) continue;
        if (!SpanDepth(rays_[i], span, depth)) continue;
        uint16_t d = static_cast<uint16_t>(depth + 0.5f);
        // Zero means nothing drawn yet, not a surface at the sensor. On equal depth the earlier
        // capsule stays, so labels do not depend on later ones.
        if (nearest[i] != 0 && d >= nearest[i]) continue;
        nearest[i] = d;
        if (target.labels) target.labels[i] = span.label;
        if (colour) {
          // Shade(base, depth), written byte by byte.
          const float k = std::clamp(1.15f - depth / 9000.0f, 0.35f, 1.0f);
          colour[i * 3 + 0] = static_cast<uint8_t>(base.b * k);
          colour[i * 3 + 1] = static_cast<uint8_t>(base.g * k);
          colour[i * 3 + 2] = static_cast<uint8_t>(base.r * k);
        }
      }
    }
  }
}

}  // namespace sim
