#pragma once
// Multicast events whose handlers compare by value: the same target and the same function
// make the same handler, so removing a handler that was added works as the caller expects.
//
// The handler list is an immutable vector replaced copy-on-write with a compare-and-swap,
// so handlers may be added or removed from any thread, and from inside a handler: a raise
// calls the handlers that were subscribed when it began.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/atomic_shared.h"

namespace cr {

template <class Signature>
class Delegate;

// A callable with an identity. Bind<&T::Method>(obj) and Bind<&Function>() are equal when
// target and function are; a delegate made from a lambda with FromCallable carries the key
// given to it (use the owner's address or any unique token).
template <class R, class... Args>
class Delegate<R(Args...)> {
 public:
  Delegate() = default;

  template <auto Method, class T>
  static Delegate Bind(T* target) {
    Delegate d;
    d.target_ = target;
    d.stub_ = reinterpret_cast<const void*>(&MethodStub<T, Method>);
    d.call_ = [target](Args... args) -> R {
      return (target->*Method)(std::forward<Args>(args)...);
    };
    return d;
  }

  template <auto Function>
  static Delegate Bind() {
    Delegate d;
    d.stub_ = reinterpret_cast<const void*>(&FunctionStub<Function>);
    d.call_ = [](Args... args) -> R { return Function(std::forward<Args>(args)...); };
    return d;
  }

  static Delegate FromCallable(const void* key, std::function<R(Args...)> fn) {
    Delegate d;
    d.target_ = key;
    d.stub_ = nullptr;
    d.call_ = std::move(fn);
    return d;
  }

  explicit operator bool() const { return static_cast<bool>(call_); }
  R operator()(Args... args) const { return call_(std::forward<Args>(args)...); }
  const void* Target() const { return target_; }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.target_ == b.target_ && a.stub_ == b.stub_;
  }

 private:
  template <class T, auto Method>
  static void MethodStub() {}
  template <auto Function>
  static void FunctionStub() {}

  const void* target_ = nullptr;
  const void* stub_ = nullptr;
  std::function<R(Args...)> call_;
};

template <class... Args>
class Event {
 public:
  using Handler = Delegate<void(Args...)>;

  Event() : list_(std::make_shared<const List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Adds a handler; the same handler added twice is called twice (as multicast lists do).
  void Add(Handler handler) {
    // A copy per attempt: a lost compare-and-swap runs the change again on a fresh list.
    Update([&](List& list) {
      list.push_back(handler);
      return true;
    });
  }

  // Removes the last added copy of an equal handler; returns false when none was there.
  bool Remove(const Handler& handler) {
    return Update([&](List& list) {
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == handler) {
          list.erase(std::next(it).base());
          return true;
        }
      }
      return false;
    });
  }

  // Removes every handler whose target is the given object.
  void RemoveTarget(const void* target) {
    Update([&](List& list) {
      return std::erase_if(list, [&](const Handler& h) { return h.Target() == target; }) > 0;
    });
  }

  void Clear() { list_.store(std::make_shared<const List>()); }

  template <auto Method, class T>
  void Add(T* target) {
    Add(Handler::template Bind<Method>(target));
  }
  template <auto Method, class T>
  bool Remove(T* target) {
    return Remove(Handler::template Bind<Method>(target));
  }

  Event& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  Event& operator-=(const Handler& handler) {
    Remove(handler);
    return *this;
  }

  bool Empty() const { return list_.load()->empty(); }
  size_t Count() const { return list_.load()->size(); }
  bool Contains(const Handler& handler) const {
    auto list = list_.load();
    for (const auto& h : *list) {
      if (h == handler) return true;
    }
    return false;
  }

  // Calls the handlers subscribed when the raise began, in the order they were added.
  void Invoke(Args... args) const {
    std::shared_ptr<const List> list = list_.load();
    for (const auto& h : *list) h(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

 private:
  using List = std::vector<Handler>;

  template <class F>
  bool Update(F&& change) {
    std::shared_ptr<const List> current = list_.load();
    for (;;) {
      auto next = std::make_shared<List>(*current);
      if (!change(*next)) return false;
      std::shared_ptr<const List> frozen = std::move(next);
      if (list_.compare_exchange(current, std::move(frozen))) return true;
    }
  }

  AtomicShared<const List> list_;
};

}  // namespace cr
