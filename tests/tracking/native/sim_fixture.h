#pragma once
// Tests against the real simulated engine library (bin/libvelkora.so, next to the test
// program), through the runtime facade in native mode. Each test runs in its own process.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tracking/native/binding.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace velkora::simtest {

// The simulator's counters (liveDataItems, registeredCallbacks, addRef.Depth, ...).
inline int64_t Counter(const char* name) {
  auto fn = reinterpret_cast<int64_t (*)(const char*)>(
      native::EngineLibrary().Resolve("velkorasim_GetCounter"));
  return fn(name);
}
inline void ResetCounters() {
  reinterpret_cast<void (*)()>(native::EngineLibrary().Resolve("velkorasim_ResetCounters"))();
}

// A handler with its own identity, for events of any signature.
template <class DelegateT, class F>
DelegateT Handler(const void* key, F f) {
  return DelegateT::FromCallable(key, std::move(f));
}

class SimEngineTest : public ::testing::Test {
 protected:
  // Stepped mode and one person holding a T-pose 2500 mm in front of the sensor, unless a
  // test gives its own settings.
  static constexpr const char* kTPose =
      "Simulator.Mode=stepped\n"
      "Simulator.People=0\n"
      "Simulator.Person.1.Script=tpose\n";

  void SetUp() override {
    Velkora::Reset();
    InstallNativeBinding();
  }
  void TearDown() override {
    Velkora::Release();
    Velkora::Reset();
    ResetNativeFactory();
  }
  void Start(const std::string& config = kTPose) { Velkora::Init(config, Velkora::RELEASE); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Velkora::Update();
  }
};

}  // namespace velkora::simtest
