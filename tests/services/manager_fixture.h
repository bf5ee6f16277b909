#pragma once
// A fresh engine, a scripted tracking engine behind the native seam, and a Java side that
// answers at once, for every test of the tracking services.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "services/current_user_tracker.h"
#include "services/velkora_loader.h"
#include "services/velkora_manager.h"
#include "tests/support/tracking_statics.h"
#include "tracking/runtime/testing/scripted_engine.h"
#include "tracking/runtime/velkora.h"

namespace cr {

inline constexpr double kFrame = 1.0 / 60.0;

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStatics();
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
  }

  void TearDown() override {
    engine.reset();  // destroying the scene destroys the manager, which releases the runtime
    testing::EndTrackingStartUp();
  }

  static void ResetStatics() { testing::ResetTrackingStatics(); }

  // A manager on a new node; configure runs before Awake (as a scene builder would).
  VelkoraManager& CreateManager(const std::function<void(VelkoraManager&)>& configure = {}) {
    Engine::BuildScope scope(*engine);
    Node& node = engine->CreateNode("Tracking");
    auto& manager = node.AddComponent<VelkoraManager>();
    if (configure) configure(manager);
    return manager;
  }

  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) engine->RunFrame(kFrame);
  }

  // Declared before the engine: it must outlive the manager's final release.
  velkora::testing::ScriptedEngine scripted;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

}  // namespace cr
