/*
 * Turns engine item handles into wrappers and raises the module events with them, so code written
 * against the module interfaces can run without a sensor. Each module owns a ModuleSeat, which
 * ties it to the shared core under its class name. Subscribing and unsubscribing reach the core
 * through the hooks that SCRIPTED_CONNECTION adds, and the Deliver methods push one item per call
 * through to the handlers. Settings such as mirroring or the tracked users are only remembered and
 * do not change what is delivered.
 */
#pragma once
// Inside the scripted engine: its six modules. Each counts itself live while it exists,
// joins its class's receiver list while subscribed, and delivers an item the way the native
// modules do: a new wrapper stored as the latest item, signalled, then disposed.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tracking/runtime/modules.h"
#include "tracking/runtime/testing/scripted_core.h"
#include "tracking/runtime/testing/scripted_data.h"

namespace velkora::testing {

// The bookkeeping every scripted module shares: its class name, the live count, and
// connection through the engine's receiver lists.
class ModuleSeat {
 public:
  // The class name is the key for both the live count and the receiver lists, so it must match the
  // names that ScriptedEngine's counters are asked for.
  ModuleSeat(std::shared_ptr<ScriptedCore> core, std::string cls)
      : core_(std::move(core)), cls_(std::move(cls)) {
    // The check precedes the count: if it throws, this object's destructor never runs, and a count
    // already raised would stay raised.
    core_->CheckCreate(cls_);
    ++core_->live[cls_];
  }
  // As a member of the module, the seat is destroyed after the module's destructor body, so the
  // module has already disconnected when the live count drops.
  ~ModuleSeat() { --core_->live[cls_]; }
  ScriptedCore& core() const { return *core_; }
  // Gives wrappers the owning pointer; core() is for calls made while the module itself exists.
  const std::shared_ptr<ScriptedCore>& shared() const { return core_; }
  const std::string& cls() const { return cls_; }

 private:
  std::shared_ptr<ScriptedCore> core_;
  std::string cls_;
};

// One counter serves all module classes, so two modules of different classes also get different
// handles: the first gets 0x100, the next 0x101.
inline NativeHandle NextModuleHandle() {
  static NativeHandle next = 0x100;
  return next++;
}

// Connection code repeated in each module class, since the hooks must pass that class's own this
// pointer. DisconnectOnDestruction has to be called from the concrete class's destructor: once
// that has finished, virtual calls no longer reach this unsubscribeImpl and seat_ is gone. The
// macro ends in a public section, so members written after it are public.
#define SCRIPTED_CONNECTION                                                       \
 protected:                                                                       \
  void subscribeImpl() override { seat_.core().Connect(seat_.cls(), this); }      \
  void unsubscribeImpl() override { seat_.core().Disconnect(seat_.cls(), this); } \
                                                                                  \
 private:                                                                         \
  void DisconnectOnDestruction() {                                                \
    if (IsSubscribed()) Disconnect();                                             \
  }                                                                               \
  ModuleSeat seat_;                                                               \
                                                                                  \
 public:

// Depth is the one scripted module here that can also be polled, through GetDepthFrame, besides
// being delivered to.
class ScriptedDepthSensor : public DepthSensor {
 public:
  explicit ScriptedDepthSensor(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "DepthSensor") {
    ptr = NextModuleHandle();
    // The mode is fixed rather than taken from the script's rows and cols, and it must be set
    // before the intrinsics are computed from it.
    mode = OutputMode{30, 640, 480, 1.0f};
    ComputeIntrinsics(mode);
  }
  ~ScriptedDepthSensor() override { DisconnectOnDestruction(); }
  bool IsMirror() override { return mirror_; }
  void SetMirror(bool mirror) override { mirror_ = mirror; }
  // Builds a new wrapper on each call while the core has a latest depth handle; otherwise it
  // returns the stored frame unchanged, which may be null. No delivery guard is used, so the
  // wrapper is not disposed on return and the caller can read it.
  std::shared_ptr<DepthFrame> GetDepthFrame() override {
    PollingRead();
    if (auto it = seat_.core().latest.find(DataKind::Depth); it != seat_.core().latest.end()) {
      frame = std::make_shared<ScriptedFrame<DepthFrame>>(seat_.shared(), it->second);
    }
    return frame;
  }
  // The frame is stored before the signal, so a handler that reads the module's latest item finds
  // the one it was given. The guard disposes the item on leaving the scope, even if a handler
  // throws, so handlers must take what they need during the call. The other modules' deliveries
  // follow the same order.
  void Deliver(NativeHandle handle) {
    std::shared_ptr<DepthFrame> item =
        std::make_shared<ScriptedFrame<DepthFrame>>(seat_.shared(), handle);
    frame = item;
    DisposeAfterDelivery<DepthFrame> guard{item};
    SignalOnUpdate(item);
  }

 private:
  bool mirror_ = false;
  SCRIPTED_CONNECTION
};

// Sets the same fixed mode as the depth sensor but computes no intrinsics.
class ScriptedColorSensor : public ColorSensor {
 public:
  explicit ScriptedColorSensor(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "ColorSensor") {
    ptr = NextModuleHandle();
    mode = OutputMode{30, 640, 480, 1.0f};
  }
  ~ScriptedColorSensor() override { DisconnectOnDestruction(); }
  void Deliver(NativeHandle handle) {
    std::shared_ptr<ColorFrame> item =
        std::make_shared<ScriptedFrame<ColorFrame>>(seat_.shared(), handle);
    frame = item;
    DisposeAfterDelivery<ColorFrame> guard{item};
    SignalOnUpdate(item);
  }
  SCRIPTED_CONNECTION
};

// Besides frames, it passes on new-user and lost-user reports, which carry only the user's ID and
// need no wrapper or disposal.
class ScriptedUserTracker : public UserTracker {
 public:
  explicit ScriptedUserTracker(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "UserTracker") {
    ptr = NextModuleHandle();
  }
  ~ScriptedUserTracker() override { DisconnectOnDestruction(); }
  float GetProcessingTime() override { return 1.5f; }
  void Deliver(NativeHandle handle) {
    std::shared_ptr<UserFrame> item =
        std::make_shared<ScriptedFrame<UserFrame>>(seat_.shared(), handle);
    frame = item;
    DisposeAfterDelivery<UserFrame> guard{item};
    SignalOnUpdate(item);
  }
  void NewUser(int id) { SignalOnNewUser(id); }
  void LostUser(int id) { SignalOnLostUser(id); }
  SCRIPTED_CONNECTION
};

// Keeps the tracking settings so that they can be read back. Deliver consults none of them: a user
// who was never passed to StartTracking is not filtered out here.
class ScriptedSkeletonTracker : public SkeletonTracker {
 public:
  explicit ScriptedSkeletonTracker(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "SkeletonTracker") {
    ptr = NextModuleHandle();
  }
  ~ScriptedSkeletonTracker() override { DisconnectOnDestruction(); }
  void SetNumActiveUsers(int count) override { numActiveUsers_ = count; }
  bool IsAutoTracking() override { return autoTracking_; }
  void SetAutoTracking(bool enabled) override { autoTracking_ = enabled; }
  bool IsTracking(int userID) override {
    return std::find(tracked_.begin(), tracked_.end(), userID) != tracked_.end();
  }
  // An ID is stored at most once: after StartTracking(3) twice, the list holds a single 3 and one
  // StopTracking(3) ends the tracking.
  void StartTracking(int userID) override {
    if (!IsTracking(userID)) tracked_.push_back(userID);
  }
  // Does nothing for an ID that is not tracked.
  void StopTracking(int userID) override { std::erase(tracked_, userID); }
  float GetProcessingTime() override { return 2.5f; }
  void Deliver(NativeHandle handle) {
    std::shared_ptr<SkeletonData> item =
        std::make_shared<ScriptedSkeletonData>(seat_.shared(), handle);
    skeletonData = item;
    DisposeAfterDelivery<SkeletonData> guard{item};
    SignalOnSkeletonUpdate(item);
  }
  void NewUser(int id) { SignalOnNewUser(id); }
  void LostUser(int id) { SignalOnLostUser(id); }

 private:
  int numActiveUsers_ = 1;
  bool autoTracking_ = true;
  std::vector<int> tracked_;
  SCRIPTED_CONNECTION
};

class ScriptedHandTracker : public HandTracker {
 public:
  explicit ScriptedHandTracker(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "HandTracker") {
    ptr = NextModuleHandle();
  }
  ~ScriptedHandTracker() override { DisconnectOnDestruction(); }
  float GetProcessingTime() override { return 0.5f; }
  void Deliver(NativeHandle handle) {
    std::shared_ptr<HandTrackerData> item =
        std::make_shared<ScriptedHandTrackerData>(seat_.shared(), handle);
    handTrackerData = item;
    DisposeAfterDelivery<HandTrackerData> guard{item};
    SignalOnUpdate(item);
  }
  SCRIPTED_CONNECTION
};

// Handles three kinds of item, each with its own latest-item field and its own event, so one
// update can reach it up to three times.
class ScriptedGestureRecognizer : public GestureRecognizer {
 public:
  explicit ScriptedGestureRecognizer(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "GestureRecognizer") {
    ptr = NextModuleHandle();
  }
  ~ScriptedGestureRecognizer() override { DisconnectOnDestruction(); }
  float GetProcessingTime() override { return 0.25f; }
  void SetControlGesturesStatus(bool enabled) override { controlGestures_ = enabled; }
  void DeliverNewGestures(NativeHandle handle) {
    std::shared_ptr<GestureData> item =
        std::make_shared<ScriptedValueData<GestureData>>(seat_.shared(), handle);
    gestureData = item;
    DisposeAfterDelivery<GestureData> guard{item};
    SignalOnNewGestures(item);
  }
  void DeliverUserStates(NativeHandle handle) {
    std::shared_ptr<UserStateData> item =
        std::make_shared<ScriptedValueData<UserStateData>>(seat_.shared(), handle);
    userStateData = item;
    DisposeAfterDelivery<UserStateData> guard{item};
    SignalOnUsersStateChanged(item);
  }
  void DeliverGestureStates(NativeHandle handle) {
    userGesturesStateData =
        std::make_shared<ScriptedValueData<UserGesturesStateData>>(seat_.shared(), handle);
    DisposeAfterDelivery<UserGesturesStateData> guard{userGesturesStateData};
    SignalOnUpdate(userGesturesStateData);
  }

 private:
  bool controlGestures_ = false;
  SCRIPTED_CONNECTION
};

#undef SCRIPTED_CONNECTION

}  // namespace velkora::testing
