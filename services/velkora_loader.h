#pragma once
// The start-up exchange with the tracking SDK's Java side, which must have answered before
// the native tracking engine may be used. The Java side answers on a thread of its own
// through VelkoraCallback; the main thread waits for the answer, polling every 50 ms.
//
// The wait is bounded: a Java side that never answers ends the wait after AnswerTimeout()
// with INIT_VELKORA_SERVICE_ERROR, so a broken SDK cannot hang the start scene.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/android/android.h"
#include "services/velkora_init_state.h"

namespace cr {

class VelkoraLoader {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{50};
  static constexpr std::chrono::milliseconds kDefaultAnswerTimeout{10'000};

  // Runs the initialisation exchange and returns its outcome; blocks until the Java side
  // has answered, an error ended the exchange, or the time limit ran out.
  static VelkoraInitState InitVelkoraLibraries();

  // The outcome of the last exchange (INIT_VELKORA_NOT_SUPPORTED before the first one).
  static VelkoraInitState initState() { return initState_.load(std::memory_order_acquire); }
  static bool initComplete() { return initComplete_.load(std::memory_order_acquire); }
  // How many poll intervals the last exchange slept through (0: answered inside "init").
  static int LastWaitPolls() { return lastWaitPolls_.load(std::memory_order_relaxed); }

  static std::chrono::milliseconds AnswerTimeout();
  static void SetAnswerTimeout(std::chrono::milliseconds timeout);

  // Back to the state before the first exchange (tests; the slots are process-wide).
  static void ResetForTests();

 private:
  friend class VelkoraCallback;

  // The callback of exchange `exchange` answered; a stale answer (of an exchange that
  // ended before) or a second answer changes nothing.
  static void Complete(uint64_t exchange, VelkoraInitState state);

  static inline std::atomic<VelkoraInitState> initState_{INIT_VELKORA_NOT_SUPPORTED};
  static inline std::atomic<bool> initComplete_{false};
  static inline std::atomic<uint64_t> exchanges_{0};  // exchanges started
  static inline std::atomic<uint64_t> open_{0};       // the exchange awaiting its answer, 0: none
  static inline std::atomic<int64_t> timeoutMs_{kDefaultAnswerTimeout.count()};
  static inline std::atomic<int> lastWaitPolls_{0};
};

// The proxy that implements the SDK's Java callback interface for one exchange.
class VelkoraCallback : public android::VelkoraSdkCallback {
 public:
  explicit VelkoraCallback(uint64_t exchange) : exchange_(exchange) {}

  void onInitSuccess(const android::Context& context) override;
  void onInitFailure(int errorId) override;

 private:
  uint64_t exchange_;
};

}  // namespace cr
