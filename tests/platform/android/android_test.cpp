// The desktop Android stand-in: permissions and the tracking SDK's Java start-up.
#include "platform/android/android.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace cr::android {
namespace {

using namespace std::chrono_literals;

// Records the answer; written on the answer thread, read after the join.
class Recorder : public VelkoraSdkCallback {
 public:
  // Both callbacks store their result first and set answered last, so whoever sees answered as
  // true also finds the result in place.
  void onInitSuccess(const Context& context) override {
    thread = std::this_thread::get_id();
    success = context.activity != nullptr;
    answered = true;
  }
  void onInitFailure(int errorId) override {
    thread = std::this_thread::get_id();
    failure = errorId;
    answered = true;
  }
  std::atomic<bool> answered{false};
  std::atomic<bool> success{false};
  // -1 means that no failure was reported; the expectations use the same value for a successful
  // start.
  std::atomic<int> failure{-1};
  std::thread::id thread;  // read only after the answer thread was joined
};

class AndroidStandIn : public ::testing::Test {
 protected:
  void TearDown() override {
    // Pending answer threads are stopped first, so that none of them runs on while the settings
    // and permissions are reset or into the next test.
    Java::StopAnswerThreads();
    ResetSettings();
    Permission::Reset();
  }
  // The settings have to be in place before "init" is called, because they decide which answer
  // comes and when. The recorder is shared with the call, so it can still be written to after this
  // method returns.
  std::shared_ptr<Recorder> Init(const StandInSettings& settings) {
    SetSettings(settings);
    auto recorder = std::make_shared<Recorder>();
    Java::CallStatic(kVelkoraSdkClass, "init", Java::CurrentActivity(), recorder);
    return recorder;
  }
};

TEST_F(AndroidStandIn, TheSdkAnswersEveryForcedState) {
  struct Case {
    InitAnswer answer;
    std::optional<int> failure;  // nullopt: onInitSuccess
  };
  const Case cases[] = {
      {InitAnswer::Ok, std::nullopt},         {InitAnswer::ManagerNotInstalled, 1},
      {InitAnswer::ResourcesNotInstalled, 2}, {InitAnswer::ServiceError, 3},
      {InitAnswer::NotSupported, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InitAnswerName(c.answer)));
    // A delay above zero moves the answer to a thread of its own, which the thread check below
    // depends on.
    auto recorder = Init({c.answer, 10ms});
    // The join makes the plain thread id readable and guarantees that the answer has arrived.
    Java::JoinAnswerThreads();
    ASSERT_TRUE(recorder->answered);
    EXPECT_NE(recorder->thread, std::this_thread::get_id());  // on the SDK's own thread
    EXPECT_EQ(recorder->success, !c.failure);
    // An expected success maps to -1, the recorder's untouched value, so this also proves that
    // onInitFailure was not called.
    EXPECT_EQ(recorder->failure, c.failure.value_or(-1));
  }
}

TEST_F(AndroidStandIn, WithoutTheEngineLibraryTheManagerCountsAsMissing) {
  // Auto lets the presence of the engine library decide. With a library name that cannot be found,
  // the answer is error 1, the same as for ManagerNotInstalled.
  auto recorder = Init({InitAnswer::Auto, 0ms, "libno-such-tracking-engine.so"});
  EXPECT_TRUE(recorder->answered);  // a delay of 0 answers inside "init"
  EXPECT_EQ(recorder->failure, 1);
}

TEST_F(AndroidStandIn, MissingPiecesRaiseJavaErrors) {
  // NoActivity already fails when the activity is fetched, before any SDK call.
  SetSettings({InitAnswer::NoActivity, 0ms});
  EXPECT_THROW(Java::CurrentActivity(), JavaException);
  SetSettings({InitAnswer::NoJavaClass, 0ms});
  auto recorder = std::make_shared<Recorder>();
  EXPECT_THROW(Java::CallStatic(kVelkoraSdkClass, "init", Java::CurrentActivity(), recorder),
               JavaException);
  // With the Ok answer the class and activity exist, so the next two errors come from the unknown
  // method "start" and the unknown class alone.
  SetSettings({InitAnswer::Ok, 0ms});
  EXPECT_THROW(Java::CallStatic(kVelkoraSdkClass, "start", Java::CurrentActivity(), recorder),
               JavaException);
  EXPECT_THROW(Java::CallStatic("com.example.Other", "init", Java::CurrentActivity(), recorder),
               JavaException);
}

TEST_F(AndroidStandIn, NoAnswerAndStoppedAnswersNeverCallBack) {
  auto silent = Init({InitAnswer::NoAnswer, 0ms});
  // Ten seconds keep this answer pending until StopAnswerThreads cancels it. The silent one has a
  // delay of 0 and would have answered inside "init" if it answered at all.
  auto stopped = Init({InitAnswer::Ok, 10s});
  Java::StopAnswerThreads();
  EXPECT_FALSE(silent->answered);
  EXPECT_FALSE(stopped->answered);
}

TEST_F(AndroidStandIn, PermissionsAreGrantedOnRequest) {
  // The list names the permissions held from the outset. They do not count as requests, which is
  // why the read permission's count is still 0 at the end.
  Permission::Reset({kReadExternalStorage});
  EXPECT_TRUE(Permission::HasUserAuthorizedPermission(kReadExternalStorage));
  EXPECT_FALSE(Permission::HasUserAuthorizedPermission(kWriteExternalStorage));
  Permission::RequestUserPermission(kWriteExternalStorage);
  EXPECT_TRUE(Permission::HasUserAuthorizedPermission(kWriteExternalStorage));
  EXPECT_EQ(Permission::RequestCount(kWriteExternalStorage), 1);
  EXPECT_EQ(Permission::RequestCount(kReadExternalStorage), 0);
}

TEST_F(AndroidStandIn, SettingNamesRoundTrip) {
  for (auto answer :
       {InitAnswer::Auto, InitAnswer::Ok, InitAnswer::ManagerNotInstalled,
        InitAnswer::ResourcesNotInstalled, InitAnswer::ServiceError, InitAnswer::NotSupported,
        InitAnswer::NoJavaClass, InitAnswer::NoActivity, InitAnswer::NoAnswer}) {
    EXPECT_EQ(ParseInitAnswer(InitAnswerName(answer)), answer);
  }
  // An unknown name gives nullopt rather than a default; falling back to Auto is left to the code
  // that reads the environment.
  EXPECT_EQ(ParseInitAnswer("sometimes"), std::nullopt);
}

TEST_F(AndroidStandIn, TheEnvironmentChoosesTheAnswerUntilOneIsSet) {
  ::setenv("CASTLE_REACH_ANDROID_INIT", "resources_not_installed", 1);
  ::setenv("CASTLE_REACH_ANDROID_INIT_DELAY_MS", "7", 1);
  // The reset follows setenv so that the settings are taken from the new variables.
  ResetSettings();
  EXPECT_EQ(Settings().answer, InitAnswer::ResourcesNotInstalled);
  EXPECT_EQ(Settings().delay, 7ms);
  // The variables are still set at this point, so an explicit setting takes precedence over them.
  SetSettings({InitAnswer::Ok, 0ms});
  EXPECT_EQ(Settings().answer, InitAnswer::Ok);

  // Values it does not know fall back to the defaults.
  ::setenv("CASTLE_REACH_ANDROID_INIT", "sometimes", 1);
  ::setenv("CASTLE_REACH_ANDROID_INIT_DELAY_MS", "-3", 1);
  // This also drops the explicit Ok from above; otherwise the changed variables would have no
  // effect.
  ResetSettings();
  EXPECT_EQ(Settings().answer, InitAnswer::Auto);
  EXPECT_EQ(Settings().delay, StandInSettings{}.delay);
  ::unsetenv("CASTLE_REACH_ANDROID_INIT");
  ::unsetenv("CASTLE_REACH_ANDROID_INIT_DELAY_MS");
}

}  // namespace
}  // namespace cr::android
