#pragma once
// A scripted tracking engine behind the native factory seam, for tests and benchmarks.
//
// While a ScriptedEngine lives it is the installed native binding: Velkora::Init in
// RELEASE mode creates a ScriptedVelkora, and the six module Create() calls give scripted
// modules. Each Velkora::Update() produces one item of every kind switched on in the
// script and delivers it to every connected module of that kind, the way the native
// binding does: one engine-backed wrapper per receiver, stored as the module's latest
// item, signalled, then disposed. Wrappers hold real references on the engine's items, so
// LiveReferences() tells whether anybody still holds engine data.
//
//   velkora::testing::ScriptedEngine engine;   // installs itself
//   engine.script.users = 6;
//   velkora::Velkora::Init("", velkora::Velkora::RELEASE);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tracking/runtime/modules.h"
#include "tracking/runtime/velkora.h"

namespace velkora::testing {

// Kinds of module data the script produces.
enum class DataKind { Depth, Color, User, Skeleton, Hands, NewGestures, UserStates, GestureStates };

struct Script {
  bool depth = true;
  bool color = true;
  bool user = true;
  bool skeleton = true;
  bool hands = true;
  bool gestureStates = true;
  // Frame size of depth, colour and user-label frames.
  int rows = 4;
  int cols = 6;
  // Users in every skeleton, hand and user frame; their IDs are 1..users.
  int users = 1;
  // Gestures reported in every update (no new-gesture item when empty).
  std::vector<Gesture> gestures;
  // User-state changes reported in every update (no item when empty).
  std::vector<UserState> userStates;
  // Hand positions: users whose ID is listed have no left hand.
  std::vector<int> usersWithoutLeftHand;
};

// Counts and switches shared by the engine, its runtime, modules and wrappers.
struct ScriptedCore;

class ScriptedEngine {
 public:
  ScriptedEngine();
  ~ScriptedEngine();
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  Script script;

  // Result codes the next calls return (0: success). A module creation code applies to
  // every creation of that module class until changed.
  void FailInit(int32_t code);
  void FailRun(int32_t code);
  void FailUpdate(int32_t code);
  void FailCreate(const std::string& moduleClass, int32_t code);

  // New-user and lost-user reports delivered at the next update to connected user
  // trackers and skeleton trackers.
  void QueueNewUser(int userID);
  void QueueLostUser(int userID);
  // Issue data delivered at the next update through the runtime's issue event.
  void QueueIssues(std::shared_ptr<issues::IssuesData> data);

  // Calls the function at the start of every update, with the update's number (1, 2, ...).
  void OnEveryUpdate(std::function<void(uint64_t)> hook);

  int initCalls() const;
  int runCalls() const;
  int updateCalls() const;
  int releaseCalls() const;
  // Engine data references taken by wrappers and not yet released.
  int64_t LiveReferences() const;
  int64_t AddRefCalls() const;
  int64_t ReleaseRefCalls() const;
  // Modules created and not destroyed, and modules currently connected, per class name
  // ("DepthSensor", "ColorSensor", "UserTracker", "SkeletonTracker", "HandTracker",
  // "GestureRecognizer").
  int LiveModules(const std::string& moduleClass) const;
  int ConnectedModules(const std::string& moduleClass) const;
  int SubscribeCalls(const std::string& moduleClass) const;
  // Config values written through the runtime.
  std::string ConfigValue(const std::string& key) const;
  bool IssueCallbackRegistered() const;

 private:
  std::shared_ptr<ScriptedCore> core_;
};

}  // namespace velkora::testing
