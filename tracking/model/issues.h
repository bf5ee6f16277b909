#pragma once
// Tracking issues: problems the tracking source reports for a user (occlusion, touching
// a frame edge) or for the whole sensor, and the container they arrive in.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tracking/model/resources.h"

namespace velkora {

class Issue {
 public:
  virtual ~Issue() = default;
};

namespace issues {

// Occlusion reported for a user.
class OcclusionIssue : public Issue {};

// The user touches these edges of the frame.
class FrameBorderIssue : public Issue {
 public:
  static constexpr float hFov = 1.02f;
  static constexpr float vFov = 0.81f;

  FrameBorderIssue(bool left, bool right, bool top) : left_(left), right_(right), top_(top) {}
  bool Top() const { return top_; }
  bool Left() const { return left_; }
  bool Right() const { return right_; }

 private:
  bool left_;
  bool right_;
  bool top_;
};

// A sensor-wide problem report.
class SensorIssue : public Issue {
 public:
  explicit SensorIssue(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// The issues of one update. Query with the issue class: GetIssue<SensorIssue>() for the
// sensor-wide issue, GetUserIssue<OcclusionIssue>(id) / GetUserIssue<FrameBorderIssue>(id)
// per user; any other combination yields none.
class IssuesData : public NativeResources::PooledUnmanagedResource {
 public:
  using UserIssue = std::variant<OcclusionIssue, FrameBorderIssue>;

  IssuesData() = default;

  template <class T>
  std::optional<T> GetIssue() const {
    if constexpr (std::is_same_v<T, SensorIssue>) {
      return FindSensorIssue();
    } else {
      return std::nullopt;
    }
  }

  template <class T>
  std::optional<T> GetUserIssue(int userId) const {
    if constexpr (std::is_same_v<T, OcclusionIssue>) {
      return FindOcclusionIssue(userId);
    } else if constexpr (std::is_same_v<T, FrameBorderIssue>) {
      return FindFrameBorderIssue(userId);
    } else {
      return std::nullopt;
    }
  }

  // Detached data: appends an issue to that user's list (the first of a kind answers).
  void AddUserIssue(int userId, UserIssue issue) {
    userIssues_[userId].push_back(std::move(issue));
  }
  const std::map<int, std::vector<UserIssue>>& UserIssues() const { return userIssues_; }

  virtual void Initialize() {}
  virtual std::shared_ptr<IssuesData> Clone() const;

 protected:
  IssuesData(NativeHandle handle, NativeResources::Deleter deleter)
      : PooledUnmanagedResource(handle, deleter) {}

  // Engine-backed data asks the engine; detached data answers from its lists (it never
  // holds a sensor-wide issue).
  virtual std::optional<SensorIssue> FindSensorIssue() const { return std::nullopt; }
  virtual std::optional<OcclusionIssue> FindOcclusionIssue(int userId) const;
  virtual std::optional<FrameBorderIssue> FindFrameBorderIssue(int userId) const;

 private:
  template <class T>
  std::optional<T> FindInList(int userId) const {
    auto it = userIssues_.find(userId);
    if (it == userIssues_.end()) return std::nullopt;
    for (const auto& issue : it->second) {
      if (const T* found = std::get_if<T>(&issue)) return *found;
    }
    return std::nullopt;
  }

  std::map<int, std::vector<UserIssue>> userIssues_;
};

}  // namespace issues
}  // namespace velkora
