#pragma once
// Engine-backed data: each wrapper owns exactly one engine reference on one data handle,
// taken when it is made and released once by Dispose() or by its destructor. Wrappers are
// made only through ObjectPool::Get<T>(handle).
//
// Making a wrapper stores the handle with the family's release function, reads the item
// (initializeByPtr) and then adds one reference. Clone() makes a new wrapper on the same
// handle the same way; Initialize() reads the item again without a new reference and
// reuses the arrays when the element count has not changed.

#include <memory>
#include <optional>
#include <stdexcept>

#include "tracking/model/containers.h"
#include "tracking/model/exceptions.h"
#include "tracking/model/issues.h"

namespace velkora {

class ObjectPool {
 public:
  // A new wrapper of type T on handle; ArgumentNullException for a zero handle.
  template <class T>
  static std::shared_ptr<T> Get(NativeHandle handle) {
    if (handle == 0) throw ArgumentNullException("handle");
    return std::shared_ptr<T>(new T(handle));
  }
  // Disposes the wrapper (releases its engine reference).
  template <class T>
  static void Release(const std::shared_ptr<T>& wrapper) {
    if (wrapper) wrapper->Dispose();
  }
};

class NativeDepthFrame : public DepthFrame {
 public:
  static void FrameDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<DepthFrame> Clone() const override;

 protected:
  uint16_t ReadPixel(int index) const override;
  uint16_t ReadPixel(int row, int col) const override;

 private:
  friend class ObjectPool;
  explicit NativeDepthFrame(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeColorFrame : public ColorFrame {
 public:
  static void FrameDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<ColorFrame> Clone() const override;

 protected:
  Color3 ReadPixel(int index) const override;
  Color3 ReadPixel(int row, int col) const override;

 private:
  friend class ObjectPool;
  explicit NativeColorFrame(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeUserFrame : public UserFrame {
 public:
  static void FrameDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<UserFrame> Clone() const override;

 protected:
  uint16_t ReadPixel(int index) const override;
  uint16_t ReadPixel(int row, int col) const override;

 private:
  friend class ObjectPool;
  explicit NativeUserFrame(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeSkeletonData : public SkeletonData {
 public:
  static void DataDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  // A new wrapper on the same handle with its own reference. The engine's item does not
  // change once made, so the copy takes what this one read (skeletons copied, not shared)
  // instead of reading every joint through the engine again.
  std::shared_ptr<SkeletonData> Clone() const override;

 private:
  friend class ObjectPool;
  explicit NativeSkeletonData(NativeHandle handle);
  NativeSkeletonData(const NativeSkeletonData& read, NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeHandTrackerData : public HandTrackerData {
 public:
  static void DataDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<HandTrackerData> Clone() const override;

 private:
  friend class ObjectPool;
  explicit NativeHandTrackerData(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeGestureData : public GestureData {
 public:
  static void DataDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<GestureData> Clone() const override;

 private:
  friend class ObjectPool;
  explicit NativeGestureData(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeUserStateData : public UserStateData {
 public:
  static void DataDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<UserStateData> Clone() const override;

 private:
  friend class ObjectPool;
  explicit NativeUserStateData(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

class NativeUserGesturesStateData : public UserGesturesStateData {
 public:
  static void DataDeleter(NativeHandle handle);
  void Initialize() override { initializeByPtr(Handle()); }
  std::shared_ptr<UserGesturesStateData> Clone() const override;

 private:
  friend class ObjectPool;
  explicit NativeUserGesturesStateData(NativeHandle handle);
  void initializeByPtr(NativeHandle handle);
};

// Issues are asked for on demand; nothing is read up front.
class NativeIssuesData : public issues::IssuesData {
 public:
  static void DataDeleter(NativeHandle handle);
  std::shared_ptr<issues::IssuesData> Clone() const override;

 protected:
  std::optional<issues::SensorIssue> FindSensorIssue() const override;
  std::optional<issues::OcclusionIssue> FindOcclusionIssue(int userId) const override;
  std::optional<issues::FrameBorderIssue> FindFrameBorderIssue(int userId) const override;

 private:
  friend class ObjectPool;
  explicit NativeIssuesData(NativeHandle handle);
};

}  // namespace velkora
