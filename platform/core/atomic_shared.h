#pragma once
// A shared pointer that several threads load and replace with compare-and-swap.
//
// The pointer copy itself is guarded by a tiny lock held only for the copy, never while the
// pointee is used: readers work on an immutable snapshot, writers build a new value and
// swap it in if nobody replaced the old one meanwhile. (libstdc++'s lock-free
// std::atomic<std::shared_ptr> hides its synchronisation from ThreadSanitizer; this form
// is checked by it.)

#include <memory>
#include <mutex>
#include <utility>

namespace cr {

template <class T>
class AtomicShared {
 public:
  explicit AtomicShared(std::shared_ptr<T> value = nullptr) : value_(std::move(value)) {}
  AtomicShared(const AtomicShared&) = delete;
  AtomicShared& operator=(const AtomicShared&) = delete;

  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void store(std::shared_ptr<T> value) {
    std::shared_ptr<T> old;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(value_, std::move(value));
    }
  }

  std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::move(value));
  }

  // Replaces the value with desired if it still is expected; otherwise loads the current
  // value into expected and returns false.
  bool compare_exchange(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
    std::shared_ptr<T> old;
    std::lock_guard lock(mutex_);
    if (value_ == expected) {
      old = std::exchange(value_, std::move(desired));
      return true;
    }
    expected = value_;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace cr
