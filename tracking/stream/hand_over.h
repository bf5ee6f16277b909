#pragma once
// Hand-over of data from the stream worker to the main thread without holding a lock while
// either side works on it.
//
// HandOverSlot holds at most one complete object: the worker stores a finished object with
// one atomic replacement and never touches it again; the main thread takes it with one
// atomic exchange (read and clear in one step). An object stored just after a take stays
// for the next one; an object never taken is dropped when a newer one replaces it.
//
// Published<T> is a small value written by one thread and read by another as one unit, so a
// reader never sees half of one update and half of the next.

#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/atomic_shared.h"

namespace velkora {

template <class T>
class HandOverSlot {
 public:
  void Store(std::shared_ptr<T> value) { slot_.store(std::move(value)); }
  std::shared_ptr<T> Take() { return slot_.exchange(nullptr); }
  bool Empty() const { return slot_.load() == nullptr; }

 private:
  cr::AtomicShared<T> slot_;
};

template <class T>
class Published {
 public:
  void Set(std::optional<T> value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  std::optional<T> Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

}  // namespace velkora
