// The binding against a fake engine: plain test functions answer the entry points, so the
// tests can see exactly which calls arrive with which arguments.

#include "tracking/native/binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tracking/model/exceptions.h"
#include "tracking/native/data.h"
#include "tracking/native/modules.h"
#include "tracking/native/native_velkora.h"
#include "tracking/runtime/velkora.h"

namespace velkora {
namespace {

using native::DataPtr;
using native::ModulePtr;

// What the fake engine answers and what it saw.
struct Fake {
  int32_t runResult = 0;
  int32_t mirror = 0;
  // Capacity the binding passed to each text function, keyed by the fake's function name. A later
  // call overwrites an earlier one.
  std::map<std::string, int32_t> bufferSizes;
  // Totals over the four data kinds, since the table points their reference functions at the same
  // AddRef and ReleaseRef.
  int addRefs = 0;
  int releases = 0;
  // Skeletons: user IDs; joints are written unless writeJoints is false.
  std::vector<int32_t> skeletonIds;
  bool writeJoints = true;
  std::vector<std::pair<int32_t, int32_t>> jointReads;  // (index, slot)
  // Hands: per user, the left hand's x.
  std::vector<float> leftX;
  // Gesture states: users x states.
  int gestureUsers = 0, statesPerUser = 0;
  // Depth creation.
  int32_t createResult = 0;
  std::string exceptionText;
  std::string initConfig;
};
// Global because the entry points are plain functions with no context argument. SetUp assigns a
// new Fake before each test, so answers and counts do not carry over.
Fake fake;

int32_t Run() { return fake.runResult; }
int32_t InitializeFromConfig(const char* config) {
  // Copied into a string, so the test can compare it after the caller's buffer is gone.
  fake.initConfig = config;
  return 0;
}
int32_t GetConfigValue(const char*, char* buffer, int32_t size) {
  fake.bufferSizes["GetConfigValue"] = size;
  // strncpy fills the rest of the buffer with zeros, so the full capacity the binding announces is
  // written to, not just the text.
  std::strncpy(buffer, "value", static_cast<size_t>(size));
  return 0;
}
int32_t GetInstancesJson(char* buffer, int32_t size) {
  fake.bufferSizes["GetInstancesJson"] = size;
  std::strncpy(buffer, "{}", static_cast<size_t>(size));
  return 0;
}
void GetExceptionMessage(ModulePtr, char* buffer, int32_t size) {
  fake.bufferSizes["GetExceptionMessage"] = size;
  // exceptionText has to stay shorter than size, because strncpy adds no terminator to a text that
  // fills the buffer.
  std::strncpy(buffer, fake.exceptionText.c_str(), static_cast<size_t>(size));
}
int32_t CreateDepthSensor(ModulePtr* out) {
  *out = reinterpret_cast<ModulePtr>(0x10);
  // The handle is written even when the result is an error code. Its value is arbitrary: the fake
  // module functions ignore their ModulePtr, so it is never dereferenced.
  return fake.createResult;
}
void DestroyDepthSensor(ModulePtr) {}
void GetDepthSensorOutputMode(ModulePtr, native::OutputModeRecord* out) {
  *out = {30, 640, 480, 1.0f};
}
int32_t IsDepthSensorMirror(ModulePtr) { return fake.mirror; }
void AddRef(DataPtr) { ++fake.addRefs; }
void ReleaseRef(DataPtr) { ++fake.releases; }

int32_t GetNumUsers(DataPtr) { return static_cast<int32_t>(fake.skeletonIds.size()); }
uint64_t GetSkeletonDataTimestamp(DataPtr) { return 77; }
int32_t GetSkeletonID(DataPtr, int32_t index) {
  return fake.skeletonIds[static_cast<size_t>(index)];
}
void GetSkeletonJoint(DataPtr, int32_t index, int32_t slot, native::JointRecord* out) {
  fake.jointReads.emplace_back(index, slot);
  // The read is recorded before this return, so a joint that is not written still counts as asked
  // for. The record then keeps whatever the binding put there before the call, which is what the
  // all-zero joint test looks at.
  if (!fake.writeJoints) return;
  out->type = slot;
  out->confidence = 1.0f;
  // Makes the value unique per skeleton and slot: index 1, slot 15 gives 115. A mixed-up index or
  // slot then shows in the number.
  out->realX = static_cast<float>(index * 100 + slot);
  // Elements 0, 4 and 8 are the diagonal of the 3x3 matrix; the other six stay as the caller left
  // them.
  out->orientation[0] = out->orientation[4] = out->orientation[8] = 1.0f;
}

int32_t HandTrackerGetNumUsers(DataPtr) { return static_cast<int32_t>(fake.leftX.size()); }
uint64_t GetHandTrackerDataTimestamp(DataPtr) { return 5; }
// IDs start at 10 so that an ID can't be mistaken for an index: index 1 is user 11. The left
// hand's x comes from the test, and a negative one stands for a missing hand; the right hand is
// the same for each user.
void HandTrackerGetUserHands(DataPtr, int32_t index, int32_t* userId,
                             native::HandContentRecord* left, native::HandContentRecord* right) {
  *userId = index + 10;
  *left = {fake.leftX[static_cast<size_t>(index)], 0.5f, 0, {}, 0, 1, 2, 3};
  *right = {0.25f, 0.75f, 7, {}, 80, 4, 5, 6};  // any non-zero click byte is set
}

int32_t GetNumUsersGestures(DataPtr) { return fake.gestureUsers; }
uint64_t GetUsersGesturesStateTimestamp(DataPtr) { return 9; }
void GetUserStateData(DataPtr, int32_t user, native::UserStateRecord* out) { *out = {user + 1, 2}; }
int32_t GetNumUserGestureState(DataPtr, int32_t) { return fake.statesPerUser; }
// The progress carries both the user and the state index: user index 1, state 1 gives 10 * 2 + 1 =
// 21. States read for the wrong user would therefore not compare equal.
void GetUserGestureState(DataPtr, int32_t user, int32_t index, native::GestureStateRecord* out) {
  *out = {index, 10 * (user + 1) + index};
}

// Set for user 1 only, while GetFrameBorderIssue below reports user 2 only, so an answer given for
// the wrong user or issue shows up.
uint8_t GetOcclusionIssue(DataPtr, int32_t userId) { return userId == 1 ? 1 : 0; }
void GetFrameBorderIssue(DataPtr, int32_t userId, uint8_t* left, uint8_t* right, uint8_t* top) {
  *left = 0;
  *right = userId == 2 ? 3 : 0;
  *top = 0;
}
uint8_t GetSensorIssue(DataPtr, char* buffer, int32_t size) {
  fake.bufferSizes["GetSensorIssue"] = size;
  std::strncpy(buffer, "Overheated", static_cast<size_t>(size));
  return 1;
}

// Maps entry point names to the fakes, standing in for symbol lookup in the engine library. Names
// left out are unresolved on purpose: velkora_Update has no entry, and the run code test depends
// on that. The pointers go through void*, so a fake's signature must match what the binding calls;
// the compiler cannot check it.
const std::map<std::string, void*>& Table() {
  static const std::map<std::string, void*> table = {
      {"velkora_Run", reinterpret_cast<void*>(&Run)},
      {"velkora_InitializeFromConfig", reinterpret_cast<void*>(&InitializeFromConfig)},
      {"velkora_GetConfigValue", reinterpret_cast<void*>(&GetConfigValue)},
      {"velkora_GetInstancesJson", reinterpret_cast<void*>(&GetInstancesJson)},
      {"velkora_GetExceptionMessage", reinterpret_cast<void*>(&GetExceptionMessage)},
      {"velkora_CreateDepthSensor", reinterpret_cast<void*>(&CreateDepthSensor)},
      {"velkora_DestroyDepthSensor", reinterpret_cast<void*>(&DestroyDepthSensor)},
      {"velkora_GetDepthSensorOutputMode", reinterpret_cast<void*>(&GetDepthSensorOutputMode)},
      {"velkora_IsDepthSensorMirror", reinterpret_cast<void*>(&IsDepthSensorMirror)},
      {"velkora_AddSkeletonTrackerDataRef", reinterpret_cast<void*>(&AddRef)},
      {"velkora_DestroySkeletonTrackerData", reinterpret_cast<void*>(&ReleaseRef)},
      {"velkora_GetNumUsers", reinterpret_cast<void*>(&GetNumUsers)},
      {"velkora_GetSkeletonDataTimestamp", reinterpret_cast<void*>(&GetSkeletonDataTimestamp)},
      {"velkora_GetSkeletonID", reinterpret_cast<void*>(&GetSkeletonID)},
      {"velkora_GetSkeletonJoint", reinterpret_cast<void*>(&GetSkeletonJoint)},
      {"velkora_AddHandTrackerDataRef", reinterpret_cast<void*>(&AddRef)},
      {"velkora_DestroyHandTrackerData", reinterpret_cast<void*>(&ReleaseRef)},
      {"velkora_HandTrackerGetNumUsers", reinterpret_cast<void*>(&HandTrackerGetNumUsers)},
      {"velkora_GetHandTrackerDataTimestamp",
       reinterpret_cast<void*>(&GetHandTrackerDataTimestamp)},
      {"velkora_HandTrackerGetUserHands", reinterpret_cast<void*>(&HandTrackerGetUserHands)},
      {"velkora_AddUsersStateDataRef", reinterpret_cast<void*>(&AddRef)},
      {"velkora_DestroyUsersStateData", reinterpret_cast<void*>(&ReleaseRef)},
      {"velkora_GetNumUsersGestures", reinterpret_cast<void*>(&GetNumUsersGestures)},
      {"velkora_GetUsersGesturesStateTimestamp",
       reinterpret_cast<void*>(&GetUsersGesturesStateTimestamp)},
      {"velkora_GetUserStateData", reinterpret_cast<void*>(&GetUserStateData)},
      {"velkora_GetNumUserGestureState", reinterpret_cast<void*>(&GetNumUserGestureState)},
      {"velkora_GetUserGestureState", reinterpret_cast<void*>(&GetUserGestureState)},
      {"velkora_AddIssueTrackerDataRef", reinterpret_cast<void*>(&AddRef)},
      {"velkora_DestroyIssueTrackerData", reinterpret_cast<void*>(&ReleaseRef)},
      {"velkora_GetOcclusionIssue", reinterpret_cast<void*>(&GetOcclusionIssue)},
      {"velkora_GetFrameBorderIssue", reinterpret_cast<void*>(&GetFrameBorderIssue)},
      {"velkora_GetSensorIssue", reinterpret_cast<void*>(&GetSensorIssue)},
  };
  return table;
}

// Opaque to the fakes, which never look behind it. It only has to be non-zero, because a zero
// handle is refused.
constexpr NativeHandle kItem = 0x1234;

// Puts the fake table under the real binding for each test. The resolver is set before Reset and
// InstallNativeBinding, so a name looked up by either is already answered by the table and not by
// the engine library.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = Fake{};
    native::EngineLibrary().SetResolverForTesting([](std::string_view name) -> void* {
      auto it = Table().find(std::string(name));
      // Null is how the resolver says "no such name"; the library turns it into an error naming
      // the entry point.
      return it == Table().end() ? nullptr : it->second;
    });
    Velkora::Reset();
    InstallNativeBinding();
  }
  void TearDown() override {
    // Done while the resolver is still in place, so a call made during the reset still lands in
    // the fakes.
    Velkora::Reset();
    ResetNativeFactory();
    // Gives the shared EngineLibrary its normal lookup back. NativeLibraryTest below uses that
    // same accessor in this process and expects the real library behind it.
    native::EngineLibrary().SetResolverForTesting(nullptr);
  }
};

TEST_F(BindingTest, RunCodesBecomeErrorsAndAMissingEntryPointIsNamed) {
  Velkora::Init("", Velkora::RELEASE);
  // Code 8 is the one ModuleNotStartedException is raised for. The message checked below has no
  // detail part.
  fake.runResult = 8;
  try {
    Velkora::Run();
    FAIL();
  } catch (const ModuleNotStartedException& e) {
    EXPECT_EQ(e.Message(), "VelkoraException (ModuleNotStartedException)");
  }
  // A failed run must not stick: the same setup runs once the engine answers 0.
  fake.runResult = 0;
  EXPECT_NO_THROW(Velkora::Run());
  try {
    Velkora::Update();  // the fake has no velkora_Update
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("velkora_Update"), std::string::npos) << e.Message();
  }
}

// The two texts are joined by a newline whenever the binding's own part is not empty, even if the
// caller's is: "Simulator.Mode=stepped" with "" is passed on with a trailing newline. With no text
// of its own the binding passes the caller's unchanged.
TEST_F(BindingTest, InitPassesTheBindingsEngineConfigAheadOfTheCallers) {
  struct Case {
    std::string engineConfig;
    std::string config;
    std::string passed;
  };
  for (const Case& c : {Case{"", "", ""}, Case{"", "A=1", "A=1"},
                        Case{"Simulator.Mode=stepped", "", "Simulator.Mode=stepped\n"},
                        Case{"Simulator.Mode=stepped", "A=1", "Simulator.Mode=stepped\nA=1"}}) {
    // SetUp, or the round before, has already installed a binding; it is cleared so that this
    // round's engine config is the one used.
    Velkora::Reset();
    InstallNativeBinding(c.engineConfig);
    Velkora::Init(c.config, Velkora::RELEASE);
    EXPECT_EQ(fake.initConfig, c.passed) << c.engineConfig << " / " << c.config;
  }
}

TEST_F(BindingTest, TextBuffersHaveTheirCapacities) {
  Velkora::Init("", Velkora::RELEASE);
  EXPECT_EQ(Velkora::GetConfigValue("Any"), "value");
  EXPECT_EQ(Velkora::GetInstancesJson(), "{}");
  fake.exceptionText = "no sensor";
  // Code 4 selects ConfigNotFoundException. On a failed creation the binding also fetches the
  // engine's exception text, which becomes the detail after the colon.
  fake.createResult = 4;
  try {
    DepthSensor::Create();
    FAIL();
  } catch (const ConfigNotFoundException& e) {
    EXPECT_EQ(e.Message(), "VelkoraException (ConfigNotFoundException): no sensor");
  }
  auto issuesData = ObjectPool::Get<NativeIssuesData>(kItem);
  ASSERT_EQ(issuesData->GetIssue<issues::SensorIssue>()->Name(), "Overheated");
  // The whole map is compared, so a wrong capacity fails, and so does a text function that was
  // called unexpectedly or not at all.
  EXPECT_EQ(fake.bufferSizes, (std::map<std::string, int32_t>{{"GetConfigValue", 256},
                                                              {"GetExceptionMessage", 1024},
                                                              {"GetInstancesJson", 36000},
                                                              {"GetSensorIssue", 256}}));
}

TEST_F(BindingTest, MirrorIsTrueForAnyNonZeroValue) {
  Velkora::Init("", Velkora::RELEASE);
  auto depth = DepthSensor::Create();
  // The engine answers with an int32_t, so the binding has to compare with zero; a test for
  // exactly 1 would read 2 and -1 as false.
  for (auto [value, expected] :
       {std::pair{0, false}, std::pair{1, true}, std::pair{2, true}, std::pair{-1, true}}) {
    fake.mirror = value;
    EXPECT_EQ(depth->IsMirror(), expected) << value;
  }
}

TEST_F(BindingTest, SkeletonsReadEverySlotAndReuseTheirArrays) {
  fake.skeletonIds = {7, 3};
  auto data = ObjectPool::Get<NativeSkeletonData>(kItem);
  // Wrapping the handle takes one reference, which the wrapper gives back when it is disposed or
  // destroyed.
  EXPECT_EQ(fake.addRefs, 1);
  ASSERT_EQ(data->NumUsers(), 2);
  EXPECT_EQ(data->Skeletons()[0]->ID(), 7);
  EXPECT_EQ(data->Skeletons()[1]->ID(), 3);
  EXPECT_EQ(data->Timestamp(), 77u);
  // Two skeletons of 25 slots each, slot 0 included, read skeleton by skeleton. Read number 26 is
  // therefore skeleton 26 / 25 = 1, slot 26 % 25 = 1.
  ASSERT_EQ(fake.jointReads.size(), 50u);
  for (size_t k = 0; k < 50; ++k) {
    EXPECT_EQ(fake.jointReads[k], (std::pair<int32_t, int32_t>{static_cast<int32_t>(k / 25),
                                                               static_cast<int32_t>(k % 25)}));
  }
  // Skeleton index 1 and slot 15 give 1 * 100 + 15.
  EXPECT_EQ(data->Skeletons()[1]->GetJoint(JointType::RightHand).real.x, 115.0f);

  // Initialize() re-reads into the same objects and takes no reference.
  const Skeleton* first = data->Skeletons()[0].get();
  data->Initialize();
  EXPECT_EQ(data->Skeletons()[0].get(), first);
  EXPECT_EQ(fake.addRefs, 1);

  // A clone holds its own reference; both are released once each. It reads what the
  // original read without asking the engine for the joints again, into skeletons of its own.
  const size_t readsBefore = fake.jointReads.size();
  auto clone = data->Clone();
  EXPECT_EQ(fake.addRefs, 2);
  EXPECT_EQ(fake.jointReads.size(), readsBefore);
  ASSERT_EQ(clone->NumUsers(), data->NumUsers());
  EXPECT_EQ(clone->Timestamp(), data->Timestamp());
  for (int i = 0; i < data->NumUsers(); ++i) {
    const auto& mine = *clone->Skeletons()[static_cast<size_t>(i)];
    const auto& theirs = *data->Skeletons()[static_cast<size_t>(i)];
    // The clone must not share skeleton objects with the original, or re-reading one would change
    // the other.
    EXPECT_NE(&mine, &theirs);
    EXPECT_EQ(mine.ID(), theirs.ID());
    EXPECT_EQ(mine.Joints(), theirs.Joints());
  }
  clone->Initialize();
  EXPECT_EQ(fake.addRefs, 2);
  clone->Dispose();
  // The second Dispose must do nothing. One release from the clone and one from data make 2; a
  // double release would make 3.
  clone->Dispose();
  data.reset();
  EXPECT_EQ(fake.releases, 2);
}

TEST_F(BindingTest, AJointTheEngineDoesNotWriteIsAllZero) {
  fake.skeletonIds = {1};
  // The engine may leave a record untouched, so the binding has to clear it before the call.
  // Otherwise the joint would show leftovers from whatever was read before it.
  fake.writeJoints = false;
  auto data = ObjectPool::Get<NativeSkeletonData>(kItem);
  // The lookup goes by slot and not by the type stored in the joint, so Head is found although its
  // type reads None.
  const Joint j = data->Skeletons()[0]->GetJoint(JointType::Head);
  EXPECT_EQ(j.type, JointType::None);
  EXPECT_EQ(j.confidence, 0.0f);
  EXPECT_EQ(j.real, Vector3{});
  EXPECT_EQ(j.proj, Vector3{});
  // The matrix is present even though nothing was written; only its nine values are zero.
  ASSERT_TRUE(j.orient.matrix.has_value());
  EXPECT_EQ(*j.orient.matrix, (std::array<float, 9>{}));
}

TEST_F(BindingTest, AHandWithNegativeXIsAbsent) {
  fake.leftX = {-1.0f, 0.4f};
  auto data = ObjectPool::Get<NativeHandTrackerData>(kItem);
  ASSERT_EQ(data->NumUsers(), 2);
  const UserHands& first = *data->UsersHands()[0];
  EXPECT_EQ(first.UserId(), 10);
  EXPECT_FALSE(first.LeftHand().has_value());
  ASSERT_TRUE(first.RightHand().has_value());
  EXPECT_EQ(*first.RightHand(), (HandContent{0.25f, 0.75f, true, 80, 4, 5, 6}));
  // User 11 is the one at index 1, whose x of 0.4 makes the left hand present.
  ASSERT_TRUE(data->GetUserHandsByID(11)->LeftHand().has_value());
  EXPECT_FALSE(data->GetUserHandsByID(11)->LeftHand()->click);
  EXPECT_EQ(data->Timestamp(), 5u);
}

TEST_F(BindingTest, TwoUsersWithTwoGestureStatesEachGetTheirOwn) {
  fake.gestureUsers = 2;
  fake.statesPerUser = 2;
  auto data = ObjectPool::Get<NativeUserGesturesStateData>(kItem);
  ASSERT_EQ(data->NumUsersGesturesStates(), 2);
  for (int u = 0; u < 2; ++u) {
    const UserGesturesState& s = data->UserGesturesStates()[static_cast<size_t>(u)];
    EXPECT_EQ(s.userState, (UserState{u + 1, UserStateType::UserActive}));
    // Raw types 0 and 1 come out as GestureWaving and GestureSwipeLeft. The progress values are 10
    // and 11 for the first user, 20 and 21 for the second, so shared or appended lists would fail
    // here.
    EXPECT_EQ(s.gestureStates,
              (std::vector<GestureState>{{GestureType::GestureWaving, 10 * (u + 1)},
                                         {GestureType::GestureSwipeLeft, 10 * (u + 1) + 1}}));
  }
  EXPECT_EQ(data->Timestamp(), 9u);
}

TEST_F(BindingTest, UserIssuesAreAskedForOnDemand) {
  auto data = ObjectPool::Get<NativeIssuesData>(kItem);
  EXPECT_TRUE(data->GetUserIssue<issues::OcclusionIssue>(1).has_value());
  EXPECT_FALSE(data->GetUserIssue<issues::OcclusionIssue>(2).has_value());
  EXPECT_FALSE(data->GetUserIssue<issues::FrameBorderIssue>(1).has_value());
  auto border = data->GetUserIssue<issues::FrameBorderIssue>(2);
  ASSERT_TRUE(border.has_value());
  // The fake answers 3 for this side, so any non-zero byte counts as set.
  EXPECT_TRUE(border->Right());
  EXPECT_FALSE(border->Left() || border->Top());
  // Occlusion is reported per user; asked for without a user it is absent, even though user 1 has
  // one.
  EXPECT_FALSE(data->GetIssue<issues::OcclusionIssue>().has_value());
}

TEST_F(BindingTest, AZeroHandleIsRejected) {
  EXPECT_THROW(ObjectPool::Get<NativeSkeletonData>(0), ArgumentNullException);
  // The handle is checked before a reference is taken, so there is nothing to give back after the
  // throw.
  EXPECT_EQ(fake.addRefs, 0);
}

}  // namespace
}  // namespace velkora

namespace velkora {
namespace {

TEST(NativeLibraryTest, AMissingLibraryFailsAtFirstUseNamingIt) {
  // Constructing the object does not throw for a file that cannot be loaded. Available() just
  // answers false, and the error is raised by Resolve().
  native::NativeLibrary library("libvelkora-not-installed.so");
  EXPECT_FALSE(library.Available());
  try {
    library.Resolve("velkora_Run");
    FAIL();
  } catch (const Exception& e) {
    // rfind with position 0 matches only at the start of the text, so whatever follows the library
    // name is left open.
    EXPECT_EQ(e.Message().rfind("VelkoraException: cannot load libvelkora-not-installed.so", 0), 0u)
        << e.Message();
  }
}

TEST(NativeLibraryTest, TheEngineLibraryBesideTheProgramLoadsAndNamesAMissingEntryPoint) {
  // Needs the built libvelkora.so where the loader can find it. This is a plain TEST, outside the
  // fixture that swaps in the fake resolver.
  ASSERT_TRUE(native::EngineLibrary().Available());
  try {
    native::EngineLibrary().Resolve("velkora_NoSuchEntryPoint");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "VelkoraException: entry point velkora_NoSuchEntryPoint not found in libvelkora.so");
  }
}

}  // namespace
}  // namespace velkora
