// Updates: when new frames are due (on the game's clock in stepped mode, on the wall clock
// otherwise), and the dispatch of a frame's items and events to the registered callbacks.

#include <algorithm>
#include <chrono>
#include <thread>

#include "sim/engine/engine.h"

namespace velkorasim {

int32_t Engine::Update(Module* only, bool wait) {
  if (dispatching_) return Fail(only, kException, "update called from inside a callback");
  controller_.Deliver();
  if (!initialized_) return Fail(only, kModuleNotInitialized, "engine not initialised");
  if (!running_) return Fail(only, kModuleNotStarted, "engine not running");
  if (stepped_) {
    // The game's clock: this update covers stepTime_ of game time and makes every frame
    // that falls due in it (none, one or several), each dispatched in turn.
    steppedTime_ += stepTime_;
    const double kEarly = 1e-6;  // seconds: sums of frame times fall a hair short
    while (FrameTime(frame_ + 1) <= steppedTime_ + kEarly) {
      ProduceFrame();
      Dispatch(only);
    }
    return kOk;
  }
  auto now = std::chrono::steady_clock::now();
  auto period = std::chrono::microseconds(1000000 / Sensor().fps);
  if (now < nextFrame_) {
    if (!wait) return kOk;  // no new frame yet
    std::this_thread::sleep_until(nextFrame_);
    now = std::chrono::steady_clock::now();
  }
  nextFrame_ += period;
  if (now - nextFrame_ > std::chrono::milliseconds(250)) nextFrame_ = now + period;
  ProduceFrame();
  Dispatch(only);
  return kOk;
}

template <class Fn>
void Engine::Fire(CallbackKind kind, Module* only, Fn&& call) {
  std::vector<Connection> ids;
  for (const Registration& r : registrations_)
    if (r.kind == kind && (!only || r.module == only)) ids.push_back(r.id);
  for (Connection id : ids) {
    // A callback may have disconnected later registrations; those are skipped.
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [id](const Registration& r) { return r.id == id; });
    if (it == registrations_.end()) continue;
    Registration r = *it;
    ++counters_["callbacksFired"];
    call(r);
  }
}

void Engine::Dispatch(Module* only) {
  // Hold one reference on every item for the whole dispatch, so that a callback that
  // releases the engine cannot pull an item away from the receivers after it.
  std::array<DataItem*, kDataKinds> held = latest_;
  for (DataItem* item : held)
    if (item) ++item->refs;
  dispatching_ = true;
  auto data = [&](CallbackKind kind, DataKind dk) {
    DataItem* item = held[static_cast<int>(dk)];
    if (!item) return;
    Fire(kind, only,
         [&](const Registration& r) { reinterpret_cast<DataCallback>(r.function)(item); });
  };
  auto userEvents = [&](CallbackKind kind, const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
      Fire(kind, only,
           [&](const Registration& r) { reinterpret_cast<UserCallback>(r.function)(id); });
  };
  auto moduleUserEvents = [&](CallbackKind kind, const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
      Fire(kind, only, [&](const Registration& r) {
        reinterpret_cast<ModuleUserCallback>(r.function)(r.module, id);
      });
  };
  using C = CallbackKind;
  if (!disconnected_) {
    data(C::DepthUpdate, DataKind::Depth);
    data(C::ColorUpdate, DataKind::Color);
    userEvents(C::UserNew, newUsers_);
    data(C::UserUpdate, DataKind::User);
    userEvents(C::UserLost, lostUsers_);
    moduleUserEvents(C::SkeletonNew, newUsers_);
    data(C::SkeletonUpdate, DataKind::Skeleton);
    moduleUserEvents(C::SkeletonLost, lostUsers_);
    data(C::HandUpdate, DataKind::Hand);
    if (haveGestures_) data(C::NewGestures, DataKind::Gestures);
    if (haveStateChanges_) data(C::StateChanges, DataKind::StateChanges);
    data(C::GestureStates, DataKind::GestureStates);
  }
  if (!only) data(C::Issues, DataKind::Issues);
  dispatching_ = false;
  for (DataItem* item : held)
    if (item && --item->refs == 0) delete item;
}

}  // namespace velkorasim
