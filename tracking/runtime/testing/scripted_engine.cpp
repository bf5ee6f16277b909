/*
 * Plays a native tracking engine from a script. Constructing a ScriptedEngine installs a native
 * factory, and the runtime and modules made through it share one ScriptedCore. Each update goes
 * through Pump: a pending failure may throw, the frame number advances and the hook runs; then
 * each kind of data the script asks for is built, stored as the latest item and delivered by
 * handle to the connected modules. Queued user and issue events follow the data. The
 * ScriptedEngine methods steer and observe that same core.
 */
#include "tracking/runtime/testing/scripted_engine.h"

#include <algorithm>
#include <optional>

#include "tracking/model/exceptions.h"
#include "tracking/runtime/testing/scripted_core.h"
#include "tracking/runtime/testing/scripted_modules.h"

namespace velkora::testing {
namespace {

// The skeleton of one user in one update.
Skeleton MakeSkeleton(int id, uint64_t frame) {
  Skeleton::JointArray joints{};
  for (int slot = 0; slot < kJointTypeCount; ++slot) {
    Joint& joint = joints[static_cast<size_t>(slot)];
    joint.type = static_cast<JointType>(slot);
    joint.confidence = 1.0f;
    // User 2, slot 3 and frame 130 give x = 30 + 30 = 60 and y = 1200; the frame's share of x
    // starts over every 100 frames.
    joint.real = Vector3(static_cast<float>(slot * 10) + static_cast<float>(frame % 100),
                         1000.0f + static_cast<float>(id * 100), 2000.0f);
    joint.proj = Vector3(0.5f, 0.5f, 2000.0f);
    joint.orient = Orientation({1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
  return Skeleton(id, joints);
}

// The runtime: every update makes the script's items and hands them to the modules.
class ScriptedVelkora : public VelkoraImpl {
 public:
  explicit ScriptedVelkora(std::shared_ptr<ScriptedCore> core) : core_(std::move(core)) {}

  void connectIssueCallback() override {
    if (core_->issueRegistered) return;
    core_->issueRegistered = true;
    // Weak, because the runtime already owns the core and a shared pointer back would form a
    // cycle.
    core_->issueReceiver = weak_from_this();
  }
  void disconnectIssueCallback() override {
    if (!core_->issueRegistered) return;
    core_->issueRegistered = false;
    core_->issueReceiver.reset();
  }
  void Init(const std::string&) override {
    ++core_->initCalls;
    // The call is counted before the check, and the exchange clears the code before it can throw,
    // so a scripted failure hits one call.
    ThrowIfError(std::exchange(core_->initCode, 0));
  }
  void Run() override {
    ++core_->runCalls;
    ThrowIfError(std::exchange(core_->runCode, 0));
  }
  // All three forms run the same full update; the module argument is ignored and WaitUpdate does
  // not wait.
  void Update() override { Pump(); }
  void Update(Module&) override { Pump(); }
  void WaitUpdate(Module&) override { Pump(); }
  void Release() override { ++core_->releaseCalls; }
  void SetConfigValue(const std::string& key, const std::string& value) override {
    core_->config[key] = value;
  }
  std::string GetConfigValue(const std::string& key) override {
    auto it = core_->config.find(key);
    // A 300-character value is cut to 255 here, while ScriptedEngine::ConfigValue returns it
    // whole.
    return it == core_->config.end() ? std::string() : it->second.substr(0, 255);
  }
  std::string GetInstancesJson() override { return "{}"; }

 private:
  template <class Module, class Fn>
  void ForEach(const std::string& cls, Fn&& fn) {
    // Receivers returns a copy of the list, so a handler that connects or disconnects a module
    // does not disturb this loop; the change shows from the next ForEach.
    for (Module* m : core_->Receivers(cls)) fn(*static_cast<Module*>(m));
  }

  void Pump() {
    ScriptedCore& c = *core_;
    ++c.updateCalls;
    // A failed update is counted but uses up no frame number: if it follows frame 4, the next
    // successful update is frame 5.
    ThrowIfError(std::exchange(c.updateCode, 0));
    const uint64_t n = ++c.frameNumber;
    // Runs before the script is read, so the hook can change the script or queue users and issues
    // for this same update.
    if (c.hook) c.hook(n);
    // Null once the ScriptedEngine is destroyed; a runtime that outlives it still counts updates
    // but delivers nothing.
    if (c.script == nullptr) return;
    const Script& s = *c.script;
    const auto pixels = static_cast<size_t>(s.rows * s.cols);

    if (s.depth) {
      // Each depth pixel holds the frame number wrapped to 16 bits, so frame 65537 gives 1.
      // Timestamps advance by 33 per frame: frame 3 has 99.
      auto payload = std::make_shared<DepthFrame>(
          s.rows, s.cols, n, n * 33, std::vector<uint16_t>(pixels, static_cast<uint16_t>(n)));
      // The engine's own hold keeps the item alive until modules take references, and with none
      // connected until the next depth item.
      const NativeHandle h = c.NewItem(DataKind::Depth, payload);
      // The downcast is unchecked and relies on modules connecting under the name of their own
      // class.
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
        // Pixel number id gets label id and the others stay 0. With 4 pixels, users 1 to 3 are
        // labelled and user 4 is listed in the frame without a pixel.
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
    // An empty list makes no item and no delivery, so the previous gesture item stays the latest.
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
    // A flag, unlike the two lists above: with 0 users an item without states is still delivered.
    if (s.gestureStates) {
      std::vector<UserGesturesState> states;
      for (int id = 1; id <= s.users; ++id) {
        // The number beside the gesture follows the frame: 50 at frame 250, and 0 at every
        // hundredth.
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
    // The exchange empties the queue before delivery, so each entry is announced once, and one
    // queued by a handler in this loop waits for the next update. User trackers hear of an ID
    // before skeleton trackers do.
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
      // The queue is already emptied, so issues that come up while no callback is registered are
      // dropped, not kept for later.
      if (!c.issueRegistered) continue;
      if (auto receiver = c.issueReceiver.lock()) receiver->SignalOnIssuesUpdate(data);
    }
  }

  std::shared_ptr<ScriptedCore> core_;
};

}  // namespace

ScriptedEngine::ScriptedEngine() : core_(std::make_shared<ScriptedCore>()) {
  // The core points at this object's own member, so edits to the script show in the next update.
  core_->script = &script;
  // The factory functions capture the core, not this, so what they make can outlive the engine
  // object.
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
  // Runtimes and modules may still share the core, so the pointer into this object is cleared,
  // along with the hook and anything it captured.
  core_->script = nullptr;
  core_->hook = nullptr;
}

void ScriptedEngine::FailInit(int32_t code) { core_->initCode = code; }
void ScriptedEngine::FailRun(int32_t code) { core_->runCode = code; }
void ScriptedEngine::FailUpdate(int32_t code) { core_->updateCode = code; }
void ScriptedEngine::FailCreate(const std::string& moduleClass, int32_t code) {
  // Reading this entry does not clear it, while the init, run and update codes are used up by one
  // call.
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
// Wrapper references only: the engine's hold on its latest items is left out, so 0 does not mean
// that no item is left.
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
  // For one module, connecting, disconnecting and connecting again gives 2 here and 1 from
  // ConnectedModules.
  auto it = core_->subscribes.find(moduleClass);
  return it == core_->subscribes.end() ? 0 : it->second;
}
std::string ScriptedEngine::ConfigValue(const std::string& key) const {
  auto it = core_->config.find(key);
  return it == core_->config.end() ? std::string() : it->second;
}
bool ScriptedEngine::IssueCallbackRegistered() const { return core_->issueRegistered; }

}  // namespace velkora::testing
