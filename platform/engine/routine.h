#pragma once
// Routines: cooperative timed procedures written as C++20 coroutines.
//
//   cr::Routine Blink() {                       // a member function of a behaviour
//     for (int i = 0; i < 3; ++i) {
//       lamp->SetActive(false);
//       co_await cr::WaitForSeconds(0.5f);      // game time (scaled)
//       lamp->SetActive(true);
//       co_await cr::NextFrame();
//     }
//     co_await SubRoutine();                    // runs another routine and waits for it
//   }
//   RoutineHandle h = StartRoutine(Blink());    // runs at once up to its first wait
//
// Awaitables and where in the frame they resume (see engine.h for the frame steps):
//   NextFrame()               step 5 of the next frame
//   WaitForSeconds(s)         step 5 of the first frame whose game time reaches the start
//                             time + s (at least one frame later)
//   WaitForSecondsRealtime(s) as above with unscaled time
//   WaitUntil(pred)/WaitWhile step 5 of the first later frame where pred holds / fails
//   NextPhysicsStep()         step 3, after the next physics step and its contacts
//   EndOfFrame()              step 9, after LateUpdate and rendering of this frame
//   co_await routine          the inner routine runs at once; resumes when it ends
//   co_await handle           step 5 of the first later frame where that routine ended
//
// A routine belongs to the behaviour that started it: it stops (its coroutine frame is
// destroyed, running the destructors of its locals) when stopped by handle, by
// StopAllRoutines, when the owner is destroyed or its node turned inactive. An exception
// out of a routine is logged as "<node>/<TypeName>: <what>" and ends that routine.
// Lambda coroutines must not capture: use member functions (they keep `this`, which is
// safe because the routine never outlives its owner) or pass values as parameters.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/handle.h"

namespace cr {

class Behaviour;
struct Clock;
class RoutineScheduler;

namespace detail {
enum class WaitKind { None, NextFrame, EndOfFrame, PhysicsStep, Seconds, RealSeconds, Until, Done };

struct RoutineState {
  RoutineScheduler* scheduler = nullptr;
  std::coroutine_handle<> top;     // outermost frame (owned by this state)
  std::coroutine_handle<> resume;  // innermost suspended frame
  WaitKind wait = WaitKind::None;
  double until = 0;
  int64_t issuedFrame = 0;
  std::function<bool()> predicate;
  bool expect = true;  // WaitUntil: true, WaitWhile: false
  Ref<Behaviour> owner;
  bool running = false;
  bool stopped = false;
  bool finished = false;
  std::exception_ptr error;
};
}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;  // the routine that awaits this one
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it inside the awaiting one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const& noexcept { return Awaiter{handle_}; }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// A weak handle to a started routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  // True while the routine has neither ended nor been stopped.
  bool Running() const {
    auto s = state_.lock();
    return s && !s->stopped && !s->finished && !s->error;
  }
  explicit operator bool() const { return Running(); }
  friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) {
    return a.state_.lock() == b.state_.lock();
  }

  struct Awaiter {
    std::weak_ptr<detail::RoutineState> target;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

 private:
  friend class RoutineScheduler;
  std::weak_ptr<detail::RoutineState> state_;
};

// ---- awaitables
namespace detail {
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::WaitBase {
  void await_suspend(Routine::Handle h) const;
};
struct EndOfFrame : detail::WaitBase {
  void await_suspend(Routine::Handle h) const;
};
struct NextPhysicsStep : detail::WaitBase {
  void await_suspend(Routine::Handle h) const;
};
struct WaitForSeconds : detail::WaitBase {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h) const;
};
struct WaitForSecondsRealtime : detail::WaitBase {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h) const;
};
struct WaitUntil : detail::WaitBase {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  void await_suspend(Routine::Handle h);
};
struct WaitWhile : detail::WaitBase {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  void await_suspend(Routine::Handle h);
};

// Runs the routines of one engine. Owned by the engine; behaviours use
// Behaviour::StartRoutine.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine at once up to its first wait. owner may be empty (engine-owned).
  RoutineHandle Start(Routine routine, Ref<Behaviour> owner);
  void Stop(const RoutineHandle& handle);
  void StopOwnedBy(const Behaviour& owner);
  void StopAll();

  // Resume points of the frame loop.
  void ResumePhysicsStep();  // step 3
  void ResumeFrame();        // step 5: next frame, seconds, conditions, awaited routines
  void ResumeEndOfFrame();   // step 9

  size_t Count() const;  // routines alive
  const Clock& clock() const { return clock_; }

 private:
  void ResumeWhere(bool (*due)(const detail::RoutineState&, const Clock&));
  void Resume(const std::shared_ptr<detail::RoutineState>& s);
  void Finish(detail::RoutineState& s);
  void Compact();

  const Clock& clock_;
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
  int depth_ = 0;  // nested resumes in progress
};

}  // namespace cr
