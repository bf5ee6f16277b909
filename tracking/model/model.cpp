#include "tracking/model/model.h"

#include <fmt/format.h>

namespace velkora {

std::string PerformanceInfo::toString() const {
  return fmt::format("last = {} ave = {} max = {}", lastTimespan, averageTimespan, maximumTimespan);
}

Joint Skeleton::GetJoint(JointType type) const {
  const auto slot = static_cast<int32_t>(type);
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
  return User{};
}

std::shared_ptr<UserFrame> UserFrame::Clone() const {
  auto copy = std::make_shared<UserFrame>();
  CopyHeaderTo(*copy);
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
