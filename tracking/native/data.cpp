/*
 * Wraps the engine's reference-counted data handles in C++ objects. A constructor hands the handle
 * and its deleter to the base class, reads the engine's values through initializeByPtr(), then
 * adds the reference that the deleter later gives back. Frames keep a pointer to the engine's
 * pixels, the list-like data is copied into vectors, and issues are queried only when asked for.
 * Clone() makes another owner of the same handle: skeletons copy what was already read, the other
 * classes go through ObjectPool. Once an object is disposed, whatever needs Handle() throws, while
 * the copied values stay readable.
 */
#include "tracking/native/data.h"

#include <array>
#include <cstring>

#include "tracking/native/binding.h"

namespace velkora {
namespace {

using native::DataPtr;
namespace api = native::api;

DataPtr Ptr(NativeHandle handle) { return reinterpret_cast<DataPtr>(handle); }

Vector3 ToVector(const native::Vector3Record& r) { return {r.x, r.y, r.z}; }

// Only a negative x means no hand; x = 0 is a tracked hand at the edge of the image.
std::optional<HandContent> ToHand(const native::HandContentRecord& r) {
  if (r.x < 0) return std::nullopt;  // the engine marks an untracked hand with x = -1
  HandContent hand;
  hand.x = r.x;
  hand.y = r.y;
  hand.click = native::FromBool8(r.click);
  hand.pressure = r.pressure;
  hand.xReal = r.xReal;
  hand.yReal = r.yReal;
  hand.zReal = r.zReal;
  return hand;
}

}  // namespace

// Frames ---------------------------------------------------------------------------------

#define VELKORA_FRAME_WRAPPER(Class, Kind, Pixel, Base)                                    \
  void Class::FrameDeleter(NativeHandle handle) { api::Destroy##Kind##Data(Ptr(handle)); } \
  Class::Class(NativeHandle handle) : Base(handle, &Class::FrameDeleter) {                 \
    try {                                                                                  \
      initializeByPtr(handle);                                                             \
      api::Add##Kind##DataRef(Ptr(handle));                                                \
    } catch (...) {                                                                        \
      ForgetHandle();                                                                      \
      throw;                                                                               \
    }                                                                                      \
  }                                                                                        \
  std::shared_ptr<Base> Class::Clone() const { return ObjectPool::Get<Class>(Handle()); }  \
  Pixel Class::ReadPixel(int index) const {                                                \
    return api::Get##Base##ValueAtIndex(Ptr(Handle()), index);                             \
  }                                                                                        \
  Pixel Class::ReadPixel(int row, int col) const {                                         \
    return api::Get##Base##Value(Ptr(Handle()), col, row);                                 \
  }

// The base constructor rejects a 0 handle before the try block starts. After that the base
// destructor would call the deleter if construction failed, so the catch forgets the handle: the
// reference is added last, and a failure means there is none to give back. Any api call can throw,
// since its entry point is resolved on first use. ReadPixel(row, col) swaps its arguments because
// the engine takes the column first: row 2, column 5 is passed as 5, 2.
VELKORA_FRAME_WRAPPER(NativeDepthFrame, DepthSensor, uint16_t, DepthFrame)
VELKORA_FRAME_WRAPPER(NativeColorFrame, ColorSensor, Color3, ColorFrame)
VELKORA_FRAME_WRAPPER(NativeUserFrame, UserTracker, uint16_t, UserFrame)
#undef VELKORA_FRAME_WRAPPER

void NativeDepthFrame::initializeByPtr(NativeHandle handle) {
  rows_ = api::GetDepthFrameRows(Ptr(handle));
  cols_ = api::GetDepthFrameCols(Ptr(handle));
  id_ = api::GetDepthFrameID(Ptr(handle));
  timestamp_ = api::GetDepthFrameTimestamp(Ptr(handle));
  // The pixels are not copied. data_ holds the engine's own address, so it is only good for as
  // long as the engine keeps that buffer.
  data_ = static_cast<const uint16_t*>(api::GetDepthFrameData(Ptr(handle)));
}

void NativeColorFrame::initializeByPtr(NativeHandle handle) {
  rows_ = api::GetColorFrameRows(Ptr(handle));
  cols_ = api::GetColorFrameCols(Ptr(handle));
  id_ = api::GetColorFrameID(Ptr(handle));
  timestamp_ = api::GetColorFrameTimestamp(Ptr(handle));
  data_ = static_cast<const Color3*>(api::GetColorFrameData(Ptr(handle)));
}

void NativeUserFrame::initializeByPtr(NativeHandle handle) {
  const DataPtr p = Ptr(handle);
  rows_ = api::GetUserFrameRows(p);
  cols_ = api::GetUserFrameCols(p);
  id_ = api::GetUserFrameID(p);
  timestamp_ = api::GetUserFrameTimestamp(p);
  data_ = static_cast<const uint16_t*>(api::GetUserFrameData(p));
  native::Vector3Record floor{}, normal{};
  api::GetUserFrameFloor(p, &floor);
  api::GetUserFrameFloorNormal(p, &normal);
  floor_ = ToVector(floor);
  floorNormal_ = ToVector(normal);
  const int32_t count = api::GetUserFrameNumUsers(p);
  // A negative count is treated as no users. Converted directly, -1 would become the largest
  // size_t and the assign below would try to allocate that many users.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // With an unchanged count the existing elements are overwritten in place and nothing is
  // allocated.
  if (users_.size() != n) users_.assign(n, User{});
  for (size_t i = 0; i < n; ++i) {
    // A fresh zeroed record for each user keeps one user's values from showing up in the next if
    // the engine leaves a field unwritten.
    native::UserRecord r{};
    api::GetUserFrameUser(p, static_cast<int32_t>(i), &r);
    User& u = users_[i];
    u.id = r.id;
    u.proj = {r.projX, r.projY, r.projZ};
    u.real = {r.realX, r.realY, r.realZ};
    u.box = {r.top, r.bottom, r.left, r.right};
    u.occlusion = r.occlusion;
  }
}

// Plain data ------------------------------------------------------------------------------

#define VELKORA_DATA_WRAPPER(Class, Base, Destroy, AddRef)                    \
  void Class::DataDeleter(NativeHandle handle) { api::Destroy(Ptr(handle)); } \
  Class::Class(NativeHandle handle) : Base(handle, &Class::DataDeleter) {     \
    try {                                                                     \
      initializeByPtr(handle);                                                \
      api::AddRef(Ptr(handle));                                               \
    } catch (...) {                                                           \
      ForgetHandle();                                                         \
      throw;                                                                  \
    }                                                                         \
  }                                                                           \
  std::shared_ptr<Base> Class::Clone() const { return ObjectPool::Get<Class>(Handle()); }

// These follow the same construction order as the frames. The destroy and add-reference names must
// belong to the same kind of data, and two pairs look alike: the "StateChanges" pair serves
// NativeUserStateData, the "StateData" pair serves NativeUserGesturesStateData.
VELKORA_DATA_WRAPPER(NativeHandTrackerData, HandTrackerData, DestroyHandTrackerData,
                     AddHandTrackerDataRef)
VELKORA_DATA_WRAPPER(NativeGestureData, GestureData, DestroyGestureRecognizerData,
                     AddGestureRecognizerDataRef)
VELKORA_DATA_WRAPPER(NativeUserStateData, UserStateData, DestroyUsersStateChanges,
                     AddUsersStateChangesRef)
VELKORA_DATA_WRAPPER(NativeUserGesturesStateData, UserGesturesStateData, DestroyUsersStateData,
                     AddUsersStateDataRef)
#undef VELKORA_DATA_WRAPPER

void NativeSkeletonData::DataDeleter(NativeHandle handle) {
  api::DestroySkeletonTrackerData(Ptr(handle));
}

NativeSkeletonData::NativeSkeletonData(NativeHandle handle)
    : SkeletonData(handle, &NativeSkeletonData::DataDeleter) {
  try {
    initializeByPtr(handle);
    api::AddSkeletonTrackerDataRef(Ptr(handle));
  } catch (...) {
    ForgetHandle();
    throw;
  }
}

// Builds a clone from values already read instead of asking the engine again; for two users that
// saves 50 joint calls. Changes made to the source's skeletons since they were read are carried
// over too.
NativeSkeletonData::NativeSkeletonData(const NativeSkeletonData& read, NativeHandle handle)
    : SkeletonData(handle, &NativeSkeletonData::DataDeleter) {
  timestamp_ = read.timestamp_;
  skeletons_.reserve(read.skeletons_.size());
  // Each skeleton is copied into a new object, not shared, so editing the clone leaves the source
  // untouched.
  for (const std::shared_ptr<Skeleton>& s : read.skeletons_)
    skeletons_.push_back(std::make_shared<Skeleton>(*s));
  try {
    api::AddSkeletonTrackerDataRef(Ptr(handle));
  } catch (...) {
    ForgetHandle();
    throw;
  }
}

std::shared_ptr<SkeletonData> NativeSkeletonData::Clone() const {
  const NativeHandle handle = Handle();  // ObjectDisposedException once disposed
  return std::shared_ptr<NativeSkeletonData>(new NativeSkeletonData(*this, handle));
}

void NativeSkeletonData::initializeByPtr(NativeHandle handle) {
  const DataPtr p = Ptr(handle);
  const int32_t count = api::GetNumUsers(p);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  timestamp_ = api::GetSkeletonDataTimestamp(p);
  // Skeleton objects are replaced only when the number of users changes. Otherwise they are
  // rewritten in place, and anyone holding a pointer to one sees the new joints. The index given
  // as ID here is provisional: the loop below sets the engine's ID.
  if (skeletons_.size() != n) {
    skeletons_.clear();
    skeletons_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      auto skeleton = std::make_shared<Skeleton>();
      skeleton->SetID(static_cast<int>(i));
      skeletons_.push_back(std::move(skeleton));
    }
  }
  for (size_t i = 0; i < n; ++i) {
    Skeleton& skeleton = *skeletons_[i];
    const auto index = static_cast<int32_t>(i);
    skeleton.SetID(api::GetSkeletonID(p, index));
    auto& joints = skeleton.Joints();
    for (int32_t slot = 0; slot < kJointTypeCount; ++slot) {
      native::JointRecord r;
      std::memset(&r, 0, sizeof r);  // a joint the engine does not write stays all zero
      api::GetSkeletonJoint(p, index, slot, &r);
      Joint& j = joints[static_cast<size_t>(slot)];
      // The type comes from the record, not from the slot. Slot 9 is where LeftHand belongs, but
      // if the engine leaves it unwritten the joint there has type None and confidence 0.
      j.type = static_cast<JointType>(r.type);
      j.confidence = r.confidence;
      j.real = {r.realX, r.realY, r.realZ};
      j.proj = {r.projX, r.projY, r.projZ};
      std::array<float, 9> m;
      // The length is that of the record's field, which must not exceed the 36 bytes of m.
      // Assigning the array marks the matrix as present, even when all nine elements are zero.
      std::memcpy(m.data(), r.orientation, sizeof r.orientation);
      j.orient.matrix = m;
    }
  }
}

void NativeHandTrackerData::initializeByPtr(NativeHandle handle) {
  const DataPtr p = Ptr(handle);
  const int32_t count = api::HandTrackerGetNumUsers(p);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // As with skeletons, the UserHands objects survive while the count stays the same, so their
  // holders see updated hands.
  if (usersHands_.size() != n) {
    usersHands_.clear();
    usersHands_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      usersHands_.push_back(
          std::make_shared<UserHands>(static_cast<int>(i), std::nullopt, std::nullopt));
    }
  }
  for (size_t i = 0; i < n; ++i) {
    int32_t userId = 0;
    native::HandContentRecord left{}, right{};
    api::HandTrackerGetUserHands(p, static_cast<int32_t>(i), &userId, &left, &right);
    UserHands& hands = *usersHands_[i];
    // Both hands are set on every pass, so a hand that is no longer tracked is cleared and does
    // not keep its last position.
    hands.SetLeftHand(ToHand(left));
    hands.SetRightHand(ToHand(right));
    hands.SetUserId(userId);
  }
  timestamp_ = api::GetHandTrackerDataTimestamp(p);
}

void NativeGestureData::initializeByPtr(NativeHandle handle) {
  const DataPtr p = Ptr(handle);
  const int32_t count = api::GetUserGesturesNumGestures(p);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  if (gestures_.size() != n) gestures_.assign(n, Gesture{});
  for (size_t i = 0; i < n; ++i) {
    native::GestureRecord r{};
    api::GetUserGesture(p, static_cast<int32_t>(i), &r);
    // The cast does not check the range. A type outside the named gestures is carried through as
    // it is, so code that switches on it has to expect unknown values.
    gestures_[i] = {r.userID, static_cast<GestureType>(r.type)};
  }
  timestamp_ = api::GetUserGesturesTimestamp(p);
}

void NativeUserStateData::initializeByPtr(NativeHandle handle) {
  const DataPtr p = Ptr(handle);
  const int32_t count = api::GetNumUsersStateChanges(p);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // Going from three changes to two rebuilds the vector with two default entries, and the loop
  // then fills both.
  if (userStates_.size() != n) userStates_.assign(n, UserState{});
  for (size_t i = 0; i < n; ++i) {
    native::UserStateRecord r{};
    api::GetUserStateChange(p, static_cast<int32_t>(i), &r);
    userStates_[i] = {r.userId, static_cast<UserStateType>(r.userStateType)};
  }
  timestamp_ = api::GetUsersStateChangesTimestamp(p);
}

void NativeUserGesturesStateData::initializeByPtr(NativeHandle handle) {
  const DataPtr p = Ptr(handle);
  const int32_t count = api::GetNumUsersGestures(p);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // A change in the number of users also drops every inner gesture vector, so those are allocated
  // again below.
  if (userGesturesStates_.size() != n) userGesturesStates_.assign(n, UserGesturesState{});
  for (size_t i = 0; i < n; ++i) {
    const auto user = static_cast<int32_t>(i);
    UserGesturesState& entry = userGesturesStates_[i];
    native::UserStateRecord state{};
    api::GetUserStateData(p, user, &state);
    entry.userState = {state.userId, static_cast<UserStateType>(state.userStateType)};
    const int32_t numStates = api::GetNumUserGestureState(p, user);
    const size_t m = numStates > 0 ? static_cast<size_t>(numStates) : 0;
    // Each user's list is sized on its own: one user may have six gesture states and the next
    // none.
    if (entry.gestureStates.size() != m) entry.gestureStates.assign(m, GestureState{});
    for (size_t k = 0; k < m; ++k) {
      native::GestureStateRecord r{};
      api::GetUserGestureState(p, user, static_cast<int32_t>(k), &r);
      entry.gestureStates[k] = {static_cast<GestureType>(r.type), r.progress};
    }
    timestamp_ = api::GetUsersGesturesStateTimestamp(p);
  }
}

// Issues ---------------------------------------------------------------------------------

void NativeIssuesData::DataDeleter(NativeHandle handle) {
  api::DestroyIssueTrackerData(Ptr(handle));
}

// Nothing is read at construction. The Find methods ask the engine on each call, so they need a
// live handle and throw ObjectDisposedException after Dispose().
NativeIssuesData::NativeIssuesData(NativeHandle handle)
    : IssuesData(handle, &NativeIssuesData::DataDeleter) {
  try {
    api::AddIssueTrackerDataRef(Ptr(handle));
  } catch (...) {
    ForgetHandle();
    throw;
  }
}

std::shared_ptr<issues::IssuesData> NativeIssuesData::Clone() const {
  return ObjectPool::Get<NativeIssuesData>(Handle());
}

std::optional<issues::SensorIssue> NativeIssuesData::FindSensorIssue() const {
  char buffer[native::kSensorIssueBufferSize] = {};
  // Only the low byte of the result decides, so a value such as 0x100 counts as no issue. The text
  // in the buffer is used only when an issue is reported.
  if (!native::FromBool8(
          api::GetSensorIssue(Ptr(Handle()), buffer, native::kSensorIssueBufferSize))) {
    return std::nullopt;
  }
  return issues::SensorIssue(native::BufferText(buffer, sizeof buffer));
}

std::optional<issues::OcclusionIssue> NativeIssuesData::FindOcclusionIssue(int userId) const {
  if (!native::FromBool8(api::GetOcclusionIssue(Ptr(Handle()), userId))) return std::nullopt;
  // The issue carries no details; its presence is the whole answer.
  return issues::OcclusionIssue{};
}

std::optional<issues::FrameBorderIssue> NativeIssuesData::FindFrameBorderIssue(int userId) const {
  // The flags start at 0, so one the engine does not write reads as no issue on that side.
  uint8_t left = 0, right = 0, top = 0;
  api::GetFrameBorderIssue(Ptr(Handle()), userId, &left, &right, &top);
  const bool l = native::FromBool8(left), r = native::FromBool8(right), t = native::FromBool8(top);
  // One side is enough to report an issue: left = 1 with the others 0 gives FrameBorderIssue(true,
  // false, false).
  if (!l && !r && !t) return std::nullopt;
  return issues::FrameBorderIssue(l, r, t);
}

}  // namespace velkora
