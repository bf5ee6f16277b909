// The engine contract that every behaviour relies on: routine timing and where routines
// resume in the frame, weak handles after destruction, settings that survive a corrupt
// file, error isolation between behaviours, and the math conventions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace cr {
namespace {
namespace fs = std::filesystem;

using Trace = std::vector<std::string>;

// Notes the frame number and engine clock on both sides of a wait. The value -1 means "not reached
// yet", and the test loop uses it to know when to stop.
class TwoSecondWait : public Behaviour {
 public:
  int64_t startedAt = -1;
  double startedTime = -1;
  int64_t resumedAt = -1;
  double resumedTime = -1;
  void Start() override { StartRoutine(Wait()); }
  Routine Wait() {
    startedAt = Time::frameCount();
    // Read from the engine clock as a double, so that the elapsed time can be compared to within
    // 1e-9.
    startedTime = engine().clock().time;
    co_await WaitForSeconds(2.0f);
    resumedAt = Time::frameCount();
    resumedTime = engine().clock().time;
  }
};

TEST(Routines, ATwoSecondWaitResumesInTheFrameWhereTwoSecondsAreReached) {
  Engine engine;
  auto& waiter = engine.CreateNode("W").AddComponent<TwoSecondWait>();
  // The cap of 130 frames lies a little above the 121 needed, so a wait that never ends fails the
  // test and does not hang it.
  for (int i = 0; i < 130 && waiter.resumedAt < 0; ++i) engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(waiter.startedAt, 1);
  // 120 frames of 1/60 s after the wait began are the first to add up to 2 s.
  EXPECT_EQ(waiter.resumedAt, 121);
  EXPECT_NEAR(waiter.resumedTime - waiter.startedTime, 2.0, 1e-9);
}

// Records where in the frame each callback and each kind of routine resumes.
class Placement : public Behaviour {
 public:
  // The trace is borrowed, so it must outlive the engine; the test declares it first for that
  // reason.
  explicit Placement(Trace* t) : trace(t) {}
  Trace* trace;
  // Starts one routine of each kind in the same callback, so their order in the trace comes from
  // what they wait for and not from when they were started.
  void Start() override {
    trace->push_back("Start");
    StartRoutine(AtEndOfFrame());
    StartRoutine(AfterPhysicsStep());
    StartRoutine(NextFrameRoutine());
  }
  void FixedUpdate() override { trace->push_back("FixedUpdate"); }
  void Update() override { trace->push_back("Update"); }
  void LateUpdate() override { trace->push_back("LateUpdate"); }
  Routine AtEndOfFrame() {
    co_await EndOfFrame();
    trace->push_back("EndOfFrame");
  }
  Routine AfterPhysicsStep() {
    co_await NextPhysicsStep();
    trace->push_back("PhysicsStepRoutine");
  }
  Routine NextFrameRoutine() {
    co_await NextFrame();
    trace->push_back("NextFrameRoutine");
  }
};

// Two frames are needed because NextFrame cannot resume in the frame that started it. It comes
// back in the second one, between Update and LateUpdate. The other two resume within the first:
// one after FixedUpdate and before Update, the other after LateUpdate. Each routine waits once, so
// its entry appears a single time.
TEST(Routines, EachKindResumesAtItsPlaceInTheFrame) {
  Trace trace;
  Engine engine;
  engine.CreateNode("P").AddComponent<Placement>(&trace);
  engine.RunFrame(0.02);  // one physics step
  engine.RunFrame(0.02);
  EXPECT_EQ(trace,
            (Trace{"Start", "FixedUpdate", "PhysicsStepRoutine", "Update", "LateUpdate",
                   "EndOfFrame", "FixedUpdate", "Update", "NextFrameRoutine", "LateUpdate"}));
}

// Its routine has no end of its own, so it stops only when its owner is destroyed.
class Looping : public Behaviour {
 public:
  int ticks = 0;
  void Start() override { StartRoutine(Loop()); }
  Routine Loop() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
};

TEST(Handles, ReadEmptyOnceTheirObjectIsDestroyed) {
  Engine engine;
  Node& parent = engine.CreateNode("Parent");
  Node& child = parent.CreateChild("Child");
  auto& looping = child.AddComponent<Looping>();
  // These handles do not keep their objects alive: they turn empty once the engine has removed
  // them.
  Ref<Node> parentRef = &parent, childRef = &child;
  Ref<Looping> componentRef = &looping;
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(componentRef->ticks, 1);

  // Destroying the parent is only a request at this point. The child and its component go with it
  // when the next frame ends, which is why the handles are checked on both sides of that frame.
  Destroy(parent);
  EXPECT_TRUE(childRef && componentRef);  // until the end of the frame
  engine.RunFrame(1.0 / 60.0);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);  // children go with their parent
  EXPECT_FALSE(componentRef);
  EXPECT_EQ(componentRef.Get(), nullptr);
  EXPECT_EQ(engine.Find("Child"), nullptr);
  engine.RunFrame(1.0 / 60.0);  // the owner's routine stopped with it: nothing resumes
  EXPECT_EQ(engine.nodeCount(), 0u);

  Node& next = engine.CreateNode("Next");  // a reused slot never revives an old handle
  EXPECT_FALSE(parentRef);
  EXPECT_NE(Ref<Node>(&next), parentRef);
}

// Throws a standard exception from one callback and a plain int from the other. The first is
// logged with its message, the second, which carries none, as "unknown exception".
class Thrower : public Behaviour {
 public:
  CR_TYPE_NAME(Thrower)
  void Update() override { throw std::runtime_error("bad update"); }
  void LateUpdate() override { throw 42; }
};

class Counter : public Behaviour {
 public:
  CR_TYPE_NAME(Counter)
  int updates = 0;
  int lateUpdates = 0;
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
};

// Counters sit on nodes created before and after the broken one, so an error that cut the frame
// short would show in the later one. The thrower is not switched off after failing: two callbacks
// over two frames give the 4 errors expected at the end.
TEST(ErrorIsolation, AnExceptionInOneBehaviourDoesNotStopTheOthers) {
  LogCapture log;
  Engine engine;
  engine.CreateNode("Before").AddComponent<Counter>();
  engine.CreateNode("Broken").AddComponent<Thrower>();
  auto& after = engine.CreateNode("After").AddComponent<Counter>();
  engine.RunFrame(1.0 / 60.0);
  engine.RunFrame(1.0 / 60.0);
  EXPECT_EQ(after.updates, 2);
  EXPECT_EQ(after.lateUpdates, 2);
  EXPECT_EQ(engine.FindObjectsOfType<Counter>().front()->updates, 2);
  EXPECT_EQ(log.Count("Broken/Thrower: bad update"), 2u);
  EXPECT_EQ(log.Count("Broken/Thrower: unknown exception"), 2u);
  // A search limited to position 0 works as a "starts with" check, so the node and type names must
  // lead the line.
  for (const auto& line : log.Texts(LogLevel::Error))
    EXPECT_EQ(line.rfind("Broken/Thrower: ", 0), 0u) << line;
  EXPECT_EQ(engine.errorCount(), 4);
}

using cr::testing::TempDir;

TEST(Settings, ACorruptFileIsKeptAsideAndTheGameStartsWithDefaults) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.json";
  // Among these are an object cut off halfway and an array, which is valid JSON but cannot hold
  // named settings.
  const char* corruptions[] = {"{\"volume\": 0.5, ", "[1, 2, 3]", "\x01\x02 not json", ""};
  for (const char* bad : corruptions) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bad)));
    // Clears the copy set aside in the previous round, so that finding one below proves this round
    // made it.
    fs::remove(file.string() + ".corrupt");
    std::ofstream(file, std::ios::binary) << bad;
    // Must exist before the settings are built, since the error is logged while they load.
    LogCapture log;
    Settings settings(file);
    EXPECT_TRUE(settings.recoveredFromCorruptFile());
    EXPECT_EQ(settings.GetInt("level", 7), 7);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));

    settings.SetInt("level", 3);
    settings.SetString("language", "ru");
    settings.SetFloat("volume", 0.25f);
    // The first object is still alive here, so the values can be read back only if they were
    // written when set, not on destruction.
    Settings reread(file);  // every key written since is there, in a valid file
    EXPECT_FALSE(reread.recoveredFromCorruptFile());
    EXPECT_EQ(reread.GetInt("level"), 3);
    EXPECT_EQ(reread.GetString("language"), "ru");
    EXPECT_FLOAT_EQ(reread.GetFloat("volume"), 0.25f);
    fs::remove(file);
  }
}

TEST(Settings, WritesLeaveNoTemporaryFilesBehind) {
  TempDir dir;
  // The "nested" folder does not exist yet; saving has to work without the caller creating it.
  const fs::path file = dir.path() / "nested" / "settings.json";
  Settings settings(file);
  for (int i = 0; i < 20; ++i) settings.SetInt("k" + std::to_string(i), i);
  int files = 0;
  // Counts whatever is in the folder, so a single temporary file left by one of the 20 saves would
  // make it 2.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++files;
  EXPECT_EQ(files, 1);
  std::ifstream in(file);
  auto json = nlohmann::json::parse(in);
  EXPECT_EQ(json.size(), 20u);
}

// Compares by distance, since rotations built from floats rarely land exactly on an axis.
bool Near(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; }

TEST(Math, KnownValuesOfTheConventions) {
  EXPECT_TRUE(Near(Euler(0, 90, 0) * kForward, kRight));  // yaw turns +Z onto +X
  EXPECT_TRUE(Near(Euler(90, 0, 0) * kForward, kDown));   // pitch down
  EXPECT_TRUE(Near(Euler(0, 0, 90) * kRight, kUp));       // roll
  // Z, then X, then Y: a rolled then pitched forward ends where the yaw sends it.
  EXPECT_TRUE(Near(Euler(0, 90, 90) * kUp, AngleAxis(90, kUp) * (AngleAxis(90, kForward) * kUp)));
  // Angles are read back in the range from 0 to 360, so -30 returns as 330 and -90 as 270.
  EXPECT_TRUE(Near(EulerAngles(Euler(-30, -90, 0)), Vec3(330, 270, 0)));
  EXPECT_TRUE(Near(LookRotation(kRight) * kForward, kRight));
  EXPECT_NEAR(Angle(kIdentity, Euler(0, 90, 0)), 90.0f, 1e-3f);
  // The target is 90 degrees away, so the step is cut off at the 30 allowed.
  EXPECT_NEAR(Angle(RotateTowards(kIdentity, Euler(0, 90, 0), 30), kIdentity), 30.0f, 1e-3f);
  EXPECT_TRUE(Near(FromToRotation(kForward, kUp) * kForward, kUp));
  // The value climbs from 0 to 2 and falls back to 0 at 4, so 3.5 is 0.5 before the end.
  EXPECT_FLOAT_EQ(PingPong(3.5f, 2), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 15), 0.5f);
  EXPECT_TRUE(Near(Slerp(kForward, kRight, 0.5f), Normalized(kForward + kRight)));
}

}  // namespace
}  // namespace cr
