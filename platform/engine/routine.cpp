/*
 * Runs coroutines in steps spread over frames. Start lists a shared RoutineState and resumes it;
 * each wait then records in that state its kind and the frame to continue, and the scheduler's
 * resume passes pick the states that are due. A routine awaited directly shares its parent's
 * state, so a nested chain is one list entry. Finish destroys the coroutine but leaves the entry,
 * which Compact removes once no resume is in progress.
 */
#include "platform/engine/routine.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/time.h"

namespace cr {
using detail::RoutineState;
using detail::WaitKind;

namespace {
// Tiny tolerance so that summed frame times (1/60 + 1/60 + ...) that reach a wait's end
// within rounding count as having reached it.
constexpr double kTimeTolerance = 1e-6;

RoutineState& StateOf(Routine::Handle h) { return *h.promise().state; }

// Stores the innermost handle, so a nested routine continues itself and not its parent.
// issuedFrame lets ResumeFrame hold the wait back until a later frame.
void SetWait(Routine::Handle h, WaitKind kind) {
  RoutineState& s = StateOf(h);
  s.resume = h;
  s.wait = kind;
  s.issuedFrame = s.scheduler->clock().frameCount;
}
}  // namespace

// ---------------------------------------------------------------- Routine

void Routine::promise_type::unhandled_exception() {
  if (state && !state->error) state->error = std::current_exception();
}

// A nested routine that ended well passes control straight to its parent. After an error the
// parent is not continued: control returns to Resume, which reports the error and ends the whole
// chain.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation && p.state && !p.state->error) return p.continuation;
  if (!p.continuation && p.state) p.state->finished = true;
  return std::noop_coroutine();
}

// Sharing the state makes waits inside the child suspend the whole chain. Returning the child
// starts it at once without a nested resume call.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  child.promise().state = parent.promise().state;
  child.promise().continuation = parent;
  return child;
}

bool RoutineHandle::Awaiter::await_ready() const noexcept {
  auto s = target.lock();
  return !s || s->finished || s->stopped || s->error;
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const {
  SetWait(h, WaitKind::Until);
  // Copies the weak pointer, so waiting does not keep the target's state alive; an expired one
  // counts as ended.
  auto t = target;
  StateOf(h).predicate = [t] {
    auto s = t.lock();
    return !s || s->finished || s->stopped || s->error;
  };
  StateOf(h).expect = true;
}

void NextFrame::await_suspend(Routine::Handle h) const { SetWait(h, WaitKind::NextFrame); }
void EndOfFrame::await_suspend(Routine::Handle h) const { SetWait(h, WaitKind::EndOfFrame); }
void NextPhysicsStep::await_suspend(Routine::Handle h) const { SetWait(h, WaitKind::PhysicsStep); }
void WaitForSeconds::await_suspend(Routine::Handle h) const {
  SetWait(h, WaitKind::Seconds);
  StateOf(h).until = StateOf(h).scheduler->clock().time + seconds;
}
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  SetWait(h, WaitKind::RealSeconds);
  StateOf(h).until = StateOf(h).scheduler->clock().unscaledTime + seconds;
}
void WaitUntil::await_suspend(Routine::Handle h) {
  SetWait(h, WaitKind::Until);
  StateOf(h).predicate = std::move(predicate);
  StateOf(h).expect = true;
}
void WaitWhile::await_suspend(Routine::Handle h) {
  SetWait(h, WaitKind::Until);
  StateOf(h).predicate = std::move(predicate);
  // Shares the Until kind with WaitUntil; expecting false resumes the routine once the predicate
  // fails.
  StateOf(h).expect = false;
}

// ---------------------------------------------------------------- scheduler

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Routine routine, Ref<Behaviour> owner) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  auto s = std::make_shared<RoutineState>();
  s->scheduler = this;
  s->top = h;
  s->resume = h;
  s->owner = owner;
  // Must be set before Resume, since the waits reach the scheduler through the promise.
  h.promise().state = s.get();
  // Listed before its first run, so StopOwnedBy can find it even during that run.
  routines_.push_back(s);
  RoutineHandle handle{std::weak_ptr<RoutineState>(s)};
  Resume(s);
  return handle;
}

void RoutineScheduler::Finish(RoutineState& s) {
  if (!s.top) return;
  // Emptied before the destroy, so a local's destructor that calls Stop finds nothing left to end.
  // An empty top also marks the entry for Compact.
  std::coroutine_handle<> top = std::exchange(s.top, {});
  s.resume = {};
  s.wait = WaitKind::Done;
  s.predicate = nullptr;
  top.destroy();  // destroys nested routine frames through their owners in this frame
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& keep) {
  RoutineState& s = *keep;
  if (!s.top || s.stopped) return;
  s.wait = WaitKind::None;
  // A coroutine must not be destroyed while it executes. While this is set, the stop methods only
  // mark the state, and the check after the resume finishes it.
  s.running = true;
  // Goes above 1 when a routine starts another one; list entries must not be removed until it is
  // back at 0.
  ++depth_;
  s.resume.resume();
  --depth_;
  s.running = false;
  if (s.error) {
    std::string what = "unknown exception";
    try {
      std::rethrow_exception(s.error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (Behaviour* b = s.owner.Get()) {
      b->engine().ReportError(*b, what);
    } else {
      LogError("routine: {}", what);
    }
    Finish(s);
  } else if (s.finished || s.stopped) {
    Finish(s);
  }
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  auto s = handle.state_.lock();
  if (!s || !s->top) return;
  s->stopped = true;
  if (!s->running) Finish(*s);  // a running routine ends as soon as it suspends
}

void RoutineScheduler::StopOwnedBy(const Behaviour& owner) {
  // Finish runs destructors that may start routines and grow the list, hence the index and the
  // shared copy that keeps the state alive.
  for (size_t i = 0; i < routines_.size(); ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (s->top && s->owner.Get() == &owner) {
      s->stopped = true;
      if (!s->running) Finish(*s);
    }
  }
}

void RoutineScheduler::StopAll() {
  for (size_t i = 0; i < routines_.size(); ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    s->stopped = true;
    if (!s->running) Finish(*s);
  }
  // During a resume the entries stay, because ResumeWhere may be walking the list by index.
  if (depth_ == 0) routines_.clear();
}

void RoutineScheduler::ResumeWhere(bool (*due)(const RoutineState&, const Clock&)) {
  const size_t n = routines_.size();  // routines started meanwhile wait for the next pass
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (!s->top || s->stopped || s->running || !due(*s, clock_)) continue;
    if (s->wait == WaitKind::Until) {
      bool holds = false;
      // The predicate is the caller's code; if it throws a std::exception, only this routine ends
      // and the pass goes on.
      try {
        holds = s->predicate && s->predicate() == s->expect;
      } catch (const std::exception& e) {
        if (Behaviour* b = s->owner.Get()) {
          b->engine().ReportError(*b, e.what());
        } else {
          LogError("routine: {}", e.what());
        }
        Finish(*s);
        continue;
      }
      if (!holds) continue;
    }
    Resume(s);
  }
  Compact();
}

void RoutineScheduler::ResumePhysicsStep() {
  ResumeWhere([](const RoutineState& s, const Clock&) { return s.wait == WaitKind::PhysicsStep; });
}

void RoutineScheduler::ResumeFrame() {
  ResumeWhere([](const RoutineState& s, const Clock& c) {
    if (s.issuedFrame >= c.frameCount) return false;  // at least one frame later
    switch (s.wait) {
      case WaitKind::NextFrame:
        return true;
      case WaitKind::Until:
        // Due on each later frame; ResumeWhere then evaluates the predicate itself.
        return true;
      case WaitKind::Seconds:
        return c.time + kTimeTolerance >= s.until;
      case WaitKind::RealSeconds:
        return c.unscaledTime + kTimeTolerance >= s.until;
      default:
        return false;
    }
  });
}

void RoutineScheduler::ResumeEndOfFrame() {
  // No frame check, so a wait issued during a frame resumes at the end of that same frame.
  ResumeWhere([](const RoutineState& s, const Clock& c) {
    (void)c;
    return s.wait == WaitKind::EndOfFrame;
  });
}

void RoutineScheduler::Compact() {
  if (depth_ != 0) return;
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return !s->top; });
}

// Leaves out a stopped routine that is still running its last step.
size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                           [](const auto& s) { return s->top && !s->stopped; }));
}

}  // namespace cr
