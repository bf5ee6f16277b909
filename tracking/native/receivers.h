#pragma once
// The callback registration shared by all instances of one native module class.
//
// The engine's callbacks are plain functions without context, so each native module class
// registers them once, on the module handle of its mainReciever, and its static dispatch
// functions walk callbackRecievers (every connected instance, in connection order).
// Disconnecting the mainReciever unregisters its callbacks and promotes the first remaining
// receiver, which registers them again on its own handle and goes to the end of the list.
//
// Connecting or disconnecting an instance of the class while that class's callbacks are
// being dispatched is deferred to the end of the dispatch, so the walk sees a fixed list.
// An instance destroyed during a dispatch leaves an empty slot that the walk skips.
//
// Everything runs on the thread that calls the engine update; no locks.

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace velkora::native {

// An error thrown by an event handler inside an engine callback cannot travel through the
// engine's frames: the dispatch keeps the first one and the update call that fired the
// callback throws it once the engine has returned.
void StoreCallbackError(std::exception_ptr error);
// Throws the kept error, if any, and forgets it.
void RethrowCallbackError();

// T provides RegisterCallbacks() (registers every callback on its own module handle, all or
// none) and UnregisterCallbacks().
template <class T>
class Receivers {
 public:
  static T* Main() { return mainReciever; }
  static const std::vector<T*>& List() { return callbackRecievers(); }
  static bool Dispatching() { return dispatching > 0; }

  static void Connect(T* t) {
    if (dispatching > 0) {
      pending().emplace_back(t, true);
      return;
    }
    ConnectNow(t);
  }

  static void Disconnect(T* t) {
    if (dispatching > 0) {
      pending().emplace_back(t, false);
      return;
    }
    DisconnectNow(t);
  }

  // For an instance that is going away: it leaves at once, whatever is being dispatched.
  static void Forget(T* t) {
    std::erase_if(pending(), [t](const auto& op) { return op.first == t; });
    if (dispatching == 0) {
      if (std::find(callbackRecievers().begin(), callbackRecievers().end(), t) !=
          callbackRecievers().end()) {
        DisconnectNow(t);
      }
      return;
    }
    std::replace(callbackRecievers().begin(), callbackRecievers().end(), t,
                 static_cast<T*>(nullptr));
    if (mainReciever == t) {
      mainReciever = nullptr;
      t->UnregisterCallbacks();  // a new main is chosen when the dispatch ends
    }
  }

  // Marks the time a dispatch runs; the outermost one applies the deferred changes.
  class DispatchScope {
   public:
    DispatchScope() { ++dispatching; }
    ~DispatchScope() {
      if (--dispatching == 0) {
        try {
          Flush();
        } catch (...) {
          StoreCallbackError(std::current_exception());
        }
      }
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
  };

 private:
  static void ConnectNow(T* t) {
    if (mainReciever == nullptr) {
      t->RegisterCallbacks();
      mainReciever = t;
    }
    callbackRecievers().push_back(t);
  }

  static void DisconnectNow(T* t) {
    if (mainReciever != t) {
      std::erase(callbackRecievers(), t);
      return;
    }
    mainReciever = nullptr;
    t->UnregisterCallbacks();
    std::erase(callbackRecievers(), t);
    Promote();
  }

  static void Promote() {
    if (callbackRecievers().empty() || mainReciever != nullptr) return;
    T* first = callbackRecievers().front();
    callbackRecievers().erase(callbackRecievers().begin());
    ConnectNow(first);
  }

  static void Flush() {
    std::erase(callbackRecievers(), static_cast<T*>(nullptr));
    Promote();
    auto ops = std::exchange(pending(), {});
    for (auto& [t, connect] : ops) {
      if (connect) {
        ConnectNow(t);
      } else {
        DisconnectNow(t);
      }
    }
  }

  // The lists outlive every static: a module held by a static (or destroyed by exit() from
  // a library's fatal-error handler while the game still runs) forgets itself in them
  // during the program's teardown, in whatever order the statics go.
  static std::vector<T*>& callbackRecievers() {
    static auto* list = new std::vector<T*>();
    return *list;
  }
  static std::vector<std::pair<T*, bool>>& pending() {
    static auto* list = new std::vector<std::pair<T*, bool>>();
    return *list;
  }

  static inline T* mainReciever = nullptr;
  static inline int dispatching = 0;
};

}  // namespace velkora::native
