#include "tracking/runtime/testing/scripted_engine.h"

#include <algorithm>
#include <stdexcept>

#include "tracking/model/exceptions.h"

namespace velkora::testing {

struct ScriptedCore {
  struct Item {
    int64_t refs = 0;         // wrapper references
    bool engineHeld = false;  // the engine's own reference on its latest item
    std::shared_ptr<void> payload;
  };

  Script* script = nullptr;
  int32_t initCode = 0, runCode = 0, updateCode = 0;
  std::map<std::string, int32_t> createCodes;
  int initCalls = 0, runCalls = 0, updateCalls = 0, releaseCalls = 0;
  uint64_t frameNumber = 0;
  NativeHandle nextHandle = 0x1000;

  std::map<NativeHandle, Item> items;
  std::map<DataKind, NativeHandle> latest;
  int64_t addRefs = 0, releaseRefs = 0;

  std::map<std::string, int> live, subscribes;
  std::map<std::string, std::vector<Module*>> connected;

  std::vector<int> newUsers, lostUsers;
  std::vector<std::shared_ptr<issues::IssuesData>> pendingIssues;
  std::function<void(uint64_t)> hook;
  std::map<std::string, std::string> config;
  bool issueRegistered = false;
  std::weak_ptr<VelkoraImpl> issueReceiver;

  NativeHandle NewItem(DataKind kind, std::shared_ptr<void> payload) {
    const NativeHandle handle = nextHandle++;
    items[handle] = Item{0, true, std::move(payload)};
    if (auto it = latest.find(kind); it != latest.end()) DropEngineRef(it->second);
    latest[kind] = handle;
    return handle;
  }

  void DropEngineRef(NativeHandle handle) {
    auto it = items.find(handle);
    if (it == items.end()) return;
    it->second.engineHeld = false;
    if (it->second.refs == 0) items.erase(it);
  }

  template <class T>
  const T& Payload(NativeHandle handle) const {
    auto it = items.find(handle);
    if (it == items.end()) throw std::logic_error("scripted engine: unknown data handle");
    return *static_cast<const T*>(it->second.payload.get());
  }

  void AddRef(NativeHandle handle) {
    auto it = items.find(handle);
    if (it == items.end()) throw std::logic_error("scripted engine: add-reference on a dead item");
    ++it->second.refs;
    ++addRefs;
  }

  void ReleaseRef(NativeHandle handle) {
    auto it = items.find(handle);
    if (it == items.end() || it->second.refs == 0) {
      throw std::logic_error("scripted engine: release without a reference");
    }
    ++releaseRefs;
    if (--it->second.refs == 0 && !it->second.engineHeld) items.erase(it);
  }

  void Connect(const std::string& cls, Module* module) {
    connected[cls].push_back(module);
    ++subscribes[cls];
  }
  void Disconnect(const std::string& cls, Module* module) {
    auto& list = connected[cls];
    list.erase(std::remove(list.begin(), list.end(), module), list.end());
  }
  std::vector<Module*> Receivers(const std::string& cls) { return connected[cls]; }

  void CheckCreate(const std::string& cls) {
    auto it = createCodes.find(cls);
    if (it != createCodes.end()) ThrowIfError(it->second);
  }
};

namespace {

Deleter MakeDeleter(const std::shared_ptr<ScriptedCore>& core) {
  return [core](NativeHandle handle) { core->ReleaseRef(handle); };
}

// Disposes a lent wrapper when the dispatch ends, also when a handler throws.
template <class T>
struct DisposeAfterDelivery {
  std::shared_ptr<T>& item;
  ~DisposeAfterDelivery() {
    if (item) item->Dispose();
  }
};

// ---- Engine-backed wrappers: one reference each, re-read on Initialize(). ----

class ScriptedSkeletonData : public SkeletonData {
 public:
  ScriptedSkeletonData(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : SkeletonData(handle, MakeDeleter(core)), core_(std::move(core)) {
    ScriptedSkeletonData::Initialize();
    core_->AddRef(handle);
  }
  void Initialize() override {
    const auto& source = core_->Payload<SkeletonData>(Handle());
    timestamp_ = source.Timestamp();
    if (skeletons_.size() != source.Skeletons().size()) {
      skeletons_.clear();
      for (size_t i = 0; i < source.Skeletons().size(); ++i) {
        skeletons_.push_back(std::make_shared<Skeleton>());
      }
    }
    for (size_t i = 0; i < skeletons_.size(); ++i) *skeletons_[i] = *source.Skeletons()[i];
  }
  std::shared_ptr<SkeletonData> Clone() const override {
    return std::make_shared<ScriptedSkeletonData>(core_, Handle());
  }

 private:
  std::shared_ptr<ScriptedCore> core_;
};

template <class Base>
class ScriptedFrame : public Base {
 public:
  ScriptedFrame(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : Base(handle, MakeDeleter(core)), core_(std::move(core)) {
    ReadFrame();
    core_->AddRef(handle);
  }
  void Initialize() override { ReadFrame(); }
  std::shared_ptr<Base> Clone() const override {
    return std::make_shared<ScriptedFrame>(core_, this->Handle());
  }

 private:
  void ReadFrame() {
    const auto& source = core_->Payload<Base>(this->Handle());
    this->rows_ = source.Rows();
    this->cols_ = source.Cols();
    this->id_ = source.ID();
    this->timestamp_ = source.Timestamp();
    this->data_ = source.Data();
    if constexpr (std::is_same_v<Base, UserFrame>) {
      this->users_ = source.Users();
      this->floor_ = source.Floor();
      this->floorNormal_ = source.FloorNormal();
    }
  }

  std::shared_ptr<ScriptedCore> core_;
};

class ScriptedHandTrackerData : public HandTrackerData {
 public:
  ScriptedHandTrackerData(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : HandTrackerData(handle, MakeDeleter(core)), core_(std::move(core)) {
    ScriptedHandTrackerData::Initialize();
    core_->AddRef(handle);
  }
  void Initialize() override {
    const auto& source = core_->Payload<HandTrackerData>(Handle());
    if (usersHands_.size() != source.UsersHands().size()) {
      usersHands_.clear();
      for (size_t i = 0; i < source.UsersHands().size(); ++i) {
        usersHands_.push_back(std::make_shared<UserHands>());
      }
    }
    for (size_t i = 0; i < usersHands_.size(); ++i) *usersHands_[i] = *source.UsersHands()[i];
    timestamp_ = source.Timestamp();
  }
  std::shared_ptr<HandTrackerData> Clone() const override {
    return std::make_shared<ScriptedHandTrackerData>(core_, Handle());
  }

 private:
  std::shared_ptr<ScriptedCore> core_;
};

// Gesture, user-state and gesture-state data: plain value arrays.
template <class Base>
class ScriptedValueData : public Base {
 public:
  ScriptedValueData(std::shared_ptr<ScriptedCore> core, NativeHandle handle)
      : Base(handle, MakeDeleter(core)), core_(std::move(core)) {
    Read();
    core_->AddRef(handle);
  }
  void Initialize() override { Read(); }
  std::shared_ptr<Base> Clone() const override {
    return std::make_shared<ScriptedValueData>(core_, this->Handle());
  }

 private:
  void Read() {
    const auto& source = core_->Payload<Base>(this->Handle());
    this->timestamp_ = source.Timestamp();
    if constexpr (std::is_same_v<Base, GestureData>) {
      this->gestures_ = source.Gestures();
    } else if constexpr (std::is_same_v<Base, UserStateData>) {
      this->userStates_ = source.UserStates();
    } else {
      this->userGesturesStates_ = source.UserGesturesStates();
    }
  }

  std::shared_ptr<ScriptedCore> core_;
};

// ---- Modules ----

// The bookkeeping every scripted module shares: its class name, the live count, and
// connection through the engine's receiver lists.
class ModuleSeat {
 public:
  ModuleSeat(std::shared_ptr<ScriptedCore> core, std::string cls)
      : core_(std::move(core)), cls_(std::move(cls)) {
    core_->CheckCreate(cls_);
    ++core_->live[cls_];
  }
  ~ModuleSeat() { --core_->live[cls_]; }
  ScriptedCore& core() const { return *core_; }
  const std::shared_ptr<ScriptedCore>& shared() const { return core_; }
  const std::string& cls() const { return cls_; }

 private:
  std::shared_ptr<ScriptedCore> core_;
  std::string cls_;
};

NativeHandle NextModuleHandle() {
  static NativeHandle next = 0x100;
  return next++;
}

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

class ScriptedDepthSensor : public DepthSensor {
 public:
  explicit ScriptedDepthSensor(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "DepthSensor") {
    ptr = NextModuleHandle();
    mode = OutputMode{30, 640, 480, 1.0f};
    ComputeIntrinsics(mode);
  }
  ~ScriptedDepthSensor() override { DisconnectOnDestruction(); }
  bool IsMirror() override { return mirror_; }
  void SetMirror(bool mirror) override { mirror_ = mirror; }
  std::shared_ptr<DepthFrame> GetDepthFrame() override {
    PollingRead();
    if (auto it = seat_.core().latest.find(DataKind::Depth); it != seat_.core().latest.end()) {
      frame = std::make_shared<ScriptedFrame<DepthFrame>>(seat_.shared(), it->second);
    }
    return frame;
  }
  void Deliver(NativeHandle handle) {
    frame = std::make_shared<ScriptedFrame<DepthFrame>>(seat_.shared(), handle);
    DisposeAfterDelivery<DepthFrame> guard{frame};
    SignalOnUpdate(frame);
  }

 private:
  bool mirror_ = false;
  SCRIPTED_CONNECTION
};

class ScriptedColorSensor : public ColorSensor {
 public:
  explicit ScriptedColorSensor(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "ColorSensor") {
    ptr = NextModuleHandle();
    mode = OutputMode{30, 640, 480, 1.0f};
  }
  ~ScriptedColorSensor() override { DisconnectOnDestruction(); }
  void Deliver(NativeHandle handle) {
    frame = std::make_shared<ScriptedFrame<ColorFrame>>(seat_.shared(), handle);
    DisposeAfterDelivery<ColorFrame> guard{frame};
    SignalOnUpdate(frame);
  }
  SCRIPTED_CONNECTION
};

class ScriptedUserTracker : public UserTracker {
 public:
  explicit ScriptedUserTracker(std::shared_ptr<ScriptedCore> core)
      : seat_(std::move(core), "UserTracker") {
    ptr = NextModuleHandle();
  }
  ~ScriptedUserTracker() override { DisconnectOnDestruction(); }
  float GetProcessingTime() override { return 1.5f; }
  void Deliver(NativeHandle handle) {
    frame = std::make_shared<ScriptedFrame<UserFrame>>(seat_.shared(), handle);
    DisposeAfterDelivery<UserFrame> guard{frame};
    SignalOnUpdate(frame);
  }
  void NewUser(int id) { SignalOnNewUser(id); }
  void LostUser(int id) { SignalOnLostUser(id); }
  SCRIPTED_CONNECTION
};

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
  void StartTracking(int userID) override {
    if (!IsTracking(userID)) tracked_.push_back(userID);
  }
  void StopTracking(int userID) override { std::erase(tracked_, userID); }
  float GetProcessingTime() override { return 2.5f; }
  void Deliver(NativeHandle handle) {
    skeletonData = std::make_shared<ScriptedSkeletonData>(seat_.shared(), handle);
    DisposeAfterDelivery<SkeletonData> guard{skeletonData};
    SignalOnSkeletonUpdate(skeletonData);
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
    handTrackerData = std::make_shared<ScriptedHandTrackerData>(seat_.shared(), handle);
    DisposeAfterDelivery<HandTrackerData> guard{handTrackerData};
    SignalOnUpdate(handTrackerData);
  }
  SCRIPTED_CONNECTION
};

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
    gestureData = std::make_shared<ScriptedValueData<GestureData>>(seat_.shared(), handle);
    DisposeAfterDelivery<GestureData> guard{gestureData};
    SignalOnNewGestures(gestureData);
  }
  void DeliverUserStates(NativeHandle handle) {
    userStateData = std::make_shared<ScriptedValueData<UserStateData>>(seat_.shared(), handle);
    DisposeAfterDelivery<UserStateData> guard{userStateData};
    SignalOnUsersStateChanged(userStateData);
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

// ---- Payloads of one update ----

Skeleton MakeSkeleton(int id, uint64_t frame) {
  Skeleton::JointArray joints{};
  for (int slot = 0; slot < kJointTypeCount; ++slot) {
    Joint& joint = joints[static_cast<size_t>(slot)];
    joint.type = static_cast<JointType>(slot);
    joint.confidence = 1.0f;
    joint.real = Vector3(static_cast<float>(slot * 10) + static_cast<float>(frame % 100),
                         1000.0f + static_cast<float>(id * 100), 2000.0f);
    joint.proj = Vector3(0.5f, 0.5f, 2000.0f);
    joint.orient = Orientation({1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
  return Skeleton(id, joints);
}

// ---- The runtime ----

class ScriptedVelkora : public VelkoraImpl {
 public:
  explicit ScriptedVelkora(std::shared_ptr<ScriptedCore> core) : core_(std::move(core)) {}

  void connectIssueCallback() override {
    if (core_->issueRegistered) return;
    core_->issueRegistered = true;
    core_->issueReceiver = weak_from_this();
  }
  void disconnectIssueCallback() override {
    if (!core_->issueRegistered) return;
    core_->issueRegistered = false;
    core_->issueReceiver.reset();
  }
  void Init(const std::string&) override {
    ++core_->initCalls;
    ThrowIfError(std::exchange(core_->initCode, 0));
  }
  void Run() override {
    ++core_->runCalls;
    ThrowIfError(std::exchange(core_->runCode, 0));
  }
  void Update() override { Pump(); }
  void Update(Module&) override { Pump(); }
  void WaitUpdate(Module&) override { Pump(); }
  void Release() override { ++core_->releaseCalls; }
  void SetConfigValue(const std::string& key, const std::string& value) override {
    core_->config[key] = value;
  }
  std::string GetConfigValue(const std::string& key) override {
    auto it = core_->config.find(key);
    return it == core_->config.end() ? std::string() : it->second.substr(0, 255);
  }
  std::string GetInstancesJson() override { return "{}"; }

 private:
  template <class Module, class Fn>
  void ForEach(const std::string& cls, Fn&& fn) {
    for (Module* m : core_->Receivers(cls)) fn(*static_cast<Module*>(m));
  }

  void Pump() {
    ScriptedCore& c = *core_;
    ++c.updateCalls;
    ThrowIfError(std::exchange(c.updateCode, 0));
    const uint64_t n = ++c.frameNumber;
    if (c.hook) c.hook(n);
    if (c.script == nullptr) return;
    const Script& s = *c.script;
    const auto pixels = static_cast<size_t>(s.rows * s.cols);

    if (s.depth) {
      auto payload = std::make_shared<DepthFrame>(
          s.rows, s.cols, n, n * 33, std::vector<uint16_t>(pixels, static_cast<uint16_t>(n)));
      const NativeHandle h = c.NewItem(DataKind::Depth, payload);
      ForEach<Module>("DepthSensor",
                      [&](Module& m) { static_cast<ScriptedDepthSensor&>(m).Deliver(h); });
    }
    if (s.color) {
      auto payload = std::make_shared<ColorFrame>(
          s.rows, s.cols, n, n * 33, std::vector<Color3>(pixels, Color3(200, 100, 50)));
      const NativeHandle h = c.NewItem(DataKind::Color, payload);
      ForEach<Module>("ColorSensor",
                      [&](Module& m) { static_cast<ScriptedColorSensor&>(m).Deliver(h); });
    }
    if (s.user) {
      std::vector<uint16_t> labels(pixels, 0);
      std::vector<User> users;
      for (int id = 1; id <= s.users; ++id) {
        User u;
        u.id = id;
        u.real = Vector3(static_cast<float>(id * 100), 0, 2000);
        users.push_back(u);
        if (static_cast<size_t>(id) < labels.size())
          labels[static_cast<size_t>(id)] = static_cast<uint16_t>(id);
      }
      auto payload = std::make_shared<UserFrame>(s.rows, s.cols, n, n * 33, std::move(labels));
      payload->SetUsers(std::move(users));
      payload->SetFloor({0, -1000, 2000}, {0, 1, 0});
      const NativeHandle h = c.NewItem(DataKind::User, payload);
      ForEach<Module>("UserTracker",
                      [&](Module& m) { static_cast<ScriptedUserTracker&>(m).Deliver(h); });
    }
    if (s.skeleton) {
      SkeletonData::SkeletonList skeletons;
      for (int id = 1; id <= s.users; ++id)
        skeletons.push_back(std::make_shared<Skeleton>(MakeSkeleton(id, n)));
      auto payload = std::make_shared<SkeletonData>(std::move(skeletons), n * 33);
      const NativeHandle h = c.NewItem(DataKind::Skeleton, payload);
      ForEach<Module>("SkeletonTracker",
                      [&](Module& m) { static_cast<ScriptedSkeletonTracker&>(m).Deliver(h); });
    }
    if (s.hands) {
      HandTrackerData::HandsList hands;
      for (int id = 1; id <= s.users; ++id) {
        HandContent hand;
        hand.x = 0.25f;
        hand.y = 0.5f;
        hand.zReal = 1500;
        const bool noLeft = std::find(s.usersWithoutLeftHand.begin(), s.usersWithoutLeftHand.end(),
                                      id) != s.usersWithoutLeftHand.end();
        hands.push_back(
            std::make_shared<UserHands>(id, noLeft ? std::nullopt : std::optional(hand), hand));
      }
      auto payload = std::make_shared<HandTrackerData>(std::move(hands), n * 33);
      const NativeHandle h = c.NewItem(DataKind::Hands, payload);
      ForEach<Module>("HandTracker",
                      [&](Module& m) { static_cast<ScriptedHandTracker&>(m).Deliver(h); });
    }
    if (!s.gestures.empty()) {
      auto payload = std::make_shared<GestureData>(s.gestures, n * 33);
      const NativeHandle h = c.NewItem(DataKind::NewGestures, payload);
      ForEach<Module>("GestureRecognizer", [&](Module& m) {
        static_cast<ScriptedGestureRecognizer&>(m).DeliverNewGestures(h);
      });
    }
    if (!s.userStates.empty()) {
      auto payload = std::make_shared<UserStateData>(s.userStates, n * 33);
      const NativeHandle h = c.NewItem(DataKind::UserStates, payload);
      ForEach<Module>("GestureRecognizer", [&](Module& m) {
        static_cast<ScriptedGestureRecognizer&>(m).DeliverUserStates(h);
      });
    }
    if (s.gestureStates) {
      std::vector<UserGesturesState> states;
      for (int id = 1; id <= s.users; ++id) {
        states.emplace_back(
            UserState{id, UserStateType::UserActive},
            std::vector<GestureState>{{GestureType::GestureWaving, static_cast<int>(n % 100)}});
      }
      auto payload = std::make_shared<UserGesturesStateData>(std::move(states), n * 33);
      const NativeHandle h = c.NewItem(DataKind::GestureStates, payload);
      ForEach<Module>("GestureRecognizer", [&](Module& m) {
        static_cast<ScriptedGestureRecognizer&>(m).DeliverGestureStates(h);
      });
    }
    for (int id : std::exchange(c.newUsers, {})) {
      ForEach<Module>("UserTracker",
                      [&](Module& m) { static_cast<ScriptedUserTracker&>(m).NewUser(id); });
      ForEach<Module>("SkeletonTracker",
                      [&](Module& m) { static_cast<ScriptedSkeletonTracker&>(m).NewUser(id); });
    }
    for (int id : std::exchange(c.lostUsers, {})) {
      ForEach<Module>("UserTracker",
                      [&](Module& m) { static_cast<ScriptedUserTracker&>(m).LostUser(id); });
      ForEach<Module>("SkeletonTracker",
                      [&](Module& m) { static_cast<ScriptedSkeletonTracker&>(m).LostUser(id); });
    }
    for (auto& data : std::exchange(c.pendingIssues, {})) {
      if (!c.issueRegistered) continue;
      if (auto receiver = c.issueReceiver.lock()) receiver->SignalOnIssuesUpdate(data);
    }
  }

  std::shared_ptr<ScriptedCore> core_;
};

}  // namespace

ScriptedEngine::ScriptedEngine() : core_(std::make_shared<ScriptedCore>()) {
  core_->script = &script;
  std::shared_ptr<ScriptedCore> core = core_;
  NativeFactory factory;
  factory.createRuntime = [core] { return std::make_shared<ScriptedVelkora>(core); };
  factory.createDepthSensor = [core] { return std::make_shared<ScriptedDepthSensor>(core); };
  factory.createColorSensor = [core] { return std::make_shared<ScriptedColorSensor>(core); };
  factory.createUserTracker = [core] { return std::make_shared<ScriptedUserTracker>(core); };
  factory.createSkeletonTracker = [core] {
    return std::make_shared<ScriptedSkeletonTracker>(core);
  };
  factory.createHandTracker = [core] { return std::make_shared<ScriptedHandTracker>(core); };
  factory.createGestureRecognizer = [core] {
    return std::make_shared<ScriptedGestureRecognizer>(core);
  };
  SetNativeFactory(std::move(factory));
}

ScriptedEngine::~ScriptedEngine() {
  ResetNativeFactory();
  core_->script = nullptr;
  core_->hook = nullptr;
}

void ScriptedEngine::FailInit(int32_t code) { core_->initCode = code; }
void ScriptedEngine::FailRun(int32_t code) { core_->runCode = code; }
void ScriptedEngine::FailUpdate(int32_t code) { core_->updateCode = code; }
void ScriptedEngine::FailCreate(const std::string& moduleClass, int32_t code) {
  core_->createCodes[moduleClass] = code;
}
void ScriptedEngine::QueueNewUser(int userID) { core_->newUsers.push_back(userID); }
void ScriptedEngine::QueueLostUser(int userID) { core_->lostUsers.push_back(userID); }
void ScriptedEngine::QueueIssues(std::shared_ptr<issues::IssuesData> data) {
  core_->pendingIssues.push_back(std::move(data));
}
void ScriptedEngine::OnEveryUpdate(std::function<void(uint64_t)> hook) {
  core_->hook = std::move(hook);
}

int ScriptedEngine::initCalls() const { return core_->initCalls; }
int ScriptedEngine::runCalls() const { return core_->runCalls; }
int ScriptedEngine::updateCalls() const { return core_->updateCalls; }
int ScriptedEngine::releaseCalls() const { return core_->releaseCalls; }
int64_t ScriptedEngine::LiveReferences() const { return core_->addRefs - core_->releaseRefs; }
int64_t ScriptedEngine::AddRefCalls() const { return core_->addRefs; }
int64_t ScriptedEngine::ReleaseRefCalls() const { return core_->releaseRefs; }

int ScriptedEngine::LiveModules(const std::string& moduleClass) const {
  auto it = core_->live.find(moduleClass);
  return it == core_->live.end() ? 0 : it->second;
}
int ScriptedEngine::ConnectedModules(const std::string& moduleClass) const {
  auto it = core_->connected.find(moduleClass);
  return it == core_->connected.end() ? 0 : static_cast<int>(it->second.size());
}
int ScriptedEngine::SubscribeCalls(const std::string& moduleClass) const {
  auto it = core_->subscribes.find(moduleClass);
  return it == core_->subscribes.end() ? 0 : it->second;
}
std::string ScriptedEngine::ConfigValue(const std::string& key) const {
  auto it = core_->config.find(key);
  return it == core_->config.end() ? std::string() : it->second;
}
bool ScriptedEngine::IssueCallbackRegistered() const { return core_->issueRegistered; }

}  // namespace velkora::testing
