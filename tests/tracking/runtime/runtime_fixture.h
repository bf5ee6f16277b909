#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "tracking/runtime/module.h"
#include "tracking/runtime/velkora.h"
#include "tracking/runtime/wireless.h"

namespace velkora {

// Starts every test with no implementation, the real factories and a controllable clock.
class RuntimeTest : public ::testing::Test {
 protected:
  static inline int64_t now = 1'000'000;
  static int64_t FakeNow() { return now; }

  void SetUp() override {
    now = 1'000'000;
    Module::SetTimeSource(&FakeNow);
    Velkora::Reset();
  }
  void TearDown() override {
    Velkora::Reset();
    WirelessVelkora::SetSkeletonTrackerFactory(nullptr);
    Module::SetTimeSource(nullptr);
  }
};

}  // namespace velkora
