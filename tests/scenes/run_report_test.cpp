// What the scenes report once a run is over: the tracking engine's counters at debug level,
// and a warning when the run left data items alive.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "scenes/register.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/modules.h"
#include "tracking/runtime/velkora.h"

namespace scenes {
namespace {

using velkora::SkeletonData;
using velkora::SkeletonTracker;
using velkora::Velkora;

void RunFinishedHooks(const cr::AppHooks& hooks) {
  for (const auto& finished : hooks.finished) finished();
}

TEST(RunReport, TrackingEngineCountersAtTheEndAndAWarningForLiveItems) {
  Velkora::Reset();
  velkora::InstallNativeBinding();
  cr::AppHooks hooks;
  InstallAppHooks(hooks);

  {
    cr::LogCapture log;
    RunFinishedHooks(hooks);
    EXPECT_EQ(log.Count("Tracking engine at the end: 0 live data items, 0 registered callbacks, "
                        "0 live modules"),
              1u);
    EXPECT_TRUE(log.Texts(cr::LogLevel::Warning).empty());
  }

  // A run that kept a frame past the engine's release.
  Velkora::Init("Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=tpose\n",
                Velkora::RELEASE);
  std::shared_ptr<SkeletonData> kept;
  {
    auto tracker = SkeletonTracker::Create();
    tracker->OnSkeletonUpdateEvent += SkeletonTracker::OnSkeletonUpdate::FromCallable(
        &kept, [&](const std::shared_ptr<SkeletonData>& data) {
          if (!kept) kept = data->Clone();
        });
    Velkora::Run();
    for (int i = 0; i < 3 && !kept; ++i) Velkora::Update();
    tracker->OnSkeletonUpdateEvent -=
        SkeletonTracker::OnSkeletonUpdate::FromCallable(&kept, nullptr);
  }
  ASSERT_TRUE(kept);
  Velkora::Release();
  {
    cr::LogCapture log;
    RunFinishedHooks(hooks);
    EXPECT_EQ(log.Count("Tracking engine: the run ended with 1 live data items"), 1u);
  }
  kept->Dispose();
  kept.reset();
  Velkora::Reset();
  velkora::ResetNativeFactory();
}

}  // namespace
}  // namespace scenes
