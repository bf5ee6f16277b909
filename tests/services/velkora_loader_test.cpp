// The start-up exchange with the tracking SDK's Java side, and the permission requests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "services/permissions_activator.h"
#include "tests/services/manager_fixture.h"

namespace cr {
namespace {

using namespace std::chrono_literals;

// Neither fixture adds members to ManagerTest. The separate names only give each group of tests
// its own suite in the results.
class StartUpBridge : public ManagerTest {};
class PermissionsActivatorTest : public ManagerTest {};

struct ExchangeCase {
  const char* name;
  android::InitAnswer answer;
  std::chrono::milliseconds delay;
  VelkoraInitState expected;
  // The complete expected log, in order. It is compared for equality, so one extra message fails
  // the row.
  std::vector<std::string> log;
};

// Each row scripts one Java-side answer. The two exception rows get no callback at all, yet still
// expect INIT_VELKORA_NOT_SUPPORTED.
TEST_F(StartUpBridge, InitVelkoraLibrariesAnswersEveryState) {
  const std::string start = "InitVelkoraLibraries() starts.";
  const std::string success = "Velkora callback: onInitSuccess";
  const std::string failure = "Velkora callback: onInitFailure";
  const ExchangeCase cases[] = {
      {"ok later", android::InitAnswer::Ok, 30ms, INIT_OK, {start, success}},
      {"ok at once", android::InitAnswer::Ok, 0ms, INIT_OK, {start, success}},
      {"manager missing",
       android::InitAnswer::ManagerNotInstalled,
       5ms,
       INIT_VELKORA_MANAGER_NOT_INSTALLED,
       {start, failure}},
      {"resources missing",
       android::InitAnswer::ResourcesNotInstalled,
       5ms,
       INIT_VELKORA_RESOURCES_NOT_INSTALLED,
       {start, failure}},
      {"service error",
       android::InitAnswer::ServiceError,
       5ms,
       INIT_VELKORA_SERVICE_ERROR,
       {start, failure}},
      {"not supported",
       android::InitAnswer::NotSupported,
       5ms,
       INIT_VELKORA_NOT_SUPPORTED,
       {start, failure}},
      {"no Java class",
       android::InitAnswer::NoJavaClass,
       5ms,
       INIT_VELKORA_NOT_SUPPORTED,
       {start, "Exception: java.lang.ClassNotFoundException: com.qmr.velkora.sdk.Velkora"}},
      {"no activity",
       android::InitAnswer::NoActivity,
       5ms,
       INIT_VELKORA_NOT_SUPPORTED,
       {start, "Exception: java.lang.NoSuchFieldError: currentActivity"}},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The loader keeps its outcome in statics. Without the reset, "no Java class" could simply
    // inherit INIT_VELKORA_NOT_SUPPORTED from the row before it and pass without proving anything.
    ResetStatics();
    android::SetSettings({c.answer, c.delay});
    LogCapture log;
    EXPECT_EQ(VelkoraLoader::InitVelkoraLibraries(), c.expected);
    EXPECT_EQ(log.Texts(), c.log);
    // Complete means that a callback arrived, whether it reported success or failure. It stays
    // false for the two exception rows, whose last log entry is the exception text.
    EXPECT_EQ(VelkoraLoader::initComplete(), c.expected == INIT_OK || c.log.back() == failure);
    if (c.delay == 0ms) {
      EXPECT_EQ(VelkoraLoader::LastWaitPolls(), 0);  // answered inside "init": no sleep
    }
  }
}

TEST_F(StartUpBridge, AnExchangeWithoutAnswerEndsAtTheTimeLimit) {
  android::SetSettings({android::InitAnswer::NoAnswer, 0ms});
  VelkoraLoader::SetAnswerTimeout(120ms);
  LogCapture log;
  EXPECT_EQ(VelkoraLoader::InitVelkoraLibraries(), INIT_VELKORA_SERVICE_ERROR);
  const auto errors = log.Texts(LogLevel::Error);
  // A fatal check, because the next line indexes the first entry.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "InitVelkoraLibraries(): the tracking SDK did not answer within 120 ms");
  EXPECT_FALSE(VelkoraLoader::initComplete());
}

// The answer is due after 200 ms but the limit is 60 ms, so the call has already returned its
// error when the callback comes.
TEST_F(StartUpBridge, AnAnswerAfterTheTimeLimitChangesNothing) {
  android::SetSettings({android::InitAnswer::Ok, 200ms});
  VelkoraLoader::SetAnswerTimeout(60ms);
  EXPECT_EQ(VelkoraLoader::InitVelkoraLibraries(), INIT_VELKORA_SERVICE_ERROR);
  // Without this wait the checks below could run before the late answer and pass for the wrong
  // reason.
  android::Java::JoinAnswerThreads();  // the late answer arrives
  EXPECT_EQ(VelkoraLoader::initState(), INIT_VELKORA_SERVICE_ERROR);
  EXPECT_FALSE(VelkoraLoader::initComplete());
}

// The second exchange ends in an exception and sets no new state, so the INIT_OK of the first is
// returned again. Only the cleared initComplete() tells the two apart.
TEST_F(StartUpBridge, ALaterExchangeStartsFromThePreviousOutcome) {
  android::SetSettings({android::InitAnswer::Ok, 0ms});
  ASSERT_EQ(VelkoraLoader::InitVelkoraLibraries(), INIT_OK);
  android::SetSettings({android::InitAnswer::NoJavaClass, 0ms});
  EXPECT_EQ(VelkoraLoader::InitVelkoraLibraries(), INIT_OK);
  EXPECT_FALSE(VelkoraLoader::initComplete());
}

// ---- PermissionsActivator

TEST_F(PermissionsActivatorTest, SwitchesTheNodeOnAfterItsRequests) {
  struct Case {
    std::vector<std::string> granted;
    int framesUntilOn;
  };
  // The frame number is not a count of missing permissions: with only reading granted two are
  // missing, yet the node comes on in frame 2.
  const Case cases[] = {
      {{android::kWriteExternalStorage, android::kReadExternalStorage,
        android::kAccessCoarseLocation},
       1},
      {{android::kReadExternalStorage}, 2},
      {{}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesUntilOn);
    android::Permission::Reset(c.granted);
    // Assigning a new engine directly would construct it while the old one still existed; the
    // reset makes the old one go first.
    engine.reset();
    engine = std::make_unique<Engine>();
    Node& finish = engine->CreateNode("Finish");
    finish.SetActive(false);
    engine->CreateNode("Permissions").AddComponent<PermissionsActivator>().finishObject = &finish;
    // Checks the frames before the expected one. For 3 it looks at frames 1 and 2; for 1 the body
    // does not run.
    for (int frame = 1; frame < c.framesUntilOn; ++frame) {
      RunFrames(1);
      EXPECT_FALSE(finish.activeSelf()) << "frame " << frame;
    }
    RunFrames(1);
    EXPECT_TRUE(finish.activeSelf());
    for (const char* p : {android::kWriteExternalStorage, android::kReadExternalStorage,
                          android::kAccessCoarseLocation}) {
      // Holds for the permissions the row left out as well, so they must have been granted on the
      // way.
      EXPECT_TRUE(android::Permission::HasUserAuthorizedPermission(p)) << p;
    }
  }
}

}  // namespace
}  // namespace cr
