/*
 * Holds the data model's orientation maths, its lookups by ID and the cloning of detached
 * containers. Clones are built from values and carry no engine handle. Lists of shared pointers
 * are copied as lists, so original and clone refer to the same skeletons or hands, while gestures,
 * states, users and issues are copied by value.
 */
#include "tracking/model/model.h"

#include <fmt/format.h>

namespace velkora {

std::string PerformanceInfo::toString() const {
  return fmt::format("last = {} ave = {} max = {}", lastTimespan, averageTimespan, maximumTimespan);
}

// Each element is a sum of products of two components, so dividing by the squared length
// normalises without a square root. The result is row by row: (0, 0, 1, 1) has norm 2 and gives
// {0, -1, 0, 1, 0, 0, 0, 0, 1}, a quarter turn about z.
std::array<float, 9> QuaternionMatrix(float x, float y, float z, float w) {
  const float norm = x * x + y * y + z * z + w * w;
  // A zero quaternion has no direction and would divide by zero below, so it counts as no
  // rotation.
  if (norm == 0.0f) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double s = 1.0 / static_cast<double>(norm);
  auto f = [s](float v) { return static_cast<float>(v * s); };
  return {
      f(x * x - y * y - z * z + w * w),
      f(2 * (x * y - z * w)),
      f(2 * (x * z + y * w)),
      f(2 * (x * y + z * w)),
      f(-x * x + y * y - z * z + w * w),
      f(2 * (y * z - x * w)),
      f(2 * (x * z - y * w)),
      f(2 * (y * z + x * w)),
      f(-x * x - y * y + z * z + w * w),
  };
}

OrientationMatrix::Elements OrientationMatrix::value() const {
  switch (form_) {
    case Form::Elements:
      return values_;
    case Form::Quaternion:
      return QuaternionMatrix(values_[0], values_[1], values_[2], values_[3]);
    case Form::None:
      break;
  }
  // An orientation that was never set throws here instead of passing for a matrix of zeros.
  throw std::bad_optional_access();
}

Joint Skeleton::GetJoint(JointType type) const {
  const auto slot = static_cast<int32_t>(type);
  // Checked while still signed, since -1 cast to size_t would become a huge index.
  if (slot < 0 || slot >= kJointTypeCount) {
    throw std::out_of_range("Joint type " + std::to_string(slot) + " has no slot");
  }
  return joints_[static_cast<size_t>(slot)];
}

std::shared_ptr<Skeleton> SkeletonData::GetSkeletonByID(int id) const {
  for (const auto& skeleton : skeletons_) {
    if (skeleton && skeleton->ID() == id) return skeleton;
  }
  return nullptr;
}

std::shared_ptr<SkeletonData> SkeletonData::Clone() const {
  return std::make_shared<SkeletonData>(skeletons_, timestamp_);
}

std::shared_ptr<DepthFrame> DepthFrame::Clone() const {
  auto copy = std::make_shared<DepthFrame>();
  // Only the header is copied: a 480 x 640 clone still reports 614400 bytes, but Data() is null
  // and GetValue throws.
  CopyHeaderTo(*copy);
  return copy;
}

std::shared_ptr<ColorFrame> ColorFrame::Clone() const {
  auto copy = std::make_shared<ColorFrame>();
  CopyHeaderTo(*copy);
  return copy;
}

User UserFrame::GetUserByID(int id) const {
  for (const auto& user : users_) {
    if (user.id == id) return user;
  }
  // A miss is not null, so callers must compare the returned id with the one they asked for.
  return User{};
}

std::shared_ptr<UserFrame> UserFrame::Clone() const {
  auto copy = std::make_shared<UserFrame>();
  CopyHeaderTo(*copy);
  // CopyHeaderTo covers only the Frame fields; a member added to UserFrame must be copied here as
  // well.
  copy->users_ = users_;
  copy->floor_ = floor_;
  copy->floorNormal_ = floorNormal_;
  return copy;
}

std::shared_ptr<UserHands> HandTrackerData::GetUserHandsByID(int id) const {
  for (const auto& hands : usersHands_) {
    if (hands && hands->UserId() == id) return hands;
  }
  return nullptr;
}

std::shared_ptr<HandTrackerData> HandTrackerData::Clone() const {
  return std::make_shared<HandTrackerData>(usersHands_, timestamp_);
}

std::shared_ptr<GestureData> GestureData::Clone() const {
  return std::make_shared<GestureData>(gestures_, timestamp_);
}

std::shared_ptr<UserStateData> UserStateData::Clone() const {
  return std::make_shared<UserStateData>(userStates_, timestamp_);
}

std::shared_ptr<UserGesturesStateData> UserGesturesStateData::Clone() const {
  return std::make_shared<UserGesturesStateData>(userGesturesStates_, timestamp_);
}

namespace issues {

std::optional<OcclusionIssue> IssuesData::FindOcclusionIssue(int userId) const {
  return FindInList<OcclusionIssue>(userId);
}

std::optional<FrameBorderIssue> IssuesData::FindFrameBorderIssue(int userId) const {
  return FindInList<FrameBorderIssue>(userId);
}

std::shared_ptr<IssuesData> IssuesData::Clone() const {
  auto copy = std::make_shared<IssuesData>();
  copy->userIssues_ = userIssues_;
  return copy;
}

}  // namespace issues
}  // namespace velkora
