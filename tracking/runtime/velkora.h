#pragma once
// The tracking runtime's facade. Init chooses the implementation: the native engine
// (RELEASE, or any mode other than DEBUG) or the network stream (DEBUG). Every operation
// except Release fails with ModuleNotInitializedException before the first Init.
//
// The native implementation and the native module variants are not part of this folder:
// they are reached through one factory seam, SetNativeFactory(), which the native binding
// fills. Until it is filled, native-mode creation fails with a velkora::Exception.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "tracking/model/issues.h"

namespace velkora {

class Module;
class DepthSensor;
class ColorSensor;
class UserTracker;
class SkeletonTracker;
class HandTracker;
class GestureRecognizer;

using IssueHandler = cr::Delegate<void(const std::shared_ptr<issues::IssuesData>&)>;

// One implementation of the runtime. Adding a handler to its issue event connects the
// issue source first; removing one always disconnects it afterwards.
class VelkoraImpl : public std::enable_shared_from_this<VelkoraImpl> {
 public:
  class IssueEvent {
   public:
    explicit IssueEvent(VelkoraImpl* owner) : owner_(owner) {}
    void Add(const IssueHandler& handler);
    void Remove(const IssueHandler& handler);
    IssueEvent& operator+=(const IssueHandler& handler) {
      Add(handler);
      return *this;
    }
    IssueEvent& operator-=(const IssueHandler& handler) {
      Remove(handler);
      return *this;
    }
    bool Empty() const { return list_.Empty(); }
    size_t Count() const { return list_.Count(); }
    void Invoke(const std::shared_ptr<issues::IssuesData>& data) const { list_.Invoke(data); }

   private:
    VelkoraImpl* owner_;
    cr::Event<const std::shared_ptr<issues::IssuesData>&> list_;
  };

  VelkoraImpl() : onIssueUpdateEvent(this) {}
  virtual ~VelkoraImpl() = default;
  VelkoraImpl(const VelkoraImpl&) = delete;
  VelkoraImpl& operator=(const VelkoraImpl&) = delete;

  virtual void connectIssueCallback() = 0;
  virtual void disconnectIssueCallback() = 0;
  virtual void Init(const std::string& config) = 0;
  virtual void Run() = 0;
  virtual void Update() = 0;
  virtual void Update(Module& module) = 0;
  virtual void WaitUpdate(Module& module) = 0;
  virtual void Release() = 0;
  virtual void SetConfigValue(const std::string& key, const std::string& value) = 0;
  virtual std::string GetConfigValue(const std::string& key) = 0;
  virtual std::string GetInstancesJson() = 0;

  // Raises onIssueUpdateEvent with the data.
  void SignalOnIssuesUpdate(const std::shared_ptr<issues::IssuesData>& data) {
    onIssueUpdateEvent.Invoke(data);
  }

  IssueEvent onIssueUpdateEvent;
};

// What the native binding supplies: the native implementation and the six native module
// variants. An entry left empty makes that creation fail with a velkora::Exception.
struct NativeFactory {
  std::function<std::shared_ptr<VelkoraImpl>()> createRuntime;
  std::function<std::shared_ptr<DepthSensor>()> createDepthSensor;
  std::function<std::shared_ptr<ColorSensor>()> createColorSensor;
  std::function<std::shared_ptr<UserTracker>()> createUserTracker;
  std::function<std::shared_ptr<SkeletonTracker>()> createSkeletonTracker;
  std::function<std::shared_ptr<HandTracker>()> createHandTracker;
  std::function<std::shared_ptr<GestureRecognizer>()> createGestureRecognizer;
};

// Installs the native binding (replacing any earlier one); ResetNativeFactory() removes it.
void SetNativeFactory(NativeFactory factory);
void ResetNativeFactory();
NativeFactory GetNativeFactory();

class Velkora {
 public:
  enum VelkoraMode : int32_t { RELEASE = 0, DEBUG = 1 };

  // Stores the mode and creates a fresh implementation (the earlier one is replaced
  // without being released), then initialises it with config.
  static void Init(const std::string& config, VelkoraMode mode);
  static void Run();
  static void Update();
  static void Update(Module& module);
  static void WaitUpdate(Module& module);
  // Releases the implementation if there is one; it stays in place.
  static void Release();
  static void SetConfigValue(const std::string& key, const std::string& value);
  static std::string GetConfigValue(const std::string& key);
  static std::string GetInstancesJson();
  // True unless the last Init's mode was DEBUG.
  static bool IsNative();
  static VelkoraMode Mode();

  // The active implementation, or null before Init.
  static std::shared_ptr<VelkoraImpl> Impl();

  // The facade's issue event: handlers receive the issue data of the active source.
  class IssueEvent {
   public:
    void Add(const IssueHandler& handler);
    void Remove(const IssueHandler& handler);
    IssueEvent& operator+=(const IssueHandler& handler) {
      Add(handler);
      return *this;
    }
    IssueEvent& operator-=(const IssueHandler& handler) {
      Remove(handler);
      return *this;
    }
    bool Empty() const;
    size_t Count() const;
  };
  static IssueEvent onIssueUpdateEvent;

  // Back to the state before the first Init (no implementation, mode RELEASE, no issue
  // handlers). For tests and for a clean shutdown.
  static void Reset();
};

}  // namespace velkora
