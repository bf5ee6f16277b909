/*
 * Switches a module's subscription from two inputs, the handler count and the time of the last
 * poll. The first handler or a poll connects; removing the last handler or a later expiry check
 * disconnects. Frame statistics pass through separately, under their own mutex.
 */
#include "tracking/runtime/module.h"

#include <chrono>

namespace velkora {
namespace {

std::atomic<Module::TimeSource> gTimeSource{nullptr};

int64_t WallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void Module::SetTimeSource(TimeSource source) { gTimeSource.store(source); }

int64_t Module::NowMs() {
  TimeSource source = gTimeSource.load();
  return source ? source() : WallClockMs();
}

void Module::Connect() {
  // The fields change only after this returns, so a throw leaves the module marked as unconnected.
  subscribeImpl();
  lastCall = 0;
  isSubscribed = 1;
}

void Module::Disconnect() {
  unsubscribeImpl();
  lastCall = 0;
  isSubscribed = 0;
}

bool Module::HandlerAdded() {
  if (usageCount == 0 && isSubscribed == 0) Connect();
  ++usageCount;
  return true;
}

void Module::HandlerRemoved() {
  --usageCount;
  if (usageCount == 0 && isSubscribed != 0) Disconnect();
}

void Module::PollingRead() {
  if (isSubscribed == 0) Connect();
  // Stamped after Connect, which resets lastCall to 0.
  lastCall = NowMs();
}

void Module::ExpirePolling() {
  // A lastCall of 0 means no poll since connecting. After a poll at 10000, a check at 15000 keeps
  // the connection and one at 15001 ends it.
  if (lastCall != 0 && NowMs() - lastCall >= kPollingExpiryMs && usageCount == 0 &&
      isSubscribed != 0) {
    Disconnect();
  }
}

void Module::SetPerformanceInfo(const PerformanceInfo& info) {
  std::lock_guard lock(perfMutex_);
  perfInfo_ = info;
}

std::string Module::GetPerformanceInfo() const {
  std::lock_guard lock(perfMutex_);
  return perfInfo_ ? perfInfo_->toString() : std::string();
}

}  // namespace velkora
