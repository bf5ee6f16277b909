#pragma once
// Virtual people in front of a virtual depth sensor.
//
// A World holds one sensor (640 x 480, horizontal field of view 1.02 rad, 30 frames per
// second, standing a given height above the floor and tilted down by a given angle) and any
// number of Persons. Each person has proportions, a pose, and a motion: a Script of timed
// segments (walk in, stand, T-pose, calibration pose, punch, swing, wave, swipe, walk out,
// step to a frame border) and, on top of it, optional live targets for the hands and the
// torso. Step() advances every motion; Skeletons() gives the 25 joints of every visible
// person in sensor space; Render() draws bodies (capsules), floor and back wall into depth,
// user-label and colour images.
//
// Sensor space: millimetres, the sensor at the origin looking along +Z, X growing with the
// image column, Y up (against the image row). "World" space is the same frame before the
// tilt: the same origin, Y against gravity, Z along the horizontal floor; the floor is the
// plane y = -sensorHeight. Every position handed to or returned by this header is in sensor
// space unless a name says world.
//
// Joint orientations are 3x3 rotations whose columns are the joint's local X, Y, Z axes in
// sensor space: X is the person's right, Y up along the spine, Z the way the person faces.
// Spine, head, collar and hip joints carry the body frame; a limb joint carries the body
// frame turned by the shortest rotation from the limb's T-pose direction to its current
// direction (so in a T-pose every joint has the body frame).

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Joint slots, the same numbering the tracking engine reports. Slot 0 is the "camera joint"
// (the headset on the head), reported only when the world is told to.
enum Joint : int {
  kCamera = 0,
  kHead,
  kNeck,
  kTorso,
  kWaist,
  kLeftCollar,
  kLeftShoulder,
  kLeftElbow,
  kLeftWrist,
  kLeftHand,
  kLeftFingertip,
  kRightCollar,
  kRightShoulder,
  kRightElbow,
  kRightWrist,
  kRightHand,
  kRightFingertip,
  kLeftHip,
  kLeftKnee,
  kLeftAnkle,
  kLeftFoot,
  kRightHip,
  kRightKnee,
  kRightAnkle,
  kRightFoot,
};
constexpr int kJointCount = 25;

enum class Side { Left = 0, Right = 1 };

struct SensorModel {
  int width = 640;
  int height = 480;
  int fps = 30;
  float hfov = 1.02f;  // radians

  float Cx() const { return width * 0.5f; }
  float Cy() const { return height * 0.5f; }
  float Focal() const;  // pixels, the same for X and Y
  float Vfov() const;
  // Real (mm) to pixel column, row and depth. z <= 0 gives a point far outside the image.
  glm::vec3 ToPixel(const glm::vec3& real) const;
  // Real to fractions of the image (0 at left/top, 1 at right/bottom) and depth.
  glm::vec3 ToProjective(const glm::vec3& real) const;
  // Pixel column, row and depth to real.
  glm::vec3 ToReal(float col, float row, float depth) const;
};

// Sizes in millimetres, derived from the standing height.
struct Proportions {
  float height = 1750.0f;
  float headRadius = 0, neckLength = 0, shoulderHalfWidth = 0, hipHalfWidth = 0;
  float upperArm = 0, forearm = 0, hand = 0, finger = 0;
  float thigh = 0, shin = 0, ankleHeight = 0, foot = 0;
  float waistHeight = 0, torsoHeight = 0, neckHeight = 0, shoulderHeight = 0;
  float torsoRadius = 0, limbScale = 1.0f;

  static Proportions ForHeight(float heightMm);
};

// One arm: the unit directions of the upper arm and the forearm in body coordinates
// (x = the person's right, y = up, z = forward).
struct ArmPose {
  glm::vec3 upper{0, -1, 0};
  glm::vec3 fore{0, -1, 0};
};

// The whole pose of one person at one moment.
struct Pose {
  glm::vec2 ground{0, 2500};    // world x, z of the pelvis above the floor
  float yaw = 0;                // radians; 0 faces the sensor, positive turns to the person's left
  std::array<ArmPose, 2> arms;  // [Side]
  std::array<float, 2> thighSwing{0, 0};  // radians, forward positive
  std::array<float, 2> kneeBend{0, 0};    // radians
  std::array<float, 2> grip{0, 0};        // 0 open hand .. 1 fist
};

// What the motion is doing now, for gesture recognition.
enum class Activity {
  None,
  Walk,
  Stand,
  TPose,
  CalibrationPose,
  Punch,
  Swing,
  Wave,
  SwipeLeft,
  SwipeRight,
  SwipeUp,
  SwipeDown,
  Border,
  Gone
};

struct Segment {
  enum class Kind {
    WalkIn,
    WalkOut,
    GoTo,
    Stand,
    TPose,
    CalibrationPose,
    Punch,
    Swing,
    Wave,
    Swipe,
    Border,
    Loop,
    // What a player does, in the game's scene coordinates (metres).
    Reach,
    Hold,
    Flick,
    Grip,
    Release,
    Step
  };
  Kind kind = Kind::Stand;
  float duration = 1.0f;    // seconds; infinity holds for ever
  Side side = Side::Right;  // the hand (punch, swing, wave, swipe) or the edge (walk out, border)
  glm::vec3 target{0, 0, 2500};  // sensor space: goal of walk in / go to (x, z) and of punches
  enum class Direction {
    Left,
    Right,
    Up,
    Down
  } direction = Direction::Left;  // swipe; border top = Up
  // Player segments: the scene point a reach goes to (by name, else `scenePoint`), the
  // scene displacement of a flick or a step, and the grip a grip segment sets.
  std::string pointName;
  glm::vec3 scenePoint{0};
  glm::vec3 sceneDelta{0};
  float grip = 1.0f;
};

// Where the game's scene lies in sensor space, as the game publishes it: the placement of a
// scene point (metres) in sensor space (millimetres), and named scene points. Player
// segments of a script are given in scene coordinates and resolved through it at every
// step, so they follow a new calibration and survive layout changes.
struct SceneFrame {
  bool known = false;
  glm::mat4 sensorFromScene{1.0f};
  std::map<std::string, glm::vec3, std::less<>> points;

  // A scene point in sensor space; nothing while the frame is unknown.
  std::optional<glm::vec3> ToSensor(const glm::vec3& scenePoint) const;
  std::optional<glm::vec3> FromSensor(const glm::vec3& sensorPoint) const;
  // A named point, or nothing when unknown.
  std::optional<glm::vec3> Point(std::string_view name) const;
};

// A parsed motion script: segments separated by ';' or new lines, each "verb seconds args":
//   walkin T [X Z]        enter from the left edge and walk to (X, Z) (default 0 2500)
//   walkout T [left|right] walk out of the frame to that side (default right)
//   goto T X Z            walk to (X, Z)
//   stand [T]             arms down; without T for ever
//   tpose [T]             both arms out to the sides
//   calib [T]             right upper arm out sideways, forearm straight up
//   punch T left|right X Y Z   the hand goes straight to the point and back
//   swing T left|right X Y Z   the hand sweeps in an arc from above the shoulder to the point
//   wave T [left|right]   hand up beside the head, forearm rocking
//   swipe T left|right|up|down [left|right]   the hand sweeps across in front (default hand right)
//   border T left|right|top    step until the body crosses that frame edge
//   loop                  start the script again
// What a player does, in scene coordinates (metres; see SceneFrame):
//   reach T left|right NAME|X Y Z   the hand goes to a named scene point or to scene
//                         coordinates and stays there through the player segments after it
//   hold [T]              the hands stay where they are (without T for ever)
//   flick T left|right DX DY DZ   the hand moves by a scene displacement in T and stays
//   grip left|right [P]   the hand closes to P (0 open .. 1 fist, default 1) and stays closed
//   release left|right    the hand opens
//   step T DX DZ          the body steps by a scene displacement in T, facing as it faced
// Any other segment ends them: its arms and hands are its own. A reach before the game has
// published its scene frame (or to a name it has not published) keeps the hand where it is.
// Lines starting with '#' are comments. Parse errors carry the segment's text.
struct Script {
  std::vector<Segment> segments;
  static std::optional<Script> Parse(std::string_view text, std::string* error = nullptr);
};

// One joint as the sensor reports it.
struct SimJoint {
  int type = 0;  // slot number; 0 with confidence 0 marks an unreported slot
  float confidence = 0;
  glm::vec3 real{0};
  glm::vec3 proj{0};       // image fractions and depth
  glm::mat3 orient{0.0f};  // glm is column-major: orient[c] is the local axis c
};

struct SimSkeleton {
  int id = 0;
  std::array<SimJoint, kJointCount> joints;
};

// A visible person as the user tracker reports it.
struct SimUser {
  int id = 0;
  glm::vec3 real{0};  // centre of mass (the torso)
  glm::vec3 proj{0};
  float top = 0, bottom = 0, left = 0, right = 0;  // bounding box, image fractions, clamped
  bool touchesTop = false, touchesLeft = false, touchesRight = false;
  float occlusion = 0;  // fraction of body joints hidden by other people
};

class Person {
 public:
  Person(int id, Proportions proportions);

  int Id() const { return id_; }
  const Proportions& Sizes() const { return sizes_; }
  const Pose& CurrentPose() const { return pose_; }
  Activity CurrentActivity() const { return activity_; }
  float ActivityTime() const { return activityTime_; }      // seconds into the segment
  float ActivityLength() const { return activityLength_; }  // the segment's duration
  // False before a walk-in has brought the person into the room and after a walk-out.
  bool Present() const { return present_; }

  void SetScript(Script script);
  const Script& CurrentScript() const { return script_; }
  int SegmentIndex() const { return segment_; }
  // Places the person at once (world ground x, z) and makes it present.
  void PlaceAt(glm::vec2 ground, float yaw = 0);
  void SetPresent(bool present) { present_ = present; }

  // Live targets in the floor frame (world axes, y measured up from the floor); they
  // override the script for that hand / the position. World::SetHandTarget takes sensor
  // space instead.
  void SetHandTarget(Side side, std::optional<glm::vec3> floorTarget);
  void SetTorsoTarget(std::optional<glm::vec3> floorTarget);
  void SetGrip(Side side, std::optional<float> grip);
  bool HasHandTarget(Side side) const { return handTargets_[static_cast<int>(side)].has_value(); }

  // Advances the motion. worldFromSensor and sensorHeight turn sensor-space script targets
  // into the floor frame.
  // `scene` resolves the player segments' scene coordinates (null: none known).
  void Step(float dt, const glm::mat3& worldFromSensor, float sensorHeight,
            const SensorModel& sensor, const SceneFrame* scene = nullptr);

  // Floor-frame joint positions and orientations of the current pose (slot 0 = head frame).
  void WorldJoints(std::array<glm::vec3, kJointCount>& positions,
                   std::array<glm::mat3, kJointCount>& orientations) const;

 private:
  void StartSegment(const glm::mat3& worldFromSensor, const SensorModel& sensor);
  void ApplySegment(float dt);
  void ApplyLiveTargets();
  ArmPose SolveArm(Side side, const glm::vec3& worldTarget) const;
  glm::vec3 ShoulderWorld(Side side) const;
  glm::mat3 BodyFrame() const;
  float PelvisHeight() const;
  void Walk(float dt, glm::vec2 goal, float speed);
  // Player segments.
  bool PlayerSegment() const;
  void StartPlayerSegment(const Segment& seg);
  void ApplyPlayerSegment(const Segment& seg, float u, float blend);
  std::optional<glm::vec3> SceneToFloor(const glm::vec3& scenePoint) const;
  std::optional<glm::vec3> FloorToScene(const glm::vec3& floorPoint) const;
  glm::vec3 HandFloor(Side side) const;

  int id_;
  Proportions sizes_;
  float sensorHeight_ = 900.0f;
  Pose pose_;
  Script script_;
  int segment_ = -1;
  float segmentTime_ = 0;
  glm::vec2 segmentStart_{0};
  glm::vec2 segmentGoal_{0};
  glm::vec3 worldTarget_{0};
  std::array<ArmPose, 2> armsAtStart_;
  float walkPhase_ = 0;
  bool present_ = false;
  Activity activity_ = Activity::None;
  float activityTime_ = 0, activityLength_ = 0;
  std::array<std::optional<glm::vec3>, 2> handTargets_;
  std::optional<glm::vec3> torsoTarget_;
  std::array<std::optional<float>, 2> liveGrip_;
  // Player segments: where each hand is held (scene coordinates, or a named point), how
  // closed it is, and the start of the segment running now.
  struct HandGoal {
    std::string pointName;
    glm::vec3 scenePoint{0};
  };
  std::optional<glm::vec3> Resolve(const HandGoal& goal) const;
  std::array<std::optional<HandGoal>, 2> playerHands_;
  std::array<float, 2> playerGrip_{0, 0};
  glm::vec3 reachFrom_{0};              // floor frame
  std::optional<glm::vec3> flickFrom_;  // scene
  glm::mat3 worldFromSensorNow_{1.0f};
  const SceneFrame* scene_ = nullptr;
};

// Images the renderer fills; the caller owns the memory (width * height elements each).
struct RenderTarget {
  uint16_t* depth = nullptr;   // millimetres, 0 = no reading
  uint16_t* labels = nullptr;  // user id, 0 = background
  uint8_t* colour = nullptr;   // 3 bytes per pixel: blue, green, red
};

struct WorldSettings {
  SensorModel sensor;
  float sensorHeight = 900.0f;   // mm above the floor
  float tiltDegrees = 0.0f;      // positive: the sensor looks down
  float wallDistance = 4500.0f;  // mm, world Z of the back wall
  float maxRange = 8000.0f;      // depth readings beyond are 0
  bool reportCameraJoint = false;
  bool mirror = false;  // flips the images and X left to right
};

class World {
 public:
  explicit World(WorldSettings settings = {});

  const WorldSettings& Settings() const { return settings_; }
  void SetSensorHeight(float mm);
  void SetTilt(float degrees);
  void SetReportCameraJoint(bool on) { settings_.reportCameraJoint = on; }
  void SetMirror(bool on);

  // Adds a person with the next free id (1, 2, ...) or the given one. Returns its id.
  int AddPerson(float heightMm = 1750.0f, int id = 0);
  void RemovePerson(int id);
  Person* Find(int id);
  const Person* Find(int id) const;
  std::vector<Person>& People() { return people_; }
  const std::vector<Person>& People() const { return people_; }

  void Step(float dt);
  double Time() const { return time_; }

  // The game's scene frame and named points for the player segments of scripts.
  void SetSceneFrame(const glm::mat4& sensorFromScene);
  void SetScenePoint(const std::string& name, const glm::vec3& scenePoint);
  const SceneFrame& Scene() const { return scene_; }

  // Live targets in sensor space (see Person); false when there is no such person.
  bool SetHandTarget(int id, Side side, std::optional<glm::vec3> sensorPoint);
  bool SetTorsoTarget(int id, std::optional<glm::vec3> sensorPoint);

  glm::mat3 WorldFromSensor() const { return worldFromSensor_; }
  glm::vec3 ToWorld(const glm::vec3& sensorPoint) const { return worldFromSensor_ * sensorPoint; }
  glm::vec3 ToSensor(const glm::vec3& worldPoint) const;
  // A point of the floor plane and its unit normal, in sensor space.
  glm::vec3 FloorPoint() const;
  glm::vec3 FloorNormal() const;

  // Skeletons of the present people whose torso lies in front of the sensor, in person
  // order. Confidences are 1, 0.3 for a joint hidden by another person (what a depth image
  // shows at the joint's pixel lies well in front of it and belongs to someone else), 0
  // outside the image. The test draws those pixels alone, so it needs no Render().
  void Skeletons(std::vector<SimSkeleton>& out) const;
  void Users(std::vector<SimUser>& out) const;

  // Draws the present people, the floor and the back wall. Any pointer may be null; with all
  // of them null nothing is drawn.
  void Render(const RenderTarget& target);

 private:
  // One body capsule of a person and the pixels it may cover.
  struct CapsuleSpan {
    glm::vec3 a{0}, b{0};
    float radius = 0;
    uint8_t material = 0;
    uint16_t label = 0;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    // The ray test's terms that do not depend on the ray.
    glm::vec3 ba{0}, oa{0};
    float baba = 0, baoa = 0, axisC = 0, capA = 0, capB = 0;
    bool sphere = false;
    float nearestZ = 0;  // no point of the capsule is nearer the sensor (mm)
    // The image of its axis and how near to it (squared, pixels) a covered pixel lies;
    // infinite where the capsule comes too near the sensor for the bound.
    glm::vec2 pa{0}, pb{0};
    float reach2 = std::numeric_limits<float>::infinity();
    bool MayCover(int row, int col) const {
      const glm::vec2 p(static_cast<float>(col), static_cast<float>(row));
      const glm::vec2 ab = pb - pa, ap = p - pa;
      const float len2 = glm::dot(ab, ab);
      const float t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
      const glm::vec2 d = ap - t * ab;
      return glm::dot(d, d) <= reach2;
    }
  };
  struct Lens {
    float f, cx, cy;
  };
  struct PixelSample {
    uint16_t depth = 0;
    uint16_t label = 0;
  };
  void RebuildBackground();
  // The floor or wall seen at a pixel: its depth t and whether it is the floor (and then its
  // tile); false where the pixel has no reading.
  bool BackgroundAt(int row, int col, float& t, bool& floor, int* tile) const;
  // The capsules of the present people in drawing order (people, then capsules).
  void Spans(std::vector<CapsuleSpan>& spans) const;
  Lens LensOf() const;
  // The depth at which a pixel's ray meets a capsule, when it does within range.
  // A pixel's ray: its direction (x, y, 1) times inv is of unit length.
  struct Ray {
    float x = 0, y = 0, inv = 0;
  };
  static Ray RayOf(const Lens& lens, int row, int col);
  bool SpanDepth(const Ray& ray, const CapsuleSpan& span, float& depth) const;
  // Depth and label of one pixel as Render() draws them.
  PixelSample SamplePixel(const std::vector<CapsuleSpan>& spans, int row, int col) const;
  void Visible(const Person& person, std::array<glm::vec3, kJointCount>& sensorPositions,
               std::array<glm::mat3, kJointCount>& sensorOrient) const;
  bool InFront(const Person& person) const;

  WorldSettings settings_;
  glm::mat3 worldFromSensor_{1.0f};
  std::vector<Person> people_;
  SceneFrame scene_;
  double time_ = 0;
  // Cached background (floor and wall) images, rebuilt when the sensor moves.
  std::vector<uint16_t> backgroundDepth_;
  std::vector<uint8_t> backgroundColour_;
  // The nearest surface of each pixel while drawing without a depth image to draw into.
  std::vector<uint16_t> scratchDepth_;
  // Every pixel's ray for the lens they were worked out for.
  std::vector<Ray> rays_;
  Lens rayLens_{0, 0, 0};
};

}  // namespace sim
