/*
 * Declares the engine-backed form of six modules, which work two ways: polling getters and
 * settings, and events pushed by the engine. For events, subscribeImpl hands the instance to its
 * class's Receivers registry, which has the first connected instance register the stored function
 * pointers with the engine. The engine then calls the static callbacks, which serve the whole
 * receiver list and not just the instance that registered. Each class has its own registry, so a
 * dispatch running for one class does not defer connections of another.
 */
#pragma once
// The native module variants: each instance owns one engine module (its handle in ptr),
// destroyed with the instance after it has been disconnected. All instances of a class
// share one callback registration (receivers.h); the static dispatch functions wrap each
// data item once per connected instance (one engine reference each), store it as that
// instance's latest item, deliver it and dispose it after the handlers returned.
//
// Polling reads ask the engine for its latest item and keep the wrapper as the latest item;
// the caller owns nothing and the wrapper releases its reference when it is destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "tracking/native/binding.h"
#include "tracking/native/receivers.h"
#include "tracking/runtime/modules.h"

namespace velkora {

// The private constructor leaves Create as the way to obtain an instance. The registry holds raw
// pointers and does not keep an instance alive, so an instance has to leave the registry before
// its memory goes.
class NativeDepthSensor : public DepthSensor {
 public:
  // Creates the engine module; throws the engine's error (with its message) on failure.
  static std::shared_ptr<NativeDepthSensor> Create();
  ~NativeDepthSensor() override;

  bool IsMirror() override;
  void SetMirror(bool mirror) override;
  std::shared_ptr<DepthFrame> GetDepthFrame() override;

  static void OnDepthSensorUpdateCallback(native::DataPtr dataPtr);

  // Null while no instance is connected, and also for the rest of a dispatch in which the main
  // instance was destroyed, because its successor is chosen only when the dispatch ends.
  static NativeDepthSensor* MainReciever() { return Registry::Main(); }
  static const std::vector<NativeDepthSensor*>& CallbackRecievers() { return Registry::List(); }

 protected:
  // Connect does not look for duplicates: connecting twice without a disconnect between would list
  // the instance twice. If registration throws, the instance becomes neither main nor listed.
  void subscribeImpl() override { Registry::Connect(this); }
  void unsubscribeImpl() override { Registry::Disconnect(this); }

 private:
  using Registry = native::Receivers<NativeDepthSensor>;
  // Lets the registry call the private RegisterCallbacks and UnregisterCallbacks.
  friend Registry;
  NativeDepthSensor() = default;
  // Has to register everything or nothing: the registry records the main instance only after this
  // returns, so a callback left behind by a failed attempt would have no main instance to
  // unregister it.
  void RegisterCallbacks();
  void UnregisterCallbacks();

  native::DataCallback onDepthSensorUpdate = &OnDepthSensorUpdateCallback;
  // Starts at 0. The registry asks only the instance that is becoming main to register.
  native::Connection callbackHandle = 0;
};

class NativeColorSensor : public ColorSensor {
 public:
  static std::shared_ptr<NativeColorSensor> Create();
  ~NativeColorSensor() override;

  std::shared_ptr<ColorFrame> GetColorFrame() override;

  static void OnColorSensorUpdateCallback(native::DataPtr dataPtr);

  static NativeColorSensor* MainReciever() { return Registry::Main(); }
  // Refers to the live list, which can hold null slots during a dispatch. The main instance need
  // not come first: with A, B and C connected, disconnecting A promotes B and moves it to the end,
  // giving C, B.
  static const std::vector<NativeColorSensor*>& CallbackRecievers() { return Registry::List(); }

 protected:
  void subscribeImpl() override { Registry::Connect(this); }
  // When the main instance leaves, the next one registers within this same call, so an error from
  // that registration can surface here.
  void unsubscribeImpl() override { Registry::Disconnect(this); }

 private:
  using Registry = native::Receivers<NativeColorSensor>;
  friend Registry;
  NativeColorSensor() = default;
  void RegisterCallbacks();
  void UnregisterCallbacks();

  native::DataCallback onColorSensorUpdate = &OnColorSensorUpdateCallback;
  native::Connection callbackHandle = 0;
};

class NativeUserTracker : public UserTracker {
 public:
  static std::shared_ptr<NativeUserTracker> Create();
  ~NativeUserTracker() override;

  std::shared_ptr<UserFrame> GetUserFrame() override;
  float GetProcessingTime() override;

  static void OnUserTrackerUpdateCallback(native::DataPtr dataPtr);
  // Carries only the user's ID and no module handle, unlike the skeleton tracker's version of this
  // event.
  static void OnNewUserCallback(int32_t userID);
  static void OnLostUserCallback(int32_t userID);

  static NativeUserTracker* MainReciever() { return Registry::Main(); }
  static const std::vector<NativeUserTracker*>& CallbackRecievers() { return Registry::List(); }

 protected:
  void subscribeImpl() override { Registry::Connect(this); }
  void unsubscribeImpl() override { Registry::Disconnect(this); }

 private:
  using Registry = native::Receivers<NativeUserTracker>;
  friend Registry;
  NativeUserTracker() = default;
  void RegisterCallbacks();
  // Can run inside an engine callback, because a main instance destroyed during a dispatch is
  // unregistered at once. The module handle must still be valid at that point.
  void UnregisterCallbacks();

  native::DataCallback onUserTrackerUpdate = &OnUserTrackerUpdateCallback;
  native::UserCallback onNewUser = &OnNewUserCallback;
  native::UserCallback onLostUser = &OnLostUserCallback;
  // One connection for each of the three callbacks above; they are registered and removed as a
  // group, on the main instance's module.
  native::Connection onUpdateCallbackHandle = 0;
  native::Connection onNewUserCallbackHandle = 0;
  native::Connection onLostUserCallbackHandle = 0;
};

class NativeSkeletonTracker : public SkeletonTracker {
 public:
  static std::shared_ptr<NativeSkeletonTracker> Create();
  ~NativeSkeletonTracker() override;

  void SetNumActiveUsers(int count) override;
  bool IsAutoTracking() override;
  void SetAutoTracking(bool enabled) override;
  bool IsTracking(int userID) override;
  void StartTracking(int userID) override;
  void StopTracking(int userID) override;
  std::shared_ptr<SkeletonData> GetSkeletonData() override;
  float GetProcessingTime() override;

  static void OnSkeletonUpdateCallback(native::DataPtr dataPtr);
  // The engine's module handle is not used: every connected tracker hears the event.
  static void OnNewUserCallback(native::ModulePtr modulePtr, int32_t userID);
  static void OnLostUserCallback(native::ModulePtr modulePtr, int32_t userID);

  static NativeSkeletonTracker* MainReciever() { return Registry::Main(); }
  static const std::vector<NativeSkeletonTracker*>& CallbackRecievers() { return Registry::List(); }

 protected:
  void subscribeImpl() override { Registry::Connect(this); }
  // Calls made during a dispatch are replayed in the order they came, so a connect followed by a
  // disconnect of the same tracker ends with it disconnected.
  void unsubscribeImpl() override { Registry::Disconnect(this); }

 private:
  using Registry = native::Receivers<NativeSkeletonTracker>;
  friend Registry;
  NativeSkeletonTracker() = default;
  void RegisterCallbacks();
  void UnregisterCallbacks();

  native::DataCallback onSkeletonUpdate = &OnSkeletonUpdateCallback;
  native::ModuleUserCallback onNewUser = &OnNewUserCallback;
  native::ModuleUserCallback onLostUser = &OnLostUserCallback;
  native::Connection onSkeletonUpdateCallbackHandle = 0;
  native::Connection onNewUserCallbackHandle = 0;
  native::Connection onLostUserCallbackHandle = 0;
};

class NativeHandTracker : public HandTracker {
 public:
  static std::shared_ptr<NativeHandTracker> Create();
  ~NativeHandTracker() override;

  std::shared_ptr<HandTrackerData> GetHandTrackerData() override;
  float GetProcessingTime() override;

  static void OnUpdateCallback(native::DataPtr dataPtr);

  static NativeHandTracker* MainReciever() { return Registry::Main(); }
  static const std::vector<NativeHandTracker*>& CallbackRecievers() { return Registry::List(); }

 protected:
  void subscribeImpl() override { Registry::Connect(this); }
  void unsubscribeImpl() override { Registry::Disconnect(this); }

 private:
  using Registry = native::Receivers<NativeHandTracker>;
  friend Registry;
  NativeHandTracker() = default;
  void RegisterCallbacks();
  void UnregisterCallbacks();

  // Holds the address of a static function, the same in every instance, so delivery does not
  // change when another instance takes over as main.
  native::DataCallback onUpdate = &OnUpdateCallback;
  native::Connection callbackHandle = 0;
};

// Declares no polling read of its own, unlike the other five classes: gesture data arrives through
// the three callbacks.
class NativeGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<NativeGestureRecognizer> Create();
  ~NativeGestureRecognizer() override;

  float GetProcessingTime() override;
  void SetControlGesturesStatus(bool enabled) override;

  static void OnNewGesturesCallback(native::DataPtr dataPtr);
  static void OnUsersStateChangedCallback(native::DataPtr dataPtr);
  static void OnUpdateCallback(native::DataPtr dataPtr);

  static NativeGestureRecognizer* MainReciever() { return Registry::Main(); }
  static const std::vector<NativeGestureRecognizer*>& CallbackRecievers() {
    return Registry::List();
  }

 protected:
  void subscribeImpl() override { Registry::Connect(this); }
  void unsubscribeImpl() override { Registry::Disconnect(this); }

 private:
  using Registry = native::Receivers<NativeGestureRecognizer>;
  friend Registry;
  NativeGestureRecognizer() = default;
  void RegisterCallbacks();
  void UnregisterCallbacks();

  native::DataCallback onNewGestures = &OnNewGesturesCallback;
  native::DataCallback onUsersStateChanged = &OnUsersStateChangedCallback;
  native::DataCallback onUpdate = &OnUpdateCallback;
  native::Connection onNewGestureCallbackHandle = 0;
  native::Connection onUserStateChangeCallbackHandle = 0;
  native::Connection onGesturesUpdateCallbackHandle = 0;
};

}  // namespace velkora
