#pragma once
// The one behaviour that owns the tracking runtime for the whole application.
//
// At creation it asks for the Android permissions, runs the tracking SDK's start-up
// (VelkoraLoader) and, when the tracking software is present, initialises the runtime,
// creates the six modules, starts the engine and listens to the modules it is switched to.
// Every frame it pumps the runtime once. Each frame a module delivers is cloned into a
// process-wide slot and re-raised on the manager's static event, so the rest of the game
// reads or subscribes here and never to the modules.
//
// The stored copies belong to the manager: a listener gets the manager's copy, must not
// dispose it, and may use it until the next frame of that kind, until the module is
// switched off, or until the runtime is released. At most one copy of each kind is held.
//
// Everything runs on the main thread; the static events' listener lists are replaced
// copy-on-write, so subscribing from another thread is safe.

#include <memory>

#include "platform/core/event.h"
#include "platform/engine/engine.h"
#include "services/velkora_init_state.h"
#include "tracking/model/containers.h"
#include "tracking/runtime/modules.h"
#include "tracking/runtime/velkora.h"

namespace cr {

// Which network sensor a desktop host reaches.
enum class WifiConnect : int32_t {
  none = 0,
  Sensaro = 1,  // at "192.168.1.1"
  Pellavo = 2,  // the second sensor model, at "192.168.43.1"
};

class VelkoraManager : public Behaviour {
  CR_TYPE_NAME(VelkoraManager)

 public:
  using OnNewGestureHandler = Delegate<void(velkora::Gesture)>;

  // ---- settings (per scene)
  bool depthModuleOn = true;
  bool colorModuleOn = true;
  bool userTrackerModuleOn = true;  // also needed for floor tracking
  bool skeletonTrackerModuleOn = true;
  bool gesturesRecognizerModuleOn = true;
  bool handsTrackerModuleOn = true;
  // Network sensor; acted on only in the development editor and desktop builds.
  WifiConnect wifiConnect = WifiConnect::none;
  bool runInBackground = false;
  // The start-up result, stored at creation.
  VelkoraInitState initState = INIT_VELKORA_MANAGER_NOT_INSTALLED;
  // Raised once with the start-up result, when the scene gave one.
  std::shared_ptr<InitEvent> initEvent;

  // ---- the singleton
  // A manager that wakes while one kept from an earlier scene exists gives that one its
  // module switches (the scene's settings above) and removes itself; the kept one goes on
  // owning and pumping the runtime.
  // The known manager, else one found in the loaded scenes, else a new one on a node
  // "VelkoraManager". The first call that finds or creates it makes it survive scene
  // changes. Needs a current engine.
  static VelkoraManager& Instance();

  // ---- the static slots (empty before initialisation, after a release, and for a module
  // that is switched off until its next frame arrives)
  static std::shared_ptr<velkora::DepthSensor> DepthSensor() { return depthSensor_; }
  static std::shared_ptr<velkora::ColorSensor> ColorSensor() { return colorSensor_; }
  static std::shared_ptr<velkora::UserTracker> UserTracker() { return userTracker_; }
  static std::shared_ptr<velkora::SkeletonTracker> SkeletonTracker() { return skeletonTracker_; }
  static std::shared_ptr<velkora::GestureRecognizer> GestureRecognizer() {
    return gestureRecognizer_;
  }
  static std::shared_ptr<velkora::HandTracker> HandTracker() { return handTracker_; }
  static std::shared_ptr<velkora::DepthFrame> DepthFrame() { return depthFrame_; }
  static std::shared_ptr<velkora::ColorFrame> ColorFrame() { return colorFrame_; }
  static std::shared_ptr<velkora::UserFrame> UserFrame() { return userFrame_; }
  static std::shared_ptr<velkora::SkeletonData> SkeletonData() { return skeletonData_; }
  static std::shared_ptr<velkora::HandTrackerData> HandTrackerData() { return handTrackerData_; }
  // The current user's hands from the latest hand data (null: no current user, or no
  // hands for it). The name begins with the Cyrillic capital Es; CurrentHands is the same
  // slot spelled in Latin letters.
  static std::shared_ptr<velkora::UserHands> СurrentHands() { return currentHands_; }
  static std::shared_ptr<velkora::UserHands> CurrentHands() { return currentHands_; }
  // The start-up bridge's state (not the instance field).
  static VelkoraInitState InitState();

  // ---- the static events
  static inline Event<const std::shared_ptr<velkora::DepthFrame>&> onDepthUpdate;
  static inline Event<const std::shared_ptr<velkora::ColorFrame>&> onColorUpdate;
  static inline Event<const std::shared_ptr<velkora::UserFrame>&> onUserTrackerUpdate;
  static inline Event<const std::shared_ptr<velkora::SkeletonData>&> onSkeletonTrackerUpdate;
  static inline Event<const std::shared_ptr<velkora::HandTrackerData>&> onHandsTrackerUpdate;
  static inline Event<velkora::Gesture> onNewGesture;

  // ---- operations
  // Applies module states: a module whose state changes gets an empty slot and is
  // listened to (on) or not (off). Does nothing before the modules exist.
  void ChangeModulsState(bool skel, bool hand, bool depth, bool color, bool gest, bool user);
  void StartVelkora();
  // As a pause, but without the pause flag; StartVelkora brings tracking back.
  void StopVelkora();
  // Listen to depth, colour and user frames (the sensor image display), or stop; the
  // skeleton, hand and gesture subscriptions stay as they are.
  void DepthModuleStart();
  void DepthModuleClose();
  // Unsubscribes everything, empties the slots and module handles, releases the runtime.
  void CloseUserGen();

  bool pauseState() const { return pauseState_; }
  // The previous-state flags, in ChangeModulsState's argument order.
  struct ModuleFlags {
    bool skel = false, hand = false, depth = false, color = false, gest = false, user = false;
    bool operator==(const ModuleFlags&) const = default;
  };
  ModuleFlags AppliedModuleStates() const {
    return {prevSkel, prevHand, prevDepth, prevColor, prevGest, prevUser};
  }

  // Empties every static slot (disposing the stored copies), drops the singleton and
  // clears the static events. For tests: the slots are process-wide.
  static void ResetForTests();

  // ---- lifecycle
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  // The manager kept across scene changes from an earlier scene, other than this one.
  VelkoraManager* KeptManager() const;
  // Takes the six module switches of a later scene's copy and listens accordingly.
  void TakeModuleSwitches(const VelkoraManager& copy);
  void RequestPermissions();
  void VelkoraInit();
  Routine RestartVelkora();

  // Module frame handlers, called from inside Velkora::Update().
  void OnDepth(const std::shared_ptr<velkora::DepthFrame>& frame);
  void OnColor(const std::shared_ptr<velkora::ColorFrame>& frame);
  void OnUser(const std::shared_ptr<velkora::UserFrame>& frame);
  void OnSkeleton(const std::shared_ptr<velkora::SkeletonData>& data);
  void OnHands(const std::shared_ptr<velkora::HandTrackerData>& data);
  void OnGestures(const std::shared_ptr<velkora::GestureData>& data);

  static void EmptyDataSlots();

  bool prevSkel = false;
  bool prevHand = false;
  bool prevDepth = false;
  bool prevColor = false;
  bool prevGest = false;
  bool prevUser = false;
  bool pauseState_ = false;
  bool removed_ = false;  // a later copy that gave way to the kept manager

  static inline Ref<VelkoraManager> instance_;
  static inline std::shared_ptr<velkora::DepthSensor> depthSensor_;
  static inline std::shared_ptr<velkora::ColorSensor> colorSensor_;
  static inline std::shared_ptr<velkora::UserTracker> userTracker_;
  static inline std::shared_ptr<velkora::SkeletonTracker> skeletonTracker_;
  static inline std::shared_ptr<velkora::GestureRecognizer> gestureRecognizer_;
  static inline std::shared_ptr<velkora::HandTracker> handTracker_;
  static inline std::shared_ptr<velkora::DepthFrame> depthFrame_;
  static inline std::shared_ptr<velkora::ColorFrame> colorFrame_;
  static inline std::shared_ptr<velkora::UserFrame> userFrame_;
  static inline std::shared_ptr<velkora::SkeletonData> skeletonData_;
  static inline std::shared_ptr<velkora::HandTrackerData> handTrackerData_;
  static inline std::shared_ptr<velkora::UserHands> currentHands_;
};

}  // namespace cr
