#pragma once
// The data containers the runtime hands out: skeleton sets, depth / colour / user-label
// frames, hands, gestures and user states. Containers are shared, reference-counted
// objects (std::shared_ptr) with an explicit Dispose().
//
// Two kinds exist behind the same classes:
// - engine-backed: a subclass (the native binding) owns one engine reference on a data
//   handle, re-reads the item in Initialize() and clones by taking one more reference;
// - detached: built from values (the stream decoders, tests); no handle, disposing does
//   nothing, Clone() copies the scalars and shares the element objects; a cloned frame
//   carries no pixel buffer.
//
// An event payload is lent to the handlers for the event only; whoever keeps data beyond
// it keeps a Clone() and disposes that clone when it is replaced.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tracking/model/resources.h"
#include "tracking/model/types.h"

namespace velkora {

using NativeResources::Deleter;
using NativeResources::PooledUnmanagedResource;

class SkeletonData : public PooledUnmanagedResource {
 public:
  using SkeletonList = std::vector<std::shared_ptr<Skeleton>>;

  SkeletonData() = default;
  SkeletonData(SkeletonList skeletons, uint64_t timestamp)
      : skeletons_(std::move(skeletons)), timestamp_(timestamp) {}

  int NumUsers() const { return static_cast<int>(skeletons_.size()); }
  int NumJoints() const { return numJoints_; }
  const SkeletonList& Skeletons() const { return skeletons_; }
  uint64_t Timestamp() const { return timestamp_; }
  void SetSkeletons(SkeletonList skeletons) { skeletons_ = std::move(skeletons); }
  void SetTimestamp(uint64_t timestamp) { timestamp_ = timestamp; }

  // The first skeleton whose ID is id, or null.
  std::shared_ptr<Skeleton> GetSkeletonByID(int id) const;

  // Re-reads everything from the engine handle; nothing to do for detached data.
  virtual void Initialize() {}
  virtual std::shared_ptr<SkeletonData> Clone() const;

 protected:
  SkeletonData(NativeHandle handle, Deleter deleter) : PooledUnmanagedResource(handle, deleter) {}

  const int numJoints_ = kJointTypeCount;
  SkeletonList skeletons_;
  uint64_t timestamp_ = 0;
};

// Rows x Cols pixels of T in row-major order.
template <class T>
class Frame : public PooledUnmanagedResource {
 public:
  using Pixel = T;

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  uint64_t ID() const { return id_; }
  uint64_t Timestamp() const { return timestamp_; }
  // Address of pixel 0, or null when the frame carries no pixel buffer. An engine-backed
  // frame stops exposing the engine's buffer once it is disposed.
  const T* Data() const { return (HasHandle() || !pixels_.empty()) ? data_ : nullptr; }
  size_t DataSize() const {
    return static_cast<size_t>(rows_ > 0 ? rows_ : 0) * static_cast<size_t>(cols_ > 0 ? cols_ : 0) *
           sizeof(T);
  }
  size_t PixelCount() const { return DataSize() / sizeof(T); }

  // One pixel, by row-major index or by row and column. Throws std::out_of_range outside
  // the frame or when the frame has no pixels to read.
  T GetValue(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= PixelCount()) {
      throw std::out_of_range("Pixel index " + std::to_string(index) + " is outside the frame");
    }
    return ReadPixel(index);
  }
  T GetValue(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
      throw std::out_of_range("Pixel (" + std::to_string(row) + ", " + std::to_string(col) +
                              ") is outside the frame");
    }
    return ReadPixel(row, col);
  }
  T operator[](int index) const { return GetValue(index); }
  T operator()(int row, int col) const { return GetValue(row, col); }
  T GetAt(int index) const { return GetValue(index); }
  T GetAt(int row, int col) const { return GetValue(row, col); }

 protected:
  Frame() = default;
  // Detached frame; pixels is empty (no buffer) or holds exactly rows * cols values.
  Frame(int rows, int cols, uint64_t id, uint64_t timestamp, std::vector<T> pixels)
      : rows_(rows), cols_(cols), id_(id), timestamp_(timestamp), pixels_(std::move(pixels)) {
    if (rows < 0 || cols < 0) throw std::invalid_argument("Frame size must not be negative");
    if (!pixels_.empty() && pixels_.size() != PixelCount()) {
      throw std::invalid_argument("Pixel buffer does not match the frame size");
    }
    data_ = pixels_.empty() ? nullptr : pixels_.data();
  }
  Frame(NativeHandle handle, Deleter deleter) : PooledUnmanagedResource(handle, deleter) {}

  // Engine-backed frames read pixels through the engine; detached ones from Data().
  virtual T ReadPixel(int index) const {
    const T* pixels = Data();
    if (pixels == nullptr) throw std::out_of_range("The frame has no pixel buffer");
    return pixels[index];
  }
  virtual T ReadPixel(int row, int col) const { return ReadPixel(row * cols_ + col); }

  // Copies the frame header (not the pixels) into a detached copy.
  void CopyHeaderTo(Frame& other) const {
    other.rows_ = rows_;
    other.cols_ = cols_;
    other.id_ = id_;
    other.timestamp_ = timestamp_;
  }

  int rows_ = 0;
  int cols_ = 0;
  uint64_t id_ = 0;
  uint64_t timestamp_ = 0;
  const T* data_ = nullptr;  // engine buffer, or pixels_ of a detached frame
  std::vector<T> pixels_;
};

// Depth in millimetres.
class DepthFrame : public Frame<uint16_t> {
 public:
  DepthFrame() = default;
  DepthFrame(int rows, int cols, uint64_t id, uint64_t timestamp, std::vector<uint16_t> pixels = {})
      : Frame(rows, cols, id, timestamp, std::move(pixels)) {}

  virtual void Initialize() {}
  virtual std::shared_ptr<DepthFrame> Clone() const;

 protected:
  DepthFrame(NativeHandle handle, Deleter deleter) : Frame(handle, deleter) {}
};

// Colour pixels, 3 bytes each (blue, green, red).
class ColorFrame : public Frame<Color3> {
 public:
  ColorFrame() = default;
  ColorFrame(int rows, int cols, uint64_t id, uint64_t timestamp, std::vector<Color3> pixels = {})
      : Frame(rows, cols, id, timestamp, std::move(pixels)) {}

  virtual void Initialize() {}
  virtual std::shared_ptr<ColorFrame> Clone() const;

 protected:
  ColorFrame(NativeHandle handle, Deleter deleter) : Frame(handle, deleter) {}
};

// User labels per pixel (0 = no user), the users and the floor plane.
class UserFrame : public Frame<uint16_t> {
 public:
  UserFrame() = default;
  UserFrame(int rows, int cols, uint64_t id, uint64_t timestamp, std::vector<uint16_t> pixels = {})
      : Frame(rows, cols, id, timestamp, std::move(pixels)) {}

  int NumUsers() const { return static_cast<int>(users_.size()); }
  const std::vector<User>& Users() const { return users_; }
  const Vector3& Floor() const { return floor_; }
  const Vector3& FloorNormal() const { return floorNormal_; }
  void SetUsers(std::vector<User> users) { users_ = std::move(users); }
  void SetFloor(const Vector3& point, const Vector3& normal) {
    floor_ = point;
    floorNormal_ = normal;
  }

  // The user with that ID, or a user whose every field is zero.
  User GetUserByID(int id) const;

  virtual void Initialize() {}
  virtual std::shared_ptr<UserFrame> Clone() const;

 protected:
  UserFrame(NativeHandle handle, Deleter deleter) : Frame(handle, deleter) {}

  std::vector<User> users_;
  Vector3 floor_;
  Vector3 floorNormal_;
};

class HandTrackerData : public PooledUnmanagedResource {
 public:
  using HandsList = std::vector<std::shared_ptr<UserHands>>;

  HandTrackerData() = default;
  HandTrackerData(HandsList usersHands, uint64_t timestamp)
      : usersHands_(std::move(usersHands)), timestamp_(timestamp) {}

  uint64_t Timestamp() const { return timestamp_; }
  const HandsList& UsersHands() const { return usersHands_; }
  int NumUsers() const { return static_cast<int>(usersHands_.size()); }
  void SetUsersHands(HandsList hands) { usersHands_ = std::move(hands); }
  void SetTimestamp(uint64_t timestamp) { timestamp_ = timestamp; }

  // The first entry whose UserId is id, or null.
  std::shared_ptr<UserHands> GetUserHandsByID(int id) const;

  virtual void Initialize() {}
  virtual std::shared_ptr<HandTrackerData> Clone() const;

 protected:
  HandTrackerData(NativeHandle handle, Deleter deleter)
      : PooledUnmanagedResource(handle, deleter) {}

  HandsList usersHands_;
  uint64_t timestamp_ = 0;
};

// The gestures reported in one update.
class GestureData : public PooledUnmanagedResource {
 public:
  GestureData() = default;
  GestureData(std::vector<Gesture> gestures, uint64_t timestamp)
      : gestures_(std::move(gestures)), timestamp_(timestamp) {}

  uint64_t Timestamp() const { return timestamp_; }
  const std::vector<Gesture>& Gestures() const { return gestures_; }
  int NumGestures() const { return static_cast<int>(gestures_.size()); }
  void SetGestures(std::vector<Gesture> gestures) { gestures_ = std::move(gestures); }
  void SetTimestamp(uint64_t timestamp) { timestamp_ = timestamp; }

  virtual void Initialize() {}
  virtual std::shared_ptr<GestureData> Clone() const;

 protected:
  GestureData(NativeHandle handle, Deleter deleter) : PooledUnmanagedResource(handle, deleter) {}

  std::vector<Gesture> gestures_;
  uint64_t timestamp_ = 0;
};

// The user-state changes reported in one update.
class UserStateData : public PooledUnmanagedResource {
 public:
  UserStateData() = default;
  UserStateData(std::vector<UserState> states, uint64_t timestamp)
      : userStates_(std::move(states)), timestamp_(timestamp) {}

  uint64_t Timestamp() const { return timestamp_; }
  const std::vector<UserState>& UserStates() const { return userStates_; }
  int NumUserStates() const { return static_cast<int>(userStates_.size()); }
  void SetUserStates(std::vector<UserState> states) { userStates_ = std::move(states); }
  void SetTimestamp(uint64_t timestamp) { timestamp_ = timestamp; }

  virtual void Initialize() {}
  virtual std::shared_ptr<UserStateData> Clone() const;

 protected:
  UserStateData(NativeHandle handle, Deleter deleter) : PooledUnmanagedResource(handle, deleter) {}

  std::vector<UserState> userStates_;
  uint64_t timestamp_ = 0;
};

// The gesture progress of every user, one entry per user.
class UserGesturesStateData : public PooledUnmanagedResource {
 public:
  UserGesturesStateData() = default;
  UserGesturesStateData(std::vector<UserGesturesState> states, uint64_t timestamp)
      : userGesturesStates_(std::move(states)), timestamp_(timestamp) {}

  uint64_t Timestamp() const { return timestamp_; }
  const std::vector<UserGesturesState>& UserGesturesStates() const { return userGesturesStates_; }
  int NumUsersGesturesStates() const { return static_cast<int>(userGesturesStates_.size()); }
  void SetUserGesturesStates(std::vector<UserGesturesState> states) {
    userGesturesStates_ = std::move(states);
  }
  void SetTimestamp(uint64_t timestamp) { timestamp_ = timestamp; }

  virtual void Initialize() {}
  virtual std::shared_ptr<UserGesturesStateData> Clone() const;

 protected:
  UserGesturesStateData(NativeHandle handle, Deleter deleter)
      : PooledUnmanagedResource(handle, deleter) {}

  std::vector<UserGesturesState> userGesturesStates_;
  uint64_t timestamp_ = 0;
};

}  // namespace velkora
