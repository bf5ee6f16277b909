#pragma once
// The simulated tracking engine behind the C entry points of velkora_api.h.
//
// One Engine per process. Every entry point takes its lock (recursive, because callbacks
// re-enter the engine) and runs on the caller's thread; callbacks fire only inside
// Update / SyncUpdate / WaitSyncUpdate.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "sim/body/body.h"
#include "sim/engine/velkora_api.h"

namespace velkorasim {

enum Code : int32_t {
  kOk = 0,
  kException = 1,
  kTerminate = 2,
  kBadConfigValue = 3,
  kConfigNotFound = 4,
  kModuleNotFound = 5,
  kModuleNotInitialized = 7,
  kModuleNotStarted = 8,
};

enum class ModuleKind { Depth, Color, User, Skeleton, Hand, Gesture };
enum class DataKind {
  Depth,
  Color,
  User,
  Skeleton,
  Hand,
  Gestures,
  StateChanges,
  GestureStates,
  Issues
};
constexpr int kDataKinds = 9;

// Which callback a registration is.
enum class CallbackKind {
  DepthUpdate,
  ColorUpdate,
  UserUpdate,
  UserNew,
  UserLost,
  SkeletonUpdate,
  SkeletonNew,
  SkeletonLost,
  HandUpdate,
  NewGestures,
  StateChanges,
  GestureStates,
  Issues,
};

struct DataItem {
  explicit DataItem(DataKind k);
  virtual ~DataItem();
  DataItem(const DataItem&) = delete;
  DataItem& operator=(const DataItem&) = delete;
  DataKind kind;
  int refs = 1;
  uint64_t timestamp = 0;
  uint64_t frameId = 0;
};

struct FrameItem : DataItem {
  using DataItem::DataItem;
  int rows = 0, cols = 0;
};
struct DepthItem : FrameItem {
  DepthItem() : FrameItem(DataKind::Depth) {}
  std::vector<uint16_t> pixels;
};
struct ColorItem : FrameItem {
  ColorItem() : FrameItem(DataKind::Color) {}
  std::vector<velkora_Color3> pixels;
};
struct UserItem : FrameItem {
  UserItem() : FrameItem(DataKind::User) {}
  std::vector<uint16_t> labels;
  std::vector<velkora_User> users;
  velkora_Vector3 floor{}, floorNormal{};
};
struct SkeletonItem : DataItem {
  SkeletonItem() : DataItem(DataKind::Skeleton) {}
  struct Entry {
    int32_t id;
    std::array<velkora_Joint, 25> joints;
  };
  std::vector<Entry> skeletons;
};
struct HandItem : DataItem {
  HandItem() : DataItem(DataKind::Hand) {}
  struct Entry {
    int32_t userId;
    velkora_HandContent left, right;
  };
  std::vector<Entry> users;
};
struct GestureItem : DataItem {
  GestureItem() : DataItem(DataKind::Gestures) {}
  std::vector<velkora_Gesture> gestures;
};
struct StateChangeItem : DataItem {
  StateChangeItem() : DataItem(DataKind::StateChanges) {}
  std::vector<velkora_UserState> changes;
};
struct GestureStateItem : DataItem {
  GestureStateItem() : DataItem(DataKind::GestureStates) {}
  struct Entry {
    velkora_UserState state;
    std::vector<velkora_GestureState> states;
  };
  std::vector<Entry> users;
};
struct IssueItem : DataItem {
  IssueItem() : DataItem(DataKind::Issues) {}
  struct Entry {
    bool occluded, left, right, top;
  };
  std::map<int32_t, Entry> users;
  std::optional<std::string> sensorIssue;
};

struct Module {
  ModuleKind kind;
  std::string lastError;
  int32_t lastCode = 0;
  float processingMs = 0;
};

struct Registration {
  velkora_connection id;
  Module* module;  // null for the issue callback
  CallbackKind kind;
  void* function;  // one of the callback pointer types, by kind
};

// Per-user memory of the recognisers.
struct UserMemory {
  bool visible = false;
  int32_t state = 0;  // UserStateType
  int lastSegment = -1;
  sim::Activity lastActivity = sim::Activity::None;
  float lastActivityTime = 0;
  bool reported = false;
  std::array<int32_t, 6> progress{};
};

class Engine {
 public:
  static Engine& Get();
  std::recursive_mutex& Lock() { return mutex_; }

  // Runtime.
  int32_t Initialize(const char* config);
  int32_t SetConfig(const std::string& key, const std::string& value);
  int32_t GetConfig(const std::string& key, char* buffer, int32_t size);
  int32_t Run();
  int32_t Update(Module* only, bool wait);
  int32_t Release();
  int32_t InstancesJson(char* buffer, int32_t size);
  void ExceptionMessage(Module* module, char* buffer, int32_t size);
  int32_t ExceptionType(Module* module);

  // Modules.
  int32_t Create(ModuleKind kind, velkora_module* out);
  void Destroy(Module* module, ModuleKind kind);
  Module* FindModule(velkora_module handle, ModuleKind kind);
  Module* FindAny(velkora_module handle);
  velkora_connection Connect(velkora_module module, ModuleKind kind, CallbackKind callback,
                             void* fn);
  void Disconnect(velkora_module module, CallbackKind callback, velkora_connection id);
  velkora_data Latest(velkora_module module, ModuleKind kind, DataKind data);

  // Data.
  template <class T>
  T* Find(velkora_data handle, DataKind kind) {
    auto* item = static_cast<DataItem*>(handle);
    if (!handle || !live_.count(item) || item->kind != kind) {
      ++counters_["badHandleCalls"];
      return nullptr;
    }
    return static_cast<T*>(item);
  }
  void AddRef(velkora_data handle, DataKind kind);
  void ReleaseRef(velkora_data handle, DataKind kind);
  void Track(DataItem* item) { live_.insert(item); }
  void Untrack(DataItem* item) { live_.erase(item); }

  // Depth sensor state.
  bool Mirror() const { return world_.Settings().mirror; }
  void SetMirror(bool on) { world_.SetMirror(on); }
  const sim::SensorModel& Sensor() const { return world_.Settings().sensor; }

  // Skeleton tracker state.
  bool autoTracking = true;
  int numActiveUsers = 6;
  std::set<int32_t> startedUsers;
  bool IsTracked(int32_t userId) const { return tracked_.count(userId) > 0; }
  bool gestureControl = true;

  // Controller.
  void SetButtonCallback(velkora_ButtonCallback cb) { buttonCallback_ = cb; }
  void SetCalibrationCallback(velkora_ControllerCalibrationCallback cb) {
    calibrationCallback_ = cb;
  }
  void StartScanning();
  void Stick(float* x, float* y) const;
  void Recenter(int32_t userId, float angle, float yaw);

  // Counters.
  int64_t Counter(const std::string& name);
  void ResetCounters();

 private:
  Engine();
  void ResetWorld();
  void ProduceFrame();
  void BuildFrameData();
  void Dispatch(Module* only);
  void DeliverController();
  void ReplaceLatest(DataKind kind, DataItem* item);
  bool HasModule(ModuleKind kind) const;
  int32_t Fail(Module* module, int32_t code, std::string text);
  int32_t SetSimulator(const std::string& key, const std::string& value);
  std::optional<std::string> ReadSimulator(const std::string& key) const;
  void LoadCookies();
  bool SaveCookies(std::string& error);

  template <class Fn>
  void Fire(CallbackKind kind, Module* only, Fn&& call);

  std::recursive_mutex mutex_;
  bool initialized_ = false;
  bool running_ = false;
  bool stepped_ = false;
  bool disconnected_ = false;
  int32_t runResult_ = 0;
  int32_t depthCreateResult_ = 0;
  std::string lastError_;
  int32_t lastCode_ = 0;

  sim::World world_;
  uint64_t frame_ = 0;
  std::chrono::steady_clock::time_point nextFrame_{};

  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<Registration> registrations_;
  velkora_connection nextConnection_ = 1;
  std::unordered_set<DataItem*> live_;
  std::array<DataItem*, kDataKinds> latest_{};
  // What this frame brought besides the items.
  std::vector<int32_t> newUsers_, lostUsers_;
  bool haveGestures_ = false, haveStateChanges_ = false;
  std::map<int32_t, UserMemory> users_;
  std::set<int32_t> tracked_;

  std::map<std::string, std::string> config_;
  std::map<std::string, std::string> cookies_;
  bool cookiesLoaded_ = false;
  std::map<std::string, int64_t> counters_;

  // Simulated controller.
  velkora_ButtonCallback buttonCallback_ = nullptr;
  velkora_ControllerCalibrationCallback calibrationCallback_ = nullptr;
  std::deque<std::pair<int32_t, int32_t>> buttonQueue_;
  std::deque<std::pair<int32_t, float>> calibrationQueue_;
  bool controllerPresent_ = true;
  int32_t controllerHand_ = 2;
  int calibrationStep_ = -1;  // -1: not calibrating; 0..10 steps of 10 %
  float stickX_ = 0, stickY_ = 0;
  std::string lastRecenter_;
};

// Folder for the persisted "Cookies." values: $CASTLE_REACH_CONFIG_DIR, else
// $XDG_CONFIG_HOME/castle-reach, else $HOME/.config/castle-reach.
std::string ConfigFolder();

}  // namespace velkorasim
