#include "services/velkora_loader.h"

#include <exception>
#include <memory>
#include <thread>

#include "platform/core/log.h"

namespace cr {

VelkoraInitState VelkoraLoader::InitVelkoraLibraries() {
  Log("InitVelkoraLibraries() starts.");
  const uint64_t exchange = exchanges_.fetch_add(1, std::memory_order_relaxed) + 1;
  initComplete_.store(false, std::memory_order_release);
  lastWaitPolls_.store(0, std::memory_order_relaxed);
  open_.store(exchange, std::memory_order_release);
  try {
    const android::Activity& activity = android::Java::CurrentActivity();
    android::Java::CallStatic(android::kVelkoraSdkClass, "init", activity,
                              std::make_shared<VelkoraCallback>(exchange));
    const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout();
    while (!initComplete_.load(std::memory_order_acquire)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        // Close the exchange, unless the answer claimed it in this very moment: then its
        // flag follows at once.
        uint64_t expected = exchange;
        if (open_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
          initState_.store(INIT_VELKORA_SERVICE_ERROR, std::memory_order_release);
          LogError("InitVelkoraLibraries(): the tracking SDK did not answer within {} ms",
                   AnswerTimeout().count());
          break;
        }
        while (!initComplete_.load(std::memory_order_acquire)) std::this_thread::yield();
        break;
      }
      std::this_thread::sleep_for(kPollInterval);
      lastWaitPolls_.fetch_add(1, std::memory_order_relaxed);
    }
  } catch (const std::exception& e) {
    Log("Exception: {}", e.what());
  }
  // No answer counts any more, whatever ended the wait.
  uint64_t expected = exchange;
  open_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
  return initState_.load(std::memory_order_acquire);
}

void VelkoraLoader::Complete(uint64_t exchange, VelkoraInitState state) {
  // Only the first answer of the exchange still waiting counts: claiming it closes the
  // exchange. initState is written before the flag is raised, and read by the main thread
  // only after it saw the flag (or after it closed the exchange itself).
  uint64_t expected = exchange;
  if (!open_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return;
  initState_.store(state, std::memory_order_release);
  initComplete_.store(true, std::memory_order_release);
}

std::chrono::milliseconds VelkoraLoader::AnswerTimeout() {
  return std::chrono::milliseconds(timeoutMs_.load(std::memory_order_relaxed));
}

void VelkoraLoader::SetAnswerTimeout(std::chrono::milliseconds timeout) {
  timeoutMs_.store(timeout.count(), std::memory_order_relaxed);
}

void VelkoraLoader::ResetForTests() {
  open_.store(0, std::memory_order_release);
  initState_.store(INIT_VELKORA_NOT_SUPPORTED, std::memory_order_release);
  initComplete_.store(false, std::memory_order_release);
  timeoutMs_.store(kDefaultAnswerTimeout.count(), std::memory_order_relaxed);
  lastWaitPolls_.store(0, std::memory_order_relaxed);
}

void VelkoraCallback::onInitSuccess(const android::Context& /*context*/) {
  Log("Velkora callback: onInitSuccess");
  VelkoraLoader::Complete(exchange_, INIT_OK);
}

void VelkoraCallback::onInitFailure(int errorId) {
  Log("Velkora callback: onInitFailure");
  VelkoraLoader::Complete(exchange_, static_cast<VelkoraInitState>(errorId));
}

}  // namespace cr
