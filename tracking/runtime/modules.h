#pragma once
// The seven tracking modules. Each class is the base its variants (native engine or network
// stream) derive from; Create() returns the variant that matches Velkora's mode.
//
// Event payloads are lent to the handlers for the duration of the event; a handler that
// keeps the data keeps a Clone() and disposes it when it is replaced.

#include <cstdint>
#include <memory>

#include "tracking/model/containers.h"
#include "tracking/model/issues.h"
#include "tracking/runtime/module.h"

namespace velkora {

class DepthSensor : public Module {
 public:
  using OnUpdate = cr::Delegate<void(const std::shared_ptr<DepthFrame>&)>;

  static std::shared_ptr<DepthSensor> Create();

  ModuleEvent<const std::shared_ptr<DepthFrame>&> OnUpdateEvent{this};

  virtual bool IsMirror() = 0;
  virtual void SetMirror(bool mirror) = 0;
  // Polling read: connects if needed, stamps the poll, returns the latest frame (or null).
  virtual std::shared_ptr<DepthFrame> GetDepthFrame();
  OutputMode GetOutputMode() const { return mode; }

  // Depth-image pixels and depth (mm) to real coordinates (mm), and back.
  Vector3 ConvertProjToRealCoords(int x, int y, uint16_t depth);
  Vector3 ConvertProjToRealCoords(const Vector3& projective);
  Vector3 ConvertRealToProjCoords(float x, float y, float z);
  Vector3 ConvertRealToProjCoords(const Vector3& real);

 protected:
  using Module::Module;
  // cX = XRes / 2, cY = YRes / 2, fX = fY = cX / tan(HFOV / 2).
  void ComputeIntrinsics(const OutputMode& outputMode);
  void SignalOnUpdate(const std::shared_ptr<DepthFrame>& data) {
    SignalUpdate(OnUpdateEvent, data);
  }

  std::shared_ptr<DepthFrame> frame;
  OutputMode mode;
  float cX = 0, cY = 0, fX = 0, fY = 0;
  Vector3 p;
};

class ColorSensor : public Module {
 public:
  using OnUpdate = cr::Delegate<void(const std::shared_ptr<ColorFrame>&)>;

  static std::shared_ptr<ColorSensor> Create();

  ModuleEvent<const std::shared_ptr<ColorFrame>&> OnUpdateEvent{this};

  virtual std::shared_ptr<ColorFrame> GetColorFrame();
  OutputMode GetOutputMode() const { return mode; }

 protected:
  using Module::Module;
  void SignalOnUpdate(const std::shared_ptr<ColorFrame>& data) {
    SignalUpdate(OnUpdateEvent, data);
  }

  std::shared_ptr<ColorFrame> frame;
  OutputMode mode;
};

class UserTracker : public Module {
 public:
  using OnUpdate = cr::Delegate<void(const std::shared_ptr<UserFrame>&)>;
  using OnNewUser = cr::Delegate<void(int)>;
  using OnLostUser = cr::Delegate<void(int)>;

  static std::shared_ptr<UserTracker> Create();

  ModuleEvent<const std::shared_ptr<UserFrame>&> OnUpdateEvent{this};
  ModuleEvent<int> OnNewUserEvent{this};
  ModuleEvent<int> OnLostUserEvent{this};

  virtual std::shared_ptr<UserFrame> GetUserFrame();
  virtual float GetProcessingTime() = 0;

 protected:
  using Module::Module;
  void SignalOnUpdate(const std::shared_ptr<UserFrame>& data) { SignalUpdate(OnUpdateEvent, data); }
  void SignalOnNewUser(int userID) { Signal(OnNewUserEvent, userID); }
  void SignalOnLostUser(int userID) { Signal(OnLostUserEvent, userID); }

  std::shared_ptr<UserFrame> frame;
};

class SkeletonTracker : public Module {
 public:
  using OnSkeletonUpdate = cr::Delegate<void(const std::shared_ptr<SkeletonData>&)>;
  using OnNewUser = cr::Delegate<void(SkeletonTracker&, int)>;
  using OnLostUser = cr::Delegate<void(SkeletonTracker&, int)>;

  static std::shared_ptr<SkeletonTracker> Create();

  ModuleEvent<const std::shared_ptr<SkeletonData>&> OnSkeletonUpdateEvent{this};
  ModuleEvent<SkeletonTracker&, int> OnNewUserEvent{this};
  ModuleEvent<SkeletonTracker&, int> OnLostUserEvent{this};

  virtual void SetNumActiveUsers(int count) = 0;
  virtual bool IsAutoTracking() = 0;
  virtual void SetAutoTracking(bool enabled) = 0;
  virtual bool IsTracking(int userID) = 0;
  virtual void StartTracking(int userID) = 0;
  virtual void StopTracking(int userID) = 0;
  virtual std::shared_ptr<SkeletonData> GetSkeletonData();
  virtual float GetProcessingTime() = 0;

 protected:
  using Module::Module;
  void SignalOnSkeletonUpdate(const std::shared_ptr<SkeletonData>& data) {
    SignalUpdate(OnSkeletonUpdateEvent, data);
  }
  void SignalOnNewUser(int userID) { Signal(OnNewUserEvent, *this, userID); }
  void SignalOnLostUser(int userID) { Signal(OnLostUserEvent, *this, userID); }

  std::shared_ptr<SkeletonData> skeletonData;
};

class HandTracker : public Module {
 public:
  using OnUpdate = cr::Delegate<void(const std::shared_ptr<HandTrackerData>&)>;

  static std::shared_ptr<HandTracker> Create();

  ModuleEvent<const std::shared_ptr<HandTrackerData>&> OnUpdateEvent{this};

  virtual std::shared_ptr<HandTrackerData> GetHandTrackerData();
  virtual float GetProcessingTime() = 0;

 protected:
  using Module::Module;
  void SignalOnUpdate(const std::shared_ptr<HandTrackerData>& data) {
    SignalUpdate(OnUpdateEvent, data);
  }

  std::shared_ptr<HandTrackerData> handTrackerData;
};

class GestureRecognizer : public Module {
 public:
  using OnNewGestures = cr::Delegate<void(const std::shared_ptr<GestureData>&)>;
  using OnUsersStateChanged = cr::Delegate<void(const std::shared_ptr<UserStateData>&)>;
  using OnUpdate = cr::Delegate<void(const std::shared_ptr<UserGesturesStateData>&)>;

  static std::shared_ptr<GestureRecognizer> Create();

  ModuleEvent<const std::shared_ptr<GestureData>&> OnNewGesturesEvent{this};
  ModuleEvent<const std::shared_ptr<UserStateData>&> OnUsersStateChangedEvent{this};
  ModuleEvent<const std::shared_ptr<UserGesturesStateData>&> OnUpdateEvent{this};

  virtual float GetProcessingTime() = 0;
  virtual void SetControlGesturesStatus(bool enabled) = 0;
  // Polling read of the stored latest new-gesture data.
  std::shared_ptr<GestureData> GetGestureData();

 protected:
  using Module::Module;
  void SignalOnNewGestures(const std::shared_ptr<GestureData>& data) {
    Signal(OnNewGesturesEvent, data);
  }
  void SignalOnUsersStateChanged(const std::shared_ptr<UserStateData>& data) {
    Signal(OnUsersStateChangedEvent, data);
  }
  void SignalOnUpdate(const std::shared_ptr<UserGesturesStateData>& data) {
    SignalUpdate(OnUpdateEvent, data);
  }

  std::shared_ptr<GestureData> gestureData;
  std::shared_ptr<UserStateData> userStateData;
  std::shared_ptr<UserGesturesStateData> userGesturesStateData;
};

// Issues: a plain handler list without subscription counting. Create() always returns the
// stream variant; with the native engine, issues reach the program through
// Velkora::onIssueUpdateEvent.
class IssueTracker : public Module {
 public:
  using OnUpdate = cr::Delegate<void(const std::shared_ptr<issues::IssuesData>&)>;

  static std::shared_ptr<IssueTracker> Create();

  cr::Event<const std::shared_ptr<issues::IssuesData>&> OnUpdateEvent;

  // The stored latest issues, without touching the subscription.
  virtual std::shared_ptr<issues::IssuesData> GetIssuesData() { return issuesData; }
  virtual float GetProcessingTime() = 0;

 protected:
  using Module::Module;
  void SignalOnUpdate(const std::shared_ptr<issues::IssuesData>& data) {
    if (!OnUpdateEvent.Empty()) OnUpdateEvent.Invoke(data);
  }

  std::shared_ptr<issues::IssuesData> issuesData;
};

}  // namespace velkora
