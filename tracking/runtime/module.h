#pragma once
// The base of every tracking module: its subscription bookkeeping and polling expiry.
//
// A module is connected to its data source (subscribeImpl) while handlers are registered
// on any of its events, or while it is polled. Every handler added counts once, the same
// handler added twice counts twice. A module that is only polled is disconnected when new
// data is signalled 5001 ms or more after the last poll and no handler is registered.
//
// Everything here runs on the thread that pumps the runtime, except adding and removing
// handlers, whose lists are replaced copy-on-write (the counters are plain fields).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/event.h"
#include "tracking/model/resources.h"
#include "tracking/model/types.h"
#include "tracking/runtime/performance_counter.h"

namespace velkora {

class Module;

// A module event: a multicast handler list whose additions and removals drive the owning
// module's subscription state.
template <class... Args>
class ModuleEvent {
 public:
  using Handler = cr::Delegate<void(Args...)>;

  explicit ModuleEvent(Module* owner) : owner_(owner) {}
  ModuleEvent(const ModuleEvent&) = delete;
  ModuleEvent& operator=(const ModuleEvent&) = delete;

  void Add(Handler handler);
  // Removes one copy of an equal handler. Does nothing while the module counts no handler,
  // or when the handler is not registered.
  void Remove(const Handler& handler);

  template <auto Method, class T>
  void Add(T* target) {
    Add(Handler::template Bind<Method>(target));
  }
  template <auto Method, class T>
  void Remove(T* target) {
    Remove(Handler::template Bind<Method>(target));
  }
  ModuleEvent& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  ModuleEvent& operator-=(const Handler& handler) {
    Remove(handler);
    return *this;
  }

  bool Empty() const { return list_.Empty(); }
  size_t Count() const { return list_.Count(); }
  bool Contains(const Handler& handler) const { return list_.Contains(handler); }

 private:
  friend class Module;
  Module* owner_;
  cr::Event<Args...> list_;
};

class Module {
 public:
  // Milliseconds of the local wall clock; replaceable for tests (nullptr: the real clock).
  using TimeSource = int64_t (*)();
  static void SetTimeSource(TimeSource source);
  static int64_t NowMs();

  // Polled data expires this long after the last poll.
  static constexpr int64_t kPollingExpiryMs = 5001;

  virtual ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Frees what the variant holds; nothing in the base class.
  virtual void Release() {}

  NativeHandle Ptr() const { return ptr; }
  int UsageCount() const { return usageCount; }
  bool IsSubscribed() const { return isSubscribed != 0; }
  int64_t LastCall() const { return lastCall; }

  // The last frame statistics as "last = .. ave = .. max = ..", or "" when there are none.
  std::string GetPerformanceInfo() const;

 protected:
  explicit Module(NativeHandle modulePtr = 0) : ptr(modulePtr) {}

  virtual void subscribeImpl() = 0;
  virtual void unsubscribeImpl() = 0;

  void Connect();
  void Disconnect();
  // Connects if needed and stamps the time of this poll.
  void PollingRead();
  // Disconnects a module whose polling ran out (see the header comment).
  void ExpirePolling();

  // Delivers a data item on an update event, after the polling expiry check.
  template <class... Args, class... Values>
  void SignalUpdate(const ModuleEvent<Args...>& event, Values&&... values) {
    ExpirePolling();
    if (!event.list_.Empty()) event.list_.Invoke(std::forward<Values>(values)...);
  }
  // Delivers without the expiry check (new user, lost user, new gestures, state changes).
  template <class... Args, class... Values>
  void Signal(const ModuleEvent<Args...>& event, Values&&... values) {
    if (!event.list_.Empty()) event.list_.Invoke(std::forward<Values>(values)...);
  }

  // Publishes new statistics as one unit (the stream worker writes them from its thread).
  void SetPerformanceInfo(const PerformanceInfo& info);

  PerformanceCounter perf{30};
  NativeHandle ptr = 0;
  int usageCount = 0;
  int isSubscribed = 0;
  int64_t lastCall = 0;

 private:
  template <class... Args>
  friend class ModuleEvent;
  bool HandlerAdded();  // returns false when connecting failed
  void HandlerRemoved();

  mutable std::mutex perfMutex_;
  std::optional<PerformanceInfo> perfInfo_;
};

template <class... Args>
void ModuleEvent<Args...>::Add(Handler handler) {
  list_.Add(handler);
  try {
    owner_->HandlerAdded();
  } catch (...) {
    list_.Remove(handler);  // connecting failed: leave the event as it was
    throw;
  }
}

template <class... Args>
void ModuleEvent<Args...>::Remove(const Handler& handler) {
  if (owner_->usageCount < 1) return;
  if (!list_.Remove(handler)) return;
  owner_->HandlerRemoved();
}

}  // namespace velkora
