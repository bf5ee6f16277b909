/*
 * Forwards runtime operations to the engine's C-style API and turns its result codes into
 * exceptions through native::Check. Update calls go through Pump, which also brings out errors
 * that handlers raised while the engine was running. Issue reports take the opposite path: the
 * engine calls OnIssueCallback, which finds the receiver in a process-wide registration and
 * signals it. InstallNativeBinding makes this runtime and the six modules available through a
 * factory.
 */
#include "tracking/native/native_velkora.h"

#include <string>
#include <utility>
#include <vector>

#include "tracking/model/exceptions.h"
#include "tracking/native/data.h"
#include "tracking/native/modules.h"

namespace velkora {
namespace {

namespace api = native::api;

// The issue registration, shared by every implementation.
struct IssueRegistration {
  native::DataCallback onUpdate = nullptr;
  native::Connection callbackHandle = 0;
  std::shared_ptr<VelkoraImpl> issueCallbackReceiver;
};

// Allocated once and never deleted, so a report or a disconnect during program teardown still
// finds a valid registration.
IssueRegistration& Issues() {
  static IssueRegistration* registration = new IssueRegistration;  // outlives every caller
  return *registration;
}

native::ModulePtr Ptr(const Module& module) {
  return reinterpret_cast<native::ModulePtr>(module.Ptr());
}

// An engine call that may fire callbacks: the engine's code first, then a handler's error.
void Pump(int32_t code) {
  try {
    native::Check(code);
  } catch (...) {
    // The engine's error wins. The handler's error is taken out and dropped here, since otherwise
    // it would stay stored and be thrown by a later, unrelated update.
    try {
      native::RethrowCallbackError();
    } catch (...) {
    }
    throw;
  }
  native::RethrowCallbackError();
}

}  // namespace

void NativeVelkora::connectIssueCallback() {
  IssueRegistration& r = Issues();
  if (r.callbackHandle != 0) return;
  r.onUpdate = &NativeVelkora::OnIssueCallback;
  const native::Connection handle = api::OnIssueTrackerUpdate(r.onUpdate);
  // Needs this object to be owned by a shared_ptr already, as the factory's make_shared ensures.
  r.issueCallbackReceiver = shared_from_this();
  r.callbackHandle = handle;
}

void NativeVelkora::disconnectIssueCallback() {
  IssueRegistration& r = Issues();
  if (r.callbackHandle == 0) return;
  // Cleared before the engine disconnects, so a report arriving in between finds no receiver and
  // returns. This may release the last reference to this very object, so the lines below use only
  // the registration and no members.
  r.issueCallbackReceiver.reset();
  api::OnIssueTrackerUpdateDisconnect(r.callbackHandle);
  r.callbackHandle = 0;
}

void NativeVelkora::OnIssueCallback(native::DataPtr dataPtr) {
  try {
    // The local copy keeps the receiver alive until the handlers return, even if one of them
    // disconnects the issue callback.
    std::shared_ptr<VelkoraImpl> receiver = Issues().issueCallbackReceiver;
    if (!receiver) return;
    std::shared_ptr<NativeIssuesData> data =
        ObjectPool::Get<NativeIssuesData>(reinterpret_cast<NativeHandle>(dataPtr));
    try {
      if (!receiver->onIssueUpdateEvent.Empty()) receiver->SignalOnIssuesUpdate(data);
    } catch (...) {
      // The data is disposed on the error path too, before the outer catch stores the error
      // instead of letting it reach the engine's frames.
      data->Dispose();
      throw;
    }
    data->Dispose();
  } catch (...) {
    native::StoreCallbackError(std::current_exception());
  }
}

native::Connection NativeVelkora::CallbackHandle() { return Issues().callbackHandle; }
std::shared_ptr<VelkoraImpl> NativeVelkora::IssueCallbackReceiver() {
  return Issues().issueCallbackReceiver;
}

NativeVelkora::NativeVelkora(std::string engineConfig) : engineConfig_(std::move(engineConfig)) {}

void NativeVelkora::Init(const std::string& config) {
  // With engine settings "a=1" and caller text "a=2" the engine receives "a=1", a newline, then
  // "a=2". Without engine settings the caller's text passes through unchanged.
  const std::string text = engineConfig_.empty() ? config : engineConfig_ + "\n" + config;
  native::Check(api::InitializeFromConfig(text.c_str()));
}
void NativeVelkora::Run() { native::Check(api::Run()); }
void NativeVelkora::Update() { Pump(api::Update()); }
void NativeVelkora::Update(Module& module) { Pump(api::SyncUpdate(Ptr(module))); }
void NativeVelkora::WaitUpdate(Module& module) { Pump(api::WaitSyncUpdate(Ptr(module))); }
void NativeVelkora::Release() { native::Check(api::Release()); }

void NativeVelkora::SetConfigValue(const std::string& key, const std::string& value) {
  native::Check(api::SetConfigValue(key.c_str(), value.c_str()));
}

std::string NativeVelkora::GetConfigValue(const std::string& key) {
  char buffer[native::kConfigValueBufferSize] = {};
  native::Check(api::GetConfigValue(key.c_str(), buffer, native::kConfigValueBufferSize));
  return native::BufferText(buffer, sizeof buffer);
}

std::string NativeVelkora::GetInstancesJson() {
  std::vector<char> buffer(native::kInstancesJsonBufferSize, '\0');
  native::Check(api::GetInstancesJson(buffer.data(), native::kInstancesJsonBufferSize));
  return native::BufferText(buffer.data(), buffer.size());
}

void InstallNativeBinding(std::string engineConfig) {
  NativeFactory factory;
  // The lambda owns the settings and copies them into each runtime it creates, so it can be called
  // repeatedly. Nothing is created until a factory function is called.
  factory.createRuntime = [engineConfig = std::move(engineConfig)] {
    return std::make_shared<NativeVelkora>(engineConfig);
  };
  factory.createDepthSensor = []() -> std::shared_ptr<DepthSensor> {
    return NativeDepthSensor::Create();
  };
  factory.createColorSensor = []() -> std::shared_ptr<ColorSensor> {
    return NativeColorSensor::Create();
  };
  factory.createUserTracker = []() -> std::shared_ptr<UserTracker> {
    return NativeUserTracker::Create();
  };
  factory.createSkeletonTracker = []() -> std::shared_ptr<SkeletonTracker> {
    return NativeSkeletonTracker::Create();
  };
  factory.createHandTracker = []() -> std::shared_ptr<HandTracker> {
    return NativeHandTracker::Create();
  };
  factory.createGestureRecognizer = []() -> std::shared_ptr<GestureRecognizer> {
    return NativeGestureRecognizer::Create();
  };
  SetNativeFactory(std::move(factory));
}

bool NativeEngineAvailable() { return native::EngineLibrary().Available(); }

}  // namespace velkora
