#pragma once
// Value records of the tracking runtime. Real coordinates are millimetres in sensor space
// (X with the image column, Y up, Z along the optical axis); projective joint and user
// coordinates are fractions of the depth image (Z stays in millimetres).
//
// Records are plain copyable structures: the fields are public and writable, and each has
// a read accessor of the same name in upper camel case.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace velkora {

// The value of a joint type is also its slot in a skeleton.
enum class JointType : int32_t {
  None = 0,
  Head = 1,
  Neck = 2,
  Torso = 3,
  Waist = 4,
  LeftCollar = 5,
  LeftShoulder = 6,
  LeftElbow = 7,
  LeftWrist = 8,
  LeftHand = 9,
  LeftFingertip = 10,
  RightCollar = 11,
  RightShoulder = 12,
  RightElbow = 13,
  RightWrist = 14,
  RightHand = 15,
  RightFingertip = 16,
  LeftHip = 17,
  LeftKnee = 18,
  LeftAnkle = 19,
  LeftFoot = 20,
  RightHip = 21,
  RightKnee = 22,
  RightAnkle = 23,
  RightFoot = 24,
};

// Number of joint types, and so of joint slots in every skeleton.
inline constexpr int kJointTypeCount = 25;

enum class GestureType : int32_t {
  GestureWaving = 0,
  GestureSwipeLeft = 1,
  GestureSwipeRight = 2,
  GestureSwipeUp = 3,
  GestureSwipeDown = 4,
  GesturePush = 5,
};

enum class UserStateType : int32_t {
  UserIsAbsent = 0,
  UserInScene = 1,
  UserActive = 2,
};

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr float X() const { return x; }
  constexpr float Y() const { return y; }
  constexpr float Z() const { return z; }
  friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

// The matrix of an orientation, read like an optional row-major 3x3 matrix. It is held in
// one of two forms: the nine elements as given, or the compact rotation quaternion a decoder
// stores, whose matrix is built each time it is read (most joints are never read, and those
// that are, once or twice). Dereferencing gives the matrix by value.
class OrientationMatrix {
 public:
  using Elements = std::array<float, 9>;

  OrientationMatrix() = default;
  OrientationMatrix(std::nullopt_t) {}
  OrientationMatrix(const Elements& m) : values_(m), form_(Form::Elements) {}
  OrientationMatrix(const std::optional<Elements>& m) {
    if (m) *this = *m;
  }
  // The rotation of the quaternion (x, y, z, w), normalised when its matrix is built: the
  // matrix divides by the squared norm in double precision, and an all-zero quaternion gives
  // the identity.
  static OrientationMatrix FromQuaternion(float x, float y, float z, float w) {
    OrientationMatrix out;
    out.SetQuaternion(x, y, z, w);
    return out;
  }
  // The same in place (a decoder's hot path: no temporary to copy).
  void SetQuaternion(float x, float y, float z, float w) {
    values_[0] = x;
    values_[1] = y;
    values_[2] = z;
    values_[3] = w;
    form_ = Form::Quaternion;
  }
  // The same from the four components x, y, z, w in a row.
  void SetQuaternion(const float* xyzw) {
    std::memcpy(values_.data(), xyzw, 4 * sizeof(float));
    form_ = Form::Quaternion;
  }

  bool has_value() const { return form_ != Form::None; }
  explicit operator bool() const { return has_value(); }
  // The matrix; reading an absent one throws std::bad_optional_access.
  Elements operator*() const { return value(); }
  Elements value() const;
  operator std::optional<Elements>() const {
    if (!has_value()) return std::nullopt;
    return value();
  }
  void reset() { *this = OrientationMatrix(); }

  friend bool operator==(const OrientationMatrix& a, const OrientationMatrix& b) {
    return std::optional<Elements>(a) == std::optional<Elements>(b);
  }
  friend bool operator==(const OrientationMatrix& a, const Elements& b) {
    return a.has_value() && a.value() == b;
  }
  friend bool operator==(const OrientationMatrix& a, std::nullopt_t) { return !a.has_value(); }

 private:
  enum class Form : uint8_t { None, Elements, Quaternion };

  Elements values_{};  // the matrix, or x, y, z, w in the first four
  Form form_ = Form::None;
};

// The row-major rotation matrix of the quaternion (x, y, z, w): products and sums in single
// precision, the normalising reciprocal and its products in double. An all-zero quaternion
// carries no rotation and gives the identity (the formula would fill the matrix with NaN).
std::array<float, 9> QuaternionMatrix(float x, float y, float z, float w);

// A 3x3 rotation stored row by row (element row*3+column). Its columns are the joint's
// local X, Y and Z axes in sensor coordinates. A default orientation has no matrix.
struct Orientation {
  OrientationMatrix matrix;

  Orientation() = default;
  explicit Orientation(const std::array<float, 9>& m) : matrix(m) {}
  explicit Orientation(const OrientationMatrix& m) : matrix(m) {}
  const OrientationMatrix& Matrix() const { return matrix; }
  friend bool operator==(const Orientation&, const Orientation&) = default;
};

struct Joint {
  JointType type = JointType::None;
  float confidence = 0;
  Vector3 real;
  Vector3 proj;
  Orientation orient;

  JointType Type() const { return type; }
  float Confidence() const { return confidence; }
  const Vector3& Real() const { return real; }
  const Vector3& Proj() const { return proj; }
  const Orientation& Orient() const { return orient; }
  friend bool operator==(const Joint&, const Joint&) = default;
};

struct BoundingBox {
  float top = 0;
  float bottom = 0;
  float left = 0;
  float right = 0;

  constexpr BoundingBox() = default;
  constexpr BoundingBox(float top_, float bottom_, float left_, float right_)
      : top(top_), bottom(bottom_), left(left_), right(right_) {}
  constexpr float Top() const { return top; }
  constexpr float Bottom() const { return bottom; }
  constexpr float Left() const { return left; }
  constexpr float Right() const { return right; }
  friend constexpr bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

struct User {
  int id = 0;
  Vector3 proj;
  Vector3 real;
  BoundingBox box;
  float occlusion = 0;

  int ID() const { return id; }
  const Vector3& Proj() const { return proj; }
  const Vector3& Real() const { return real; }
  const BoundingBox& Box() const { return box; }
  float Occlusion() const { return occlusion; }
  friend bool operator==(const User&, const User&) = default;
};

// One colour pixel, stored blue, green, red (3 bytes, as the engine lays it out).
struct Color3 {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;

  constexpr Color3() = default;
  constexpr Color3(uint8_t red_, uint8_t green_, uint8_t blue_)
      : blue(blue_), green(green_), red(red_) {}
  constexpr uint8_t Red() const { return red; }
  constexpr uint8_t Green() const { return green; }
  constexpr uint8_t Blue() const { return blue; }
  friend constexpr bool operator==(const Color3&, const Color3&) = default;
};
static_assert(sizeof(Color3) == 3);

struct OutputMode {
  int fps = 0;
  int xres = 0;
  int yres = 0;
  float hfov = 0;  // horizontal field of view, radians

  int FPS() const { return fps; }
  int XRes() const { return xres; }
  int YRes() const { return yres; }
  float HFOV() const { return hfov; }
  void SetXRes(int value) { xres = value; }
  void SetYRes(int value) { yres = value; }
  friend bool operator==(const OutputMode&, const OutputMode&) = default;
};

// One tracked hand: x, y are fractions of the image, the real position is in millimetres.
struct HandContent {
  float x = 0;
  float y = 0;
  bool click = false;
  int pressure = 0;
  float xReal = 0;
  float yReal = 0;
  float zReal = 0;

  float X() const { return x; }
  float Y() const { return y; }
  bool Click() const { return click; }
  int Pressure() const { return pressure; }
  float XReal() const { return xReal; }
  float YReal() const { return yReal; }
  float ZReal() const { return zReal; }
  friend bool operator==(const HandContent&, const HandContent&) = default;
};

struct Gesture {
  int userID = 0;
  GestureType type = GestureType::GestureWaving;

  int UserID() const { return userID; }
  GestureType Type() const { return type; }
  friend bool operator==(const Gesture&, const Gesture&) = default;
};

struct UserState {
  int userId = 0;
  UserStateType userStateType = UserStateType::UserIsAbsent;

  int UserId() const { return userId; }
  UserStateType GetUserStateType() const { return userStateType; }
  friend bool operator==(const UserState&, const UserState&) = default;
};

struct GestureState {
  GestureType type = GestureType::GestureWaving;
  int progress = 0;

  GestureType Type() const { return type; }
  int Progress() const { return progress; }
  friend bool operator==(const GestureState&, const GestureState&) = default;
};

struct UserGesturesState {
  UserState userState;
  std::vector<GestureState> gestureStates;

  UserGesturesState() = default;
  UserGesturesState(UserState state, std::vector<GestureState> states)
      : userState(state), gestureStates(std::move(states)) {}
  const velkora::UserState& GetUserState() const { return userState; }
  const std::vector<GestureState>& GestureStates() const { return gestureStates; }
  friend bool operator==(const UserGesturesState&, const UserGesturesState&) = default;
};

// Frame-timing statistics in milliseconds.
struct PerformanceInfo {
  double lastTimespan = 0;
  double averageTimespan = 0;
  double maximumTimespan = 0;

  // "last = <last> ave = <average> max = <maximum>", shortest round-trip decimals.
  std::string toString() const;
  friend bool operator==(const PerformanceInfo&, const PerformanceInfo&) = default;
};

// One user's skeleton: slot i of Joints holds the joint of JointType i; slots the source
// did not fill hold a default joint.
class Skeleton {
 public:
  using JointArray = std::array<Joint, kJointTypeCount>;
  // Marks the constructor for a decoder that writes every slot itself.
  struct Unfilled {};

  Skeleton() : joints_{} {}
  Skeleton(int id, const JointArray& joints) : id_(id), joints_(joints) {}
  // A skeleton whose slots hold no joints yet: the decoder constructs a joint in every slot
  // (placement new) before anyone reads it. This spares a decoder zero-filling the slots it
  // is about to overwrite; reading a slot it left unwritten is undefined.
  explicit Skeleton(Unfilled) {}

  int ID() const { return id_; }
  void SetID(int id) { id_ = id; }
  const JointArray& Joints() const { return joints_; }
  JointArray& Joints() { return joints_; }

  // The joint in the slot of that type, by value. Throws std::out_of_range outside 0..24.
  Joint GetJoint(JointType type) const;

 private:
  int id_ = 0;
  // In a union, so that the Unfilled constructor leaves the joints unwritten.
  union {
    JointArray joints_;
  };
};
static_assert(std::is_trivially_copyable_v<Joint> && std::is_trivially_destructible_v<Joint>,
              "a skeleton copies and drops its joints as plain bytes");

// The hands of one user; a hand that is not tracked is absent.
class UserHands {
 public:
  UserHands() = default;
  UserHands(int userId, std::optional<HandContent> leftHand, std::optional<HandContent> rightHand)
      : userId_(userId), leftHand_(leftHand), rightHand_(rightHand) {}

  int UserId() const { return userId_; }
  void SetUserId(int id) { userId_ = id; }
  const std::optional<HandContent>& LeftHand() const { return leftHand_; }
  const std::optional<HandContent>& RightHand() const { return rightHand_; }
  void SetLeftHand(std::optional<HandContent> hand) { leftHand_ = hand; }
  void SetRightHand(std::optional<HandContent> hand) { rightHand_ = hand; }

 private:
  int userId_ = 0;
  std::optional<HandContent> leftHand_;
  std::optional<HandContent> rightHand_;
};

}  // namespace velkora
