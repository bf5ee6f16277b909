/*
 * Forwards the static facade calls to the current VelkoraImpl, which lives in one process-wide
 * state object with the mode and the facade's issue handlers. Init picks the implementation from
 * the installed factory or the network stream. Issue data travels from the implementation's event
 * through a forwarder to DispatchIssues, which calls the facade's handlers.
 */
#include "tracking/runtime/velkora.h"

#include <mutex>

#include "platform/core/atomic_shared.h"
#include "tracking/model/exceptions.h"
#include "tracking/runtime/wireless.h"

namespace velkora {
namespace {

std::mutex gFactoryMutex;
NativeFactory gFactory;

// Facade state. Only the thread that pumps the runtime calls the facade; the issue
// handler list is copy-on-write like every event list.
struct FacadeState {
  cr::AtomicShared<VelkoraImpl> impl;
  std::atomic<int32_t> mode{Velkora::RELEASE};
  cr::Event<const std::shared_ptr<issues::IssuesData>&> issueHandlers;
  // The two forwarders to the facade's dispatch, made on first use.
  bool forwardersMade = false;
  IssueHandler addForwarder;
  IssueHandler removeForwarder;
};

// Built on first use, so a handler can be added from another file's static initialiser without
// depending on initialisation order.
FacadeState& State() {
  static FacadeState state;
  return state;
}

void DispatchIssues(const std::shared_ptr<issues::IssuesData>& data) {
  auto& handlers = State().issueHandlers;
  if (!handlers.Empty()) handlers.Invoke(data);
}

void MakeForwarders() {
  FacadeState& s = State();
  if (s.forwardersMade) return;
  // Both forwarders call the same dispatch; as handlers they compare equal.
  s.addForwarder = IssueHandler::Bind<&DispatchIssues>();
  s.removeForwarder = IssueHandler::Bind<&DispatchIssues>();
  s.forwardersMade = true;
}

// The caller receives its own reference, so the implementation stays alive through the call even
// if a handler calls Init or Reset meanwhile.
std::shared_ptr<VelkoraImpl> RequireImpl() {
  auto impl = State().impl.load();
  if (!impl) throw ModuleNotInitializedException("");
  return impl;
}

}  // namespace

// Connecting first means that if it throws, the handler has not been added.
void VelkoraImpl::IssueEvent::Add(const IssueHandler& handler) {
  owner_->connectIssueCallback();
  list_.Add(handler);
}

void VelkoraImpl::IssueEvent::Remove(const IssueHandler& handler) {
  list_.Remove(handler);
  owner_->disconnectIssueCallback();
}

// Replaces the whole set: entries left empty in the new factory are not filled from the earlier
// one.
void SetNativeFactory(NativeFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  gFactory = std::move(factory);
}

void ResetNativeFactory() { SetNativeFactory({}); }

// Returns a copy, so callers run the creation functions without holding the mutex, and such a
// function may itself install a factory.
NativeFactory GetNativeFactory() {
  std::lock_guard lock(gFactoryMutex);
  return gFactory;
}

// Has no data of its own; its methods work on the state object.
Velkora::IssueEvent Velkora::onIssueUpdateEvent;

// The mode is stored first because IsNative reads it. If createRuntime is empty, the exception
// leaves the new mode set and the earlier implementation in place.
void Velkora::Init(const std::string& config, VelkoraMode mode) {
  FacadeState& s = State();
  s.mode.store(mode);
  std::shared_ptr<VelkoraImpl> impl;
  if (IsNative()) {
    auto create = GetNativeFactory().createRuntime;
    if (!create) throw Exception(ExceptionMessage(1, "no native tracking binding is installed"));
    impl = create();
  } else {
    impl = std::make_shared<WirelessVelkora>();
  }
  // Installed before it is initialised, so code run by its Init can already reach it through
  // Impl(). If that Init throws, the new implementation stays installed.
  s.impl.store(impl);
  impl->Init(config);
}

void Velkora::Run() { RequireImpl()->Run(); }
void Velkora::Update() { RequireImpl()->Update(); }
void Velkora::Update(Module& module) { RequireImpl()->Update(module); }
void Velkora::WaitUpdate(Module& module) { RequireImpl()->WaitUpdate(module); }

void Velkora::Release() {
  if (auto impl = State().impl.load()) impl->Release();
}

void Velkora::SetConfigValue(const std::string& key, const std::string& value) {
  RequireImpl()->SetConfigValue(key, value);
}
std::string Velkora::GetConfigValue(const std::string& key) {
  return RequireImpl()->GetConfigValue(key);
}
std::string Velkora::GetInstancesJson() { return RequireImpl()->GetInstancesJson(); }

bool Velkora::IsNative() { return State().mode.load() != DEBUG; }
Velkora::VelkoraMode Velkora::Mode() { return static_cast<VelkoraMode>(State().mode.load()); }
std::shared_ptr<VelkoraImpl> Velkora::Impl() { return State().impl.load(); }

// Without an implementation, the handler is only recorded in the facade's list and nothing is
// connected.
void Velkora::IssueEvent::Add(const IssueHandler& handler) {
  FacadeState& s = State();
  if (auto impl = s.impl.load()) {
    MakeForwarders();
    impl->connectIssueCallback();
    impl->onIssueUpdateEvent.Add(s.addForwarder);
  }
  s.issueHandlers.Add(handler);
}

void Velkora::IssueEvent::Remove(const IssueHandler& handler) {
  FacadeState& s = State();
  s.issueHandlers.Remove(handler);
  if (auto impl = s.impl.load()) {
    MakeForwarders();
    impl->onIssueUpdateEvent.Remove(s.removeForwarder);
    impl->disconnectIssueCallback();
  }
}

bool Velkora::IssueEvent::Empty() const { return State().issueHandlers.Empty(); }
size_t Velkora::IssueEvent::Count() const { return State().issueHandlers.Count(); }

// Drops the implementation without calling its Release. The forwarders are kept, as they bind a
// free function and refer to no implementation.
void Velkora::Reset() {
  FacadeState& s = State();
  s.impl.store(nullptr);
  s.mode.store(RELEASE);
  s.issueHandlers.Clear();
}

}  // namespace velkora
