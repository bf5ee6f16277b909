#include "services/velkora_manager.h"

#include <algorithm>
#include <vector>

#include "platform/android/android.h"
#include "platform/core/log.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"

namespace cr {
namespace {

constexpr int kTargetFrameRate = 60;
constexpr const char* kIpAddressKey = "Settings.IPAddress";
constexpr const char* kSensaroAddress = "192.168.1.1";
constexpr const char* kPellavoAddress = "192.168.43.1";

constexpr const char* kStartupPermissions[] = {
    android::kWriteExternalStorage,
    android::kReadExternalStorage,
    android::kAccessCoarseLocation,
};

// The stored copies whose raise is under way. A listener may switch its module off or
// stop the runtime, which empties the slot, while later listeners of the same raise still
// wait for that copy: a copy that leaves its slot during its own raise is given back when
// the raise ends.
std::vector<const void*>& CopiesBeingRaised() {
  static std::vector<const void*> copies;
  return copies;
}

bool BeingRaised(const void* copy) {
  return std::ranges::find(CopiesBeingRaised(), copy) != CopiesBeingRaised().end();
}

// Disposes the stored copy (giving its engine reference back) and empties the slot.
template <class T>
void Empty(std::shared_ptr<T>& slot) {
  if (slot && !BeingRaised(slot.get())) slot->Dispose();
  slot.reset();
}

// Replaces the stored copy with a clone of the lent frame: the old copy is released first,
// so at most one copy of each kind is held.
template <class T>
void Store(std::shared_ptr<T>& slot, const std::shared_ptr<T>& incoming) {
  Empty(slot);
  if (incoming) slot = incoming->Clone();
}

// Raises the event with the copy the slot holds now; every listener gets that copy, whatever
// earlier listeners do to the slot. When the copy is no longer stored afterwards (also when
// a listener threw), it goes back to the engine here.
template <class Frame>
void Raise(const Event<const std::shared_ptr<Frame>&>& event, const std::shared_ptr<Frame>& slot) {
  if (event.Empty()) return;
  struct Lend {
    const std::shared_ptr<Frame>& slot;
    const std::shared_ptr<Frame> copy;
    explicit Lend(const std::shared_ptr<Frame>& stored) : slot(stored), copy(stored) {
      CopiesBeingRaised().push_back(copy.get());
    }
    ~Lend() {
      auto& raised = CopiesBeingRaised();
      raised.erase(std::ranges::find(raised, copy.get()));
      if (copy && copy != slot && !BeingRaised(copy.get())) copy->Dispose();
    }
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;
  } lend(slot);
  event.Invoke(lend.copy);
}

bool NetworkSensorHost() {
  const HostKind host = Application::platform();
  return host == HostKind::Editor || host == HostKind::Desktop;
}

}  // namespace

// ---- the singleton

VelkoraManager& VelkoraManager::Instance() {
  if (VelkoraManager* known = instance_.Get()) return *known;
  Engine& engine = Engine::Current();
  VelkoraManager* manager = engine.FindObjectOfType<VelkoraManager>();
  if (manager == nullptr) {
    Node& node = engine.CreateNode(std::string(kTypeName));
    manager = &node.AddComponent<VelkoraManager>();
  }
  instance_ = manager;
  engine.DontDestroyOnLoad(manager->node());
  return *manager;
}

VelkoraInitState VelkoraManager::InitState() { return VelkoraLoader::initState(); }

// ---- start-up

void VelkoraManager::Awake() {
  // A manager kept from an earlier scene goes on owning the runtime: a second one would
  // initialise it again and pump it a second time each frame. This scene's copy hands the
  // module switches of its scene to the kept one and removes itself.
  if (VelkoraManager* kept = KeptManager()) {
    kept->TakeModuleSwitches(*this);
    removed_ = true;
    node().SetActive(false);  // out of every search from now on, not only at its removal
    engine().Destroy(node());
    return;
  }
  RequestPermissions();
  initState = VelkoraLoader::InitVelkoraLibraries();
  if (initEvent) initEvent->Invoke(initState);
  Screen::SetSleepTimeout(kSleepNever);
  Application::SetTargetFrameRate(kTargetFrameRate);
  Application::SetRunInBackground(runInBackground);
  // Without the tracking software nothing else starts: no modules, no data, no events.
  if (initState == INIT_OK) VelkoraInit();
}

VelkoraManager* VelkoraManager::KeptManager() const {
  if (VelkoraManager* known = instance_.Get(); known != nullptr && known != this) return known;
  Engine& engine = node().engine();
  for (VelkoraManager* manager : engine.FindObjectsOfType<VelkoraManager>()) {
    if (manager != this && !manager->removed_ &&
        manager->node().scene() == &engine.persistentScene())
      return manager;
  }
  return nullptr;
}

void VelkoraManager::TakeModuleSwitches(const VelkoraManager& copy) {
  depthModuleOn = copy.depthModuleOn;
  colorModuleOn = copy.colorModuleOn;
  userTrackerModuleOn = copy.userTrackerModuleOn;
  skeletonTrackerModuleOn = copy.skeletonTrackerModuleOn;
  gesturesRecognizerModuleOn = copy.gesturesRecognizerModuleOn;
  handsTrackerModuleOn = copy.handsTrackerModuleOn;
  ChangeModulsState(skeletonTrackerModuleOn, handsTrackerModuleOn, depthModuleOn, colorModuleOn,
                    gesturesRecognizerModuleOn, userTrackerModuleOn);
}

void VelkoraManager::RequestPermissions() {
  // A request does not wait for the answer; the next permission is checked at once.
  for (const char* permission : kStartupPermissions) {
    if (!android::Permission::HasUserAuthorizedPermission(permission)) {
      android::Permission::RequestUserPermission(permission);
    }
  }
}

void VelkoraManager::VelkoraInit() {
  using velkora::Velkora;
  if (NetworkSensorHost() && wifiConnect != WifiConnect::none) {
    Velkora::Init("", Velkora::DEBUG);
    Velkora::SetConfigValue(
        kIpAddressKey, wifiConnect == WifiConnect::Sensaro ? kSensaroAddress : kPellavoAddress);
  } else {
    Velkora::Init("", Velkora::RELEASE);
  }
  Log("Init OK");

  depthSensor_ = velkora::DepthSensor::Create();
  colorSensor_ = velkora::ColorSensor::Create();
  userTracker_ = velkora::UserTracker::Create();
  skeletonTracker_ = velkora::SkeletonTracker::Create();
  gestureRecognizer_ = velkora::GestureRecognizer::Create();
  handTracker_ = velkora::HandTracker::Create();

  Velkora::Run();
  Log("Run OK");

  ChangeModulsState(skeletonTrackerModuleOn, handsTrackerModuleOn, depthModuleOn, colorModuleOn,
                    gesturesRecognizerModuleOn, userTrackerModuleOn);
}

// ---- module states

void VelkoraManager::ChangeModulsState(bool skel, bool hand, bool depth, bool color, bool gest,
                                       bool user) {
  if (!skeletonTracker_) return;

  // One module: when the request differs from the applied state, empty its slot, record
  // the new state and start or stop listening.
  auto apply = [](bool requested, bool& applied, auto&& emptySlot, auto&& listen) {
    if (requested == applied) return;
    emptySlot();
    applied = requested;
    listen(requested);
  };
  auto nothing = [] {};

  apply(
      skel, prevSkel, [] { Empty(skeletonData_); },
      [this](bool on) {
        auto& event = skeletonTracker_->OnSkeletonUpdateEvent;
        on ? event.Add<&VelkoraManager::OnSkeleton>(this)
           : event.Remove<&VelkoraManager::OnSkeleton>(this);
      });
  apply(
      hand, prevHand, [] { Empty(handTrackerData_); },
      [this](bool on) {
        if (!handTracker_) return;
        auto& event = handTracker_->OnUpdateEvent;
        on ? event.Add<&VelkoraManager::OnHands>(this)
           : event.Remove<&VelkoraManager::OnHands>(this);
      });
  apply(gest, prevGest, nothing, [this](bool on) {
    if (!gestureRecognizer_) return;
    auto& event = gestureRecognizer_->OnNewGesturesEvent;
    on ? event.Add<&VelkoraManager::OnGestures>(this)
       : event.Remove<&VelkoraManager::OnGestures>(this);
  });
  apply(
      depth, prevDepth, [] { Empty(depthFrame_); },
      [this](bool on) {
        if (!depthSensor_) return;
        auto& event = depthSensor_->OnUpdateEvent;
        on ? event.Add<&VelkoraManager::OnDepth>(this)
           : event.Remove<&VelkoraManager::OnDepth>(this);
      });
  apply(
      color, prevColor, [] { Empty(colorFrame_); },
      [this](bool on) {
        if (!colorSensor_) return;
        auto& event = colorSensor_->OnUpdateEvent;
        on ? event.Add<&VelkoraManager::OnColor>(this)
           : event.Remove<&VelkoraManager::OnColor>(this);
      });
  apply(
      user, prevUser, [] { Empty(userFrame_); },
      [this](bool on) {
        if (!userTracker_) return;
        auto& event = userTracker_->OnUpdateEvent;
        on ? event.Add<&VelkoraManager::OnUser>(this) : event.Remove<&VelkoraManager::OnUser>(this);
      });
}

void VelkoraManager::StartVelkora() { VelkoraInit(); }

void VelkoraManager::StopVelkora() {
  ChangeModulsState(false, false, false, false, false, false);
  CloseUserGen();
}

void VelkoraManager::DepthModuleStart() {
  depthModuleOn = true;
  colorModuleOn = true;
  userTrackerModuleOn = true;
  Log("DepthModuleStart");
  ChangeModulsState(skeletonTrackerModuleOn, handsTrackerModuleOn, depthModuleOn, colorModuleOn,
                    gesturesRecognizerModuleOn, userTrackerModuleOn);
}

void VelkoraManager::DepthModuleClose() {
  depthModuleOn = false;
  colorModuleOn = false;
  userTrackerModuleOn = false;
  ChangeModulsState(skeletonTrackerModuleOn, handsTrackerModuleOn, false, false,
                    gesturesRecognizerModuleOn, false);
}

void VelkoraManager::CloseUserGen() {
  if (depthSensor_) depthSensor_->OnUpdateEvent.Remove<&VelkoraManager::OnDepth>(this);
  if (colorSensor_) colorSensor_->OnUpdateEvent.Remove<&VelkoraManager::OnColor>(this);
  if (userTracker_) userTracker_->OnUpdateEvent.Remove<&VelkoraManager::OnUser>(this);
  if (skeletonTracker_)
    skeletonTracker_->OnSkeletonUpdateEvent.Remove<&VelkoraManager::OnSkeleton>(this);
  if (gestureRecognizer_)
    gestureRecognizer_->OnNewGesturesEvent.Remove<&VelkoraManager::OnGestures>(this);
  if (handTracker_) handTracker_->OnUpdateEvent.Remove<&VelkoraManager::OnHands>(this);

  EmptyDataSlots();
  depthSensor_.reset();
  colorSensor_.reset();
  userTracker_.reset();
  skeletonTracker_.reset();
  gestureRecognizer_.reset();
  handTracker_.reset();

  velkora::Velkora::Release();
  Log("CloseUserGen");
}

void VelkoraManager::EmptyDataSlots() {
  Empty(depthFrame_);
  Empty(colorFrame_);
  Empty(userFrame_);
  Empty(skeletonData_);
  Empty(handTrackerData_);
}

// ---- frame handlers

void VelkoraManager::OnDepth(const std::shared_ptr<velkora::DepthFrame>& frame) {
  Store(depthFrame_, frame);
  Raise(onDepthUpdate, depthFrame_);
}

void VelkoraManager::OnColor(const std::shared_ptr<velkora::ColorFrame>& frame) {
  Store(colorFrame_, frame);
  Raise(onColorUpdate, colorFrame_);
}

void VelkoraManager::OnUser(const std::shared_ptr<velkora::UserFrame>& frame) {
  Store(userFrame_, frame);
  Raise(onUserTrackerUpdate, userFrame_);
}

void VelkoraManager::OnSkeleton(const std::shared_ptr<velkora::SkeletonData>& data) {
  Store(skeletonData_, data);
  Raise(onSkeletonTrackerUpdate, skeletonData_);
}

void VelkoraManager::OnHands(const std::shared_ptr<velkora::HandTrackerData>& data) {
  Store(handTrackerData_, data);
  Raise(onHandsTrackerUpdate, handTrackerData_);
  if (handTrackerData_) {
    const int user = CurrentUserTracker::CurrentUser();
    currentHands_ = user != 0 ? handTrackerData_->GetUserHandsByID(user) : nullptr;
  }
}

void VelkoraManager::OnGestures(const std::shared_ptr<velkora::GestureData>& data) {
  if (!data || data->NumGestures() < 1 || onNewGesture.Empty()) return;
  for (const velkora::Gesture& gesture : data->Gestures()) onNewGesture.Invoke(gesture);
}

// ---- each frame

void VelkoraManager::Update() {
  if (removed_) return;
  if (Input::GetKeyDown(Key::Escape)) Application::Quit();
  if (InitState() == INIT_OK && !pauseState_) velkora::Velkora::Update();
}

// ---- pause and resume

void VelkoraManager::OnApplicationPause(bool paused) {
  if (removed_) return;
  if (paused) {
    ChangeModulsState(false, false, false, false, false, false);
    CloseUserGen();
    pauseState_ = true;
  } else {
    StartRoutine(RestartVelkora());
  }
}

Routine VelkoraManager::RestartVelkora() {
  while (pauseState_) {
    VelkoraInit();
    pauseState_ = false;
    co_await NextFrame();
  }
  co_await NextFrame();
}

void VelkoraManager::OnDestroy() {
  if (removed_) return;  // the runtime belongs to the kept manager
  CloseUserGen();
  if (instance_ == this) instance_.Reset();
}

void VelkoraManager::ResetForTests() {
  EmptyDataSlots();
  currentHands_.reset();
  depthSensor_.reset();
  colorSensor_.reset();
  userTracker_.reset();
  skeletonTracker_.reset();
  gestureRecognizer_.reset();
  handTracker_.reset();
  instance_.Reset();
  onDepthUpdate.Clear();
  onColorUpdate.Clear();
  onUserTrackerUpdate.Clear();
  onSkeletonTrackerUpdate.Clear();
  onHandsTrackerUpdate.Clear();
  onNewGesture.Clear();
}

}  // namespace cr
