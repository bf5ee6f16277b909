#pragma once
// The simulated tracking engine behind the C entry points of exports.h.
//
// One Engine per process. Every entry point takes its lock (recursive, because callbacks
// re-enter the engine) and runs on the caller's thread; callbacks fire only inside
// Update / SyncUpdate / WaitSyncUpdate.
//
// Its work is spread over files named for their jobs: engine.cpp (life cycle, errors,
// instances), config_text.cpp (config lines and keys), simulator_settings.cpp (the
// "Simulator." keys), module_registry.cpp (modules, callbacks, data references, counters),
// frame_building.cpp (one sensor frame's items), images.cpp (its images, drawn when wanted),
// dispatch.cpp (updates: pacing and
// callbacks), with the controller and the cookies in classes of their own.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "sim/body/body.h"
#include "sim/engine/config_values.h"
#include "sim/engine/controller.h"
#include "sim/engine/cookies.h"
#include "sim/engine/data_items.h"

namespace velkorasim {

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
  static constexpr int kMaxPeople = 6;
  // Stepped mode's update, in seconds of game time, unless Simulator.StepTime says otherwise.
  static constexpr double kDefaultStepTime = 1.0 / 30.0;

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
  int32_t Create(ModuleKind kind, ModulePtr* out);
  void Destroy(Module* module, ModuleKind kind);
  Module* FindModule(ModulePtr handle, ModuleKind kind);
  Module* FindAny(ModulePtr handle);
  Connection Connect(ModulePtr module, ModuleKind kind, CallbackKind callback, void* fn);
  void Disconnect(ModulePtr module, CallbackKind callback, Connection id);
  DataPtr Latest(ModulePtr module, ModuleKind kind, DataKind data);

  // Data.
  template <class T>
  T* Find(DataPtr handle, DataKind kind) {
    auto* item = static_cast<DataItem*>(handle);
    if (!handle || !live_.count(item) || item->kind != kind) {
      ++counters_["badHandleCalls"];
      return nullptr;
    }
    return static_cast<T*>(item);
  }
  void AddRef(DataPtr handle, DataKind kind);
  void ReleaseRef(DataPtr handle, DataKind kind);
  void Track(DataItem* item) { live_.insert(item); }
  void Untrack(DataItem* item) { live_.erase(item); }
  // Pixel buffers of image items that went, for the next images (a few kept of each).
  void Recycle(std::vector<uint16_t>&& pixels, DataKind kind);
  void Recycle(std::vector<velkora::Color3>&& pixels);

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
  void SetButtonCallback(ButtonCallback cb) { controller_.SetButtonCallback(cb); }
  void SetCalibrationCallback(ControllerCalibrationCallback cb) {
    controller_.SetCalibrationCallback(cb);
  }
  void StartScanning() { controller_.StartScanning(); }
  void Stick(float* x, float* y) const { controller_.Stick(x, y); }
  void Recenter(int32_t userId, float angle, float yaw) {
    controller_.Recenter(userId, angle, yaw);
    ++counters_["recenterCalls"];
  }

  // Counters.
  int64_t Counter(const std::string& name);
  void ResetCounters();

 private:
  Engine();
  void ResetWorld();
  // Seconds from the first frame to frame number n.
  double FrameTime(uint64_t n) const { return static_cast<double>(n) / Sensor().fps; }
  void ProduceFrame();
  void BuildFrameData();
  void Dispatch(Module* only);
  void ReplaceLatest(DataKind kind, DataItem* item);
  bool HasModule(ModuleKind kind) const;
  // Whether an image module of that kind wants its images: one has the image's callback
  // registered or has asked for its latest data.
  bool WantsImage(ModuleKind kind, CallbackKind callback) const;
  // The current frame's images of the kinds asked for, drawn in one pass (images.cpp).
  struct Images {
    DepthItem* depth = nullptr;
    ColorItem* color = nullptr;
    UserItem* user = nullptr;
  };
  Images MakeImages(bool depth, bool colour, bool labels);
  // Makes the latest image of an image kind the current frame's, drawing it if it was not.
  void CatchUpImage(DataKind kind);
  int32_t Fail(Module* module, int32_t code, std::string text);
  int32_t SetSimulator(const std::string& key, const std::string& value);
  int32_t SetPerson(const std::string& key, const std::string& value);
  std::optional<std::string> ReadSimulator(const std::string& key) const;

  template <class Fn>
  void Fire(CallbackKind kind, Module* only, Fn&& call);

  std::recursive_mutex mutex_;
  bool initialized_ = false;
  bool running_ = false;
  bool stepped_ = false;
  bool dispatching_ = false;
  bool disconnected_ = false;
  int32_t runResult_ = 0;
  int32_t depthCreateResult_ = 0;
  std::string lastError_;
  int32_t lastCode_ = 0;

  sim::World world_;
  uint64_t frame_ = 0;
  // Real-time mode: when the next frame is due on the wall clock.
  std::chrono::steady_clock::time_point nextFrame_{};
  // Stepped mode: the game time one update covers, and the game time reached; a frame is
  // made whenever that passes the time of the next frame.
  double stepTime_ = kDefaultStepTime;
  double steppedTime_ = 0;

  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<Registration> registrations_;
  Connection nextConnection_ = 1;
  std::unordered_set<DataItem*> live_;
  std::array<DataItem*, kDataKinds> latest_{};
  std::vector<std::vector<uint16_t>> spareDepth_, spareLabels_;
  std::vector<std::vector<velkora::Color3>> spareColour_;
  // What this frame brought besides the items.
  std::vector<int32_t> newUsers_, lostUsers_;
  bool haveGestures_ = false, haveStateChanges_ = false;
  std::map<int32_t, UserMemory> users_;
  std::set<int32_t> tracked_;

  std::map<std::string, std::string> config_;
  CookieStore cookies_;
  std::map<std::string, int64_t> counters_;
  SimulatedController controller_;
};

}  // namespace velkorasim
