/*
 * Runs the module facade on the simulated engine from end to end. A config text passed to Start
 * sets the scene, Velkora::Run starts the engine, and each step may deliver frames through module
 * events or make them available to polling. The tests compare frame contents with the scripted
 * scene and read the engine's own counters to follow references, callbacks and live modules.
 * Handlers are registered under an owner address, and a null handler with the same owner removes
 * them. Handlers on static events must be removed before the locals they capture go away.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "sim_fixture.h"
#include "tracking/model/exceptions.h"
#include "tracking/native/modules.h"

namespace velkora::simtest {
namespace {

using J = JointType;

// The enum value is the slot number. The result refers into the skeleton, so it must not be kept
// longer than the skeleton itself.
const Joint& At(const Skeleton& s, JointType t) { return s.Joints()[static_cast<size_t>(t)]; }

TEST_F(SimEngineTest, TPosingPersonArrivesAsSkeletonFramesThroughTheFacade) {
  Start();
  auto tracker = SkeletonTracker::Create();
  // Makes sure the factory handed out the engine-backed class, since the rest of the test would
  // mean little with another implementation.
  ASSERT_NE(dynamic_cast<NativeSkeletonTracker*>(tracker.get()), nullptr);
  int frames = 0;
  std::shared_ptr<SkeletonData> kept;
  tracker->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
      this, [&](const std::shared_ptr<SkeletonData>& data) {
        ++frames;
        ASSERT_EQ(data->NumUsers(), 1);
        const Skeleton& s = *data->Skeletons()[0];
        EXPECT_EQ(s.ID(), 1);
        // Starts at 1 because slot 0 is the camera joint, which is checked separately below.
        for (int slot = 1; slot < kJointTypeCount; ++slot) {
          const Joint& j = s.Joints()[static_cast<size_t>(slot)];
          EXPECT_EQ(static_cast<int>(j.type), slot);
          EXPECT_GT(j.confidence, 0.5f) << slot;
          EXPECT_GE(j.proj.x, 0.0f);
          EXPECT_LE(j.proj.x, 1.0f);
          EXPECT_GE(j.proj.y, 0.0f);
          EXPECT_LE(j.proj.y, 1.0f);
          ASSERT_TRUE(j.orient.matrix.has_value());
        }
        // The camera joint is reported only when asked for.
        EXPECT_EQ(s.Joints()[0].confidence, 0.0f);
        // Each clone holds its own engine reference. The old one is given back before it is
        // replaced, so exactly one is left for the Dispose at the end.
        if (kept) kept->Dispose();
        kept = data->Clone();
      });
  Velkora::Run();
  Steps(30);
  EXPECT_EQ(frames, 30);

  // The kept clone stays readable after later updates, and it is a T-pose: both hands out
  // sideways at shoulder height.
  tracker->OnSkeletonUpdateEvent -= Handler<SkeletonTracker::OnSkeletonUpdate>(this, nullptr);
  Steps(2);
  const Skeleton& s = *kept->Skeletons()[0];
  // Signed, since the sign depends on which way the sensor's X axis runs; it is used below through
  // std::abs.
  const float shoulderWidth = At(s, J::RightShoulder).real.x - At(s, J::LeftShoulder).real.x;
  EXPECT_GT(std::abs(shoulderWidth), 200.0f);
  for (auto [hand, shoulder] :
       {std::pair{J::LeftHand, J::LeftShoulder}, std::pair{J::RightHand, J::RightShoulder}}) {
    EXPECT_NEAR(At(s, hand).real.y, At(s, shoulder).real.y, 150.0f);
    // The distance is measured from the torso: with shoulders 300 mm apart the hand must be more
    // than 150 + 400 = 550 mm out, which a hanging arm would not reach.
    EXPECT_GT(std::abs(At(s, hand).real.x - At(s, J::Torso).real.x),
              std::abs(shoulderWidth) / 2.0f + 400.0f);
  }
  EXPECT_NEAR(At(s, J::Torso).real.z, 2500.0f, 300.0f);
  // In a T-pose every joint carries the body frame: X to one side, Y up.
  const auto& m = *At(s, J::RightElbow).orient.matrix;
  EXPECT_NEAR(std::abs(m[0]), 1.0f, 0.05f);  // row 0, column 0: the local X axis along sensor X
  EXPECT_NEAR(m[4], 1.0f, 0.05f);            // the local Y axis up

  // The clone and the tracker go before the engine is released. The three counters then show that
  // references, callback registration and module were all given back.
  kept->Dispose();
  tracker.reset();
  Velkora::Release();
  EXPECT_EQ(Counter("liveDataItems"), 0);
  EXPECT_EQ(Counter("registeredCallbacks"), 0);
  EXPECT_EQ(Counter("liveModules"), 0);
}

// Takes one frame from each of three modules and checks that they describe the same person: depth,
// label and joint must agree at the torso's pixel.
TEST_F(SimEngineTest, DepthLabelsAndUsersAgreeWithTheSkeleton) {
  Start();
  auto depth = DepthSensor::Create();
  auto users = UserTracker::Create();
  auto skeletons = SkeletonTracker::Create();
  EXPECT_EQ(depth->GetOutputMode(), (OutputMode{30, 640, 480, 1.02f}));
  std::shared_ptr<DepthFrame> d;
  std::shared_ptr<UserFrame> u;
  std::shared_ptr<SkeletonData> s;
  depth->OnUpdateEvent += Handler<DepthSensor::OnUpdate>(
      this, [&](const std::shared_ptr<DepthFrame>& f) { d = f->Clone(); });
  users->OnUpdateEvent += Handler<UserTracker::OnUpdate>(
      this, [&](const std::shared_ptr<UserFrame>& f) { u = f->Clone(); });
  skeletons->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
      this, [&](const std::shared_ptr<SkeletonData>& f) { s = f->Clone(); });
  Velkora::Run();
  Steps(1);
  ASSERT_TRUE(d && u && s);
  ASSERT_EQ(d->Rows(), 480);
  ASSERT_EQ(d->Cols(), 640);
  ASSERT_NE(d->Data(), nullptr);
  // Both frames must come from the same sensor frame, or comparing them pixel by pixel would be
  // meaningless.
  EXPECT_EQ(d->ID(), u->ID());

  const Joint torso = s->Skeletons()[0]->GetJoint(J::Torso);
  // Projected coordinates are fractions of the image, so they are scaled by its size: x = 0.5
  // gives column 320, y = 0.5 gives row 240.
  const int col = static_cast<int>(torso.proj.x * 640), row = static_cast<int>(torso.proj.y * 480);
  const uint16_t atTorso = d->GetValue(row, col);
  // The tolerance grows with distance; at 2500 mm it is 125 mm.
  EXPECT_NEAR(atTorso, torso.real.z, 0.05f * torso.real.z);
  EXPECT_EQ(d->Data()[row * 640 + col], atTorso);  // the engine's own buffer, no copy
  EXPECT_EQ(u->GetValue(row, col), 1);             // the person's label
  EXPECT_EQ(u->GetValue(0, 0), 0);                 // background
  ASSERT_EQ(u->NumUsers(), 1);
  EXPECT_EQ(u->Users()[0].id, 1);
  EXPECT_NEAR(u->Users()[0].real.z, torso.real.z, 200.0f);
  EXPECT_NEAR(u->FloorNormal().y, 1.0f, 1e-3f);
  // The floor lies 900 mm below the sensor, in the sensor's millimetres.
  EXPECT_NEAR(u->Floor().y, -900.0f, 1.0f);

  // Depth back to real coordinates with the sensor's own intrinsics lands on the torso.
  const Vector3 real = depth->ConvertProjToRealCoords(col, row, atTorso);
  EXPECT_NEAR(real.x, torso.real.x, 30.0f);
  EXPECT_NEAR(real.y, torso.real.y, 30.0f);

  // The list type is spelled out because the three pointers have different classes and share only
  // this base; a bare braced list would not deduce.
  for (auto* p : std::initializer_list<PooledUnmanagedResource*>{d.get(), u.get(), s.get()})
    p->Dispose();
  EXPECT_EQ(d->Data(), nullptr);  // a disposed frame no longer exposes the engine's buffer
  // After Dispose, Data() answers null, but reading a single value throws.
  EXPECT_THROW(d->GetValue(0, 0), ObjectDisposedException);
}

// Two sensors listen to the same engine item. Each wrapper takes and returns its own reference, so
// neither depends on how long the other keeps its frame.
TEST_F(SimEngineTest, EveryReceiverGetsOneReferenceAndOneReleasePerCallback) {
  Start();
  auto a = DepthSensor::Create(), b = DepthSensor::Create();
  int calls = 0;
  auto count = [&](const std::shared_ptr<DepthFrame>&) { ++calls; };
  a->OnUpdateEvent += Handler<DepthSensor::OnUpdate>(&a, count);
  b->OnUpdateEvent += Handler<DepthSensor::OnUpdate>(&b, count);
  Velkora::Run();
  // Cleared after Run, so the counts cover just the three steps: 3 frames for 2 receivers make 6
  // calls, 6 added references and 6 releases.
  ResetCounters();
  Steps(3);
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(Counter("addRef.Depth"), 6);
  EXPECT_EQ(Counter("release.Depth"), 6);
}

// The first sensor to get a handler becomes the main receiver, and the engine sees one
// registration for the whole class. Frames are then passed on to the receivers in their list
// order.
TEST_F(SimEngineTest, TwoDepthSensorsShareOneRegistrationAndTheSecondIsPromoted) {
  Start();
  auto a = DepthSensor::Create(), b = DepthSensor::Create();
  auto* na = static_cast<NativeDepthSensor*>(a.get());
  auto* nb = static_cast<NativeDepthSensor*>(b.get());
  std::vector<char> seen;
  a->OnUpdateEvent += Handler<DepthSensor::OnUpdate>(
      &a, [&](const std::shared_ptr<DepthFrame>&) { seen.push_back('a'); });
  b->OnUpdateEvent += Handler<DepthSensor::OnUpdate>(
      &b, [&](const std::shared_ptr<DepthFrame>&) { seen.push_back('b'); });
  EXPECT_EQ(NativeDepthSensor::MainReciever(), na);
  EXPECT_EQ(Counter("registeredCallbacks"), 1);
  Velkora::Run();
  Steps(1);
  EXPECT_EQ(seen, (std::vector<char>{'a', 'b'}));

  // Removing its last handler takes a out of the receivers. The role passes to b and the
  // registration count is 1 again, so b goes on receiving without connecting anew.
  a->OnUpdateEvent -= Handler<DepthSensor::OnUpdate>(&a, nullptr);
  EXPECT_EQ(NativeDepthSensor::MainReciever(), nb);
  EXPECT_EQ(NativeDepthSensor::CallbackRecievers(), (std::vector<NativeDepthSensor*>{nb}));
  EXPECT_EQ(Counter("registeredCallbacks"), 1);
  seen.clear();
  Steps(2);
  EXPECT_EQ(seen, (std::vector<char>{'b', 'b'}));
}

TEST_F(SimEngineTest, ThreeDepthSensorsFirstLeavesSecondBecomesMainAndGoesLast) {
  Start();
  std::vector<std::shared_ptr<DepthSensor>> s{DepthSensor::Create(), DepthSensor::Create(),
                                              DepthSensor::Create()};
  for (auto& m : s)
    m->OnUpdateEvent +=
        Handler<DepthSensor::OnUpdate>(m.get(), [](const std::shared_ptr<DepthFrame>&) {});
  s[0]->OnUpdateEvent -= Handler<DepthSensor::OnUpdate>(s[0].get(), nullptr);
  auto* second = static_cast<NativeDepthSensor*>(s[1].get());
  auto* third = static_cast<NativeDepthSensor*>(s[2].get());
  EXPECT_EQ(NativeDepthSensor::MainReciever(), second);
  // The list was first, second, third. Once the first has left, the new main receiver stands at
  // the end, so the order of connection is not kept.
  EXPECT_EQ(NativeDepthSensor::CallbackRecievers(),
            (std::vector<NativeDepthSensor*>{third, second}));
  // Destroying the main receiver promotes the last one left.
  s[1].reset();
  EXPECT_EQ(NativeDepthSensor::MainReciever(), third);
  EXPECT_EQ(Counter("registeredCallbacks"), 1);
  // With the last receiver gone there is nobody to promote, so the engine callback is unregistered
  // as well.
  s.clear();
  EXPECT_EQ(NativeDepthSensor::MainReciever(), nullptr);
  EXPECT_EQ(Counter("registeredCallbacks"), 0);
  // No module may be destroyed in the engine while a callback is still registered on it, so
  // disconnecting has to come before destroying.
  EXPECT_EQ(Counter("destroyedWithCallbacks"), 0);
}

TEST_F(SimEngineTest, ConnectingAndDestroyingDuringADispatchIsSafeAndDeferred) {
  Start();
  auto a = SkeletonTracker::Create();
  auto b = SkeletonTracker::Create();
  std::shared_ptr<SkeletonTracker> late;
  std::vector<char> seen;
  a->OnSkeletonUpdateEvent +=
      Handler<SkeletonTracker::OnSkeletonUpdate>(&a, [&](const std::shared_ptr<SkeletonData>&) {
        seen.push_back('a');
        // True on the first frame only, so the second step neither creates another tracker nor
        // touches b again.
        if (!late) {
          late = SkeletonTracker::Create();
          // Joins the receivers while they are being walked, so the running dispatch must not pick
          // the new tracker up.
          late->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
              &late, [&](const std::shared_ptr<SkeletonData>&) { seen.push_back('l'); });
          b.reset();  // destroyed before its turn in this walk
        }
      });
  b->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
      &b, [&](const std::shared_ptr<SkeletonData>&) { seen.push_back('b'); });
  Velkora::Run();
  Steps(1);
  EXPECT_EQ(seen, (std::vector<char>{'a'}));  // b is gone, late joins after this dispatch
  Steps(1);
  EXPECT_EQ(seen, (std::vector<char>{'a', 'a', 'l'}));
  // The two left are a and late; b took itself out when it was destroyed.
  EXPECT_EQ(NativeSkeletonTracker::CallbackRecievers().size(), 2u);
}

// Two handlers on one update event of a module: the first does something to the module, the
// second reads the payload it was given. Both must get the same live item.
template <class ModuleT, class DataT>
struct OnePayloadProbe {
  using Event = ModuleEvent<const std::shared_ptr<DataT>&>;
  using H = cr::Delegate<void(const std::shared_ptr<DataT>&)>;

  // Creates the module and hooks both handlers to the event given as a member pointer. The
  // addresses of the vectors first and second double as owner keys, which keeps the two handlers
  // apart. The lambdas capture this, so a probe must stay where it was built: a copy or move would
  // leave them pointing at the old object. The payload address is recorded before act runs,
  // because act may destroy the module.
  OnePayloadProbe(Event ModuleT::*event, std::function<void(std::shared_ptr<ModuleT>&)> act)
      : module(ModuleT::Create()) {
    (module.get()->*event) += H::FromCallable(&first, [this, act](const auto& data) {
      first.push_back(data.get());
      act(module);
    });
    (module.get()->*event) += H::FromCallable(&second, [this](const auto& data) {
      second.push_back(data.get());
      timestamps.push_back(data->Timestamp());  // reads the item itself
    });
  }
  // Compares addresses, so an equal but separate item would fail. The ASSERT leaves only this
  // method, and the checks of the other probes still run.
  void Check(const char* what) const {
    ASSERT_EQ(first.size(), 1u) << what;
    EXPECT_EQ(second, first) << what;
    EXPECT_EQ(timestamps.size(), 1u) << what;
  }

  std::shared_ptr<ModuleT> module;
  std::vector<const DataT*> first, second;
  std::vector<uint64_t> timestamps;
};

TEST_F(SimEngineTest, EveryHandlerOfOneDispatchSeesTheSameLivePayload) {
  Start();
  // auto& lets one lambda serve six module types, and it makes reset() clear the probe's own
  // pointer and not a copy. The module is therefore destroyed in the middle of its own dispatch.
  auto drop = [](auto& module) { module.reset(); };  // the handler drops the last owner
  OnePayloadProbe<DepthSensor, DepthFrame> depth(&DepthSensor::OnUpdateEvent, drop);
  OnePayloadProbe<ColorSensor, ColorFrame> color(&ColorSensor::OnUpdateEvent, drop);
  OnePayloadProbe<UserTracker, UserFrame> user(&UserTracker::OnUpdateEvent, drop);
  OnePayloadProbe<SkeletonTracker, SkeletonData> skeleton(&SkeletonTracker::OnSkeletonUpdateEvent,
                                                          drop);
  OnePayloadProbe<HandTracker, HandTrackerData> hand(&HandTracker::OnUpdateEvent, drop);
  OnePayloadProbe<GestureRecognizer, UserGesturesStateData> states(
      &GestureRecognizer::OnUpdateEvent, drop);
  // A handler that polls its module replaces the module's latest item, not the payload.
  OnePayloadProbe<SkeletonTracker, SkeletonData> polled(
      &SkeletonTracker::OnSkeletonUpdateEvent,
      [](auto& module) { (void)module->GetSkeletonData(); });
  Velkora::Run();
  // One step must deliver one item from each of the modules, since Check expects exactly one call
  // per handler.
  Steps(1);
  depth.Check("depth");
  color.Check("colour");
  user.Check("user");
  skeleton.Check("skeleton");
  hand.Check("hand");
  states.Check("gesture states");
  polled.Check("polled skeleton");
  polled.module.reset();
  // Also covers the modules that were dropped inside their dispatch: their destruction may be put
  // off, but it must have happened by now.
  EXPECT_EQ(Counter("liveModules"), 0);
}

TEST_F(SimEngineTest, AHandlerErrorEndsTheCallbackAndIsThrownByUpdate) {
  Start();
  auto hands = HandTracker::Create();
  hands->OnUpdateEvent += Handler<HandTracker::OnUpdate>(
      this,
      [](const std::shared_ptr<HandTrackerData>&) { throw std::runtime_error("handler failed"); });
  Velkora::Run();
  // The inner catch checks the text and throws again, so that EXPECT_THROW can check the type.
  EXPECT_THROW(
      {
        try {
          Velkora::Update();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "handler failed");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_NO_THROW(Velkora::GetInstancesJson());  // the engine is not left inside a dispatch
  // The wrapper of the failed callback stays the tracker's latest item until it goes.
  EXPECT_EQ(Counter("addRef.Hand"), Counter("release.Hand") + 1);
  // Destroying the tracker gives back that last reference, and the two counts meet.
  hands.reset();
  EXPECT_EQ(Counter("addRef.Hand"), Counter("release.Hand"));
}

TEST_F(SimEngineTest, PollingReadsTheLatestItemsAndOwnsNothing) {
  Start();
  auto skeletons = SkeletonTracker::Create();
  auto hands = HandTracker::Create();
  // With no frame made yet there is no item to wrap, and the poll fails with the same error a zero
  // handle raises.
  EXPECT_THROW(skeletons->GetSkeletonData(), ArgumentNullException);  // nothing before Run
  Velkora::Run();
  Steps(1);
  auto first = skeletons->GetSkeletonData();
  ASSERT_EQ(first->NumUsers(), 1);
  auto h = hands->GetHandTrackerData();
  ASSERT_EQ(h->NumUsers(), 1);
  auto mine = h->GetUserHandsByID(1);
  ASSERT_TRUE(mine && mine->LeftHand() && mine->RightHand());
  EXPECT_NEAR(mine->RightHand()->zReal, 2500.0f, 400.0f);
  Steps(1);
  // A new poll after a step must return the new frame. The timestamp of the first item is read
  // again here, which works because that item is still held.
  EXPECT_NE(skeletons->GetSkeletonData()->Timestamp(), first->Timestamp());
  EXPECT_EQ(first->NumUsers(), 1);  // the earlier poll still holds its own reference
}

TEST_F(SimEngineTest, UsersComeAndGoWithEvents) {
  Start(
      "Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=walkin 0.5; stand "
      "0.5; walkout 1\n");
  auto users = UserTracker::Create();
  auto skeletons = SkeletonTracker::Create();
  // Lost users are stored with a negative ID, so {1, -1} pins both the ID and the order: user 1
  // came, then left.
  std::vector<int> userEvents, skeletonEvents;
  SkeletonTracker* from = nullptr;
  users->OnNewUserEvent +=
      Handler<UserTracker::OnNewUser>(this, [&](int id) { userEvents.push_back(id); });
  users->OnLostUserEvent +=
      Handler<UserTracker::OnLostUser>(this, [&](int id) { userEvents.push_back(-id); });
  skeletons->OnNewUserEvent +=
      Handler<SkeletonTracker::OnNewUser>(this, [&](SkeletonTracker& t, int id) {
        // The skeleton tracker passes itself to its user events. The address is kept to check that
        // it is the same object the caller created.
        from = &t;
        skeletonEvents.push_back(id);
      });
  skeletons->OnLostUserEvent += Handler<SkeletonTracker::OnLostUser>(
      this, [&](SkeletonTracker&, int id) { skeletonEvents.push_back(-id); });
  Velkora::Run();
  // The script needs two seconds to walk in, stand and walk out; the steps run on well past that,
  // so a second arrival would be noticed.
  Steps(150);
  EXPECT_EQ(userEvents, (std::vector<int>{1, -1}));
  EXPECT_EQ(skeletonEvents, (std::vector<int>{1, -1}));
  EXPECT_EQ(from, skeletons.get());
}

TEST_F(SimEngineTest, WavingIsAGestureAndMakesTheUserActive) {
  Start(
      "Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=stand 0.5; wave 2 "
      "right; stand\n");
  auto gestures = GestureRecognizer::Create();
  std::vector<Gesture> found;
  std::vector<UserState> changes;
  // Keeps the highest progress seen, because it may have dropped again by the time the steps are
  // over.
  int maxProgress = 0;
  gestures->OnNewGesturesEvent +=
      Handler<GestureRecognizer::OnNewGestures>(this, [&](const std::shared_ptr<GestureData>& g) {
        for (const Gesture& x : g->Gestures()) found.push_back(x);
      });
  gestures->OnUsersStateChangedEvent += Handler<GestureRecognizer::OnUsersStateChanged>(
      this, [&](const std::shared_ptr<UserStateData>& s) {
        for (const UserState& x : s->UserStates()) changes.push_back(x);
      });
  gestures->OnUpdateEvent += Handler<GestureRecognizer::OnUpdate>(
      this, [&](const std::shared_ptr<UserGesturesStateData>& s) {
        ASSERT_EQ(s->NumUsersGesturesStates(), 1);
        for (const GestureState& g : s->UserGesturesStates()[0].gestureStates)
          if (g.type == GestureType::GestureWaving) maxProgress = std::max(maxProgress, g.progress);
      });
  Velkora::Run();
  Steps(90);
  // Two seconds of waving count as one gesture, not one for each movement of the hand.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Gesture{1, GestureType::GestureWaving}));
  EXPECT_EQ(maxProgress, 100);
  // The user is first reported in the scene when seen, and becomes active with the wave. Nothing
  // further is reported when the script goes back to standing.
  EXPECT_EQ(changes, (std::vector<UserState>{{1, UserStateType::UserInScene},
                                             {1, UserStateType::UserActive}}));
}

TEST_F(SimEngineTest, IssuesRegisterOnceAndReportAnUnpluggedSensor) {
  Start();
  std::vector<std::string> sensorIssues;
  int reports = 0;
  auto h1 = Handler<IssueHandler>(&reports, [&](const std::shared_ptr<issues::IssuesData>& data) {
    ++reports;
    if (auto issue = data->GetIssue<issues::SensorIssue>()) sensorIssues.push_back(issue->Name());
    EXPECT_FALSE(data->GetUserIssue<issues::OcclusionIssue>(1).has_value());
  });
  ResetCounters();
  Velkora::onIssueUpdateEvent += h1;
  // Adding the handler has already connected the callback. A second, direct connect must notice
  // the existing handle and leave the engine alone, so the call count stays at 1.
  Velkora::Impl()->connectIssueCallback();
  EXPECT_EQ(Counter("connectCalls"), 1);
  EXPECT_NE(NativeVelkora::CallbackHandle(), 0u);
  Velkora::Run();
  Steps(1);
  Velkora::SetConfigValue("Simulator.Disconnected", "1");
  Steps(1);
  // One report per step: the first with no sensor issue, the second after the sensor was
  // unplugged. That is why there are two reports but one name.
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(sensorIssues, (std::vector<std::string>{"SensorDisconnected"}));
  Velkora::onIssueUpdateEvent -= h1;
  // Removing the last handler disconnects and clears the handle, and the direct disconnect below
  // relies on finding it empty.
  EXPECT_EQ(NativeVelkora::CallbackHandle(), 0u);
  Velkora::Impl()->disconnectIssueCallback();  // nothing registered: calls nothing
  EXPECT_EQ(Counter("disconnectCalls"), 1);
  EXPECT_EQ(Counter("addRef.Issues"), Counter("release.Issues"));
}

TEST_F(SimEngineTest, PersonAtTheFrameBorderIsReported) {
  Start(
      "Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=border 3 left; "
      "stand\n");
  std::optional<issues::FrameBorderIssue> border;
  auto h = Handler<IssueHandler>(this, [&](const std::shared_ptr<issues::IssuesData>& data) {
    // Keeps the last border issue seen. The script leaves the border after three seconds, and the
    // later reports without an issue must not erase it.
    if (auto b = data->GetUserIssue<issues::FrameBorderIssue>(1)) border = b;
  });
  Velkora::onIssueUpdateEvent += h;
  Velkora::Run();
  Steps(100);
  ASSERT_TRUE(border.has_value());
  EXPECT_TRUE(border->Left());
  // The event is static and the handler captures the local border, so it has to be removed before
  // this test returns.
  Velkora::onIssueUpdateEvent -= h;
}

TEST_F(SimEngineTest, CameraJointOnlyWhenAskedFor) {
  Start(std::string(kTPose) + "Simulator.CameraJoint=1\n");
  auto tracker = SkeletonTracker::Create();
  Velkora::Run();
  Steps(1);
  // Copied by value, because the polled data is a temporary that ends with this statement.
  const Joint camera = tracker->GetSkeletonData()->Skeletons()[0]->Joints()[0];
  EXPECT_GT(camera.confidence, 0.5f);
  EXPECT_NEAR(camera.real.y, tracker->GetSkeletonData()->Skeletons()[0]->GetJoint(J::Head).real.y,
              200.0f);
}

TEST_F(SimEngineTest, APersonBehindAnotherIsOccluded) {
  Start(
      "Simulator.Mode=stepped\nSimulator.People=0\n"
      "Simulator.Person.1.Position=0,2000\nSimulator.Person.1.Script=stand\n"
      "Simulator.Person.2.Position=0,3500\nSimulator.Person.2.Script=stand\n");
  // Optional, so that "no report came" differs from "reported as not occluded"; a plain false
  // would let front pass without a single report.
  std::optional<bool> front, back;
  auto h = Handler<IssueHandler>(this, [&](const std::shared_ptr<issues::IssuesData>& data) {
    front = data->GetUserIssue<issues::OcclusionIssue>(1).has_value();
    back = data->GetUserIssue<issues::OcclusionIssue>(2).has_value();
  });
  Velkora::onIssueUpdateEvent += h;
  auto users = UserTracker::Create();
  Velkora::Run();
  Steps(3);
  // Both people stand at x = 0, the first at 2000 mm and the second at 3500 mm. Only the one
  // further away is hidden.
  EXPECT_EQ(front, false);
  EXPECT_EQ(back, true);
  EXPECT_GT(users->GetUserFrame()->GetUserByID(2).occlusion, 0.2f);
  Velkora::onIssueUpdateEvent -= h;
}

TEST_F(SimEngineTest, LiveHandTargetsAndGripDriveTheHand) {
  Start("Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=stand\n");
  auto skeletons = SkeletonTracker::Create();
  auto hands = HandTracker::Create();
  Velkora::Run();
  Steps(1);
  // The target is built from the shoulder's measured position, so it stays within reach whatever
  // the size of the simulated person. A smaller z is nearer to the sensor.
  const Vector3 shoulder =
      skeletons->GetSkeletonData()->Skeletons()[0]->GetJoint(J::RightShoulder).real;
  // A point in reach, forward of the right shoulder (towards the sensor), and a fist.
  const Vector3 target{shoulder.x, shoulder.y, shoulder.z - 450.0f};
  Velkora::SetConfigValue(
      "Simulator.Person.1.RightHand",
      std::to_string(target.x) + "," + std::to_string(target.y) + "," + std::to_string(target.z));
  Velkora::SetConfigValue("Simulator.Person.1.RightGrip", "1");
  // Gives the hand several frames to travel to the target; the checks then allow 60 mm on each
  // axis.
  Steps(15);
  const Vector3 hand = skeletons->GetSkeletonData()->Skeletons()[0]->GetJoint(J::RightHand).real;
  EXPECT_NEAR(hand.x, target.x, 60.0f);
  EXPECT_NEAR(hand.y, target.y, 60.0f);
  EXPECT_NEAR(hand.z, target.z, 60.0f);
  auto right = hands->GetHandTrackerData()->GetUserHandsByID(1)->RightHand();
  ASSERT_TRUE(right.has_value());
  EXPECT_TRUE(right->click);
  EXPECT_EQ(right->pressure, 100);
  // Skeleton and hand tracker must report the same hand, so this tolerance is far tighter than the
  // one for reaching the target.
  EXPECT_NEAR(right->zReal, hand.z, 1.0f);

  // Clearing the target and the grip gives the hand back to the script.
  Velkora::SetConfigValue("Simulator.Person.1.RightHand", "");
  Velkora::SetConfigValue("Simulator.Person.1.RightGrip", "");
  Steps(15);
  // A hand more than 400 mm below the shoulder has left the target, which was at shoulder height.
  EXPECT_LT(skeletons->GetSkeletonData()->Skeletons()[0]->GetJoint(J::RightHand).real.y,
            shoulder.y - 400.0f);
  EXPECT_FALSE(hands->GetHandTrackerData()->GetUserHandsByID(1)->RightHand()->click);
}

// The game publishes its scene; a script reaches for a named scene point through it. Bad
// values are refused with a config error and change nothing.
TEST_F(SimEngineTest, AScriptReachesForANamedScenePointTheGamePublished) {
  Start("Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=stand\n");
  auto skeletons = SkeletonTracker::Create();
  Velkora::Run();
  Steps(1);
  // Scene metres to sensor millimetres: the sensor 2.5 m in front of a player at the origin,
  // 0.9 m up, looking back at the player.
  Velkora::SetConfigValue("Simulator.SceneFrame", "-1000,0,0,0, 0,1000,0,-900, 0,0,-1000,2500");
  Velkora::SetConfigValue("Simulator.ScenePoint.JustButton", "0.25,1.1,0.35");
  // The refused values are a frame with 3 numbers where 12 are needed, a frame of zeros, a point
  // without a name and a point with two coordinates. The valid frame set above must survive them,
  // as the reach below uses it.
  for (const auto& [key, value] :
       {std::pair{"Simulator.SceneFrame", "1,2,3"},
        std::pair{"Simulator.SceneFrame", "0,0,0,0,0,0,0,0,0,0,0,0"},
        std::pair{"Simulator.ScenePoint.", "1,2,3"}, std::pair{"Simulator.ScenePoint.X", "1,2"}}) {
    EXPECT_THROW(Velkora::SetConfigValue(key, value), BadConfigValueException) << key << value;
  }
  Velkora::SetConfigValue("Simulator.Person.1.Script", "reach 0.5 right JustButton; hold");
  Steps(30);
  const Vector3 hand = skeletons->GetSkeletonData()->Skeletons()[0]->GetJoint(J::RightHand).real;
  // The point (0.25, 1.1, 0.35) goes through the frame's rows: x = -1000 * 0.25 = -250, y = 1000 *
  // 1.1 - 900 = 200, z = -1000 * 0.35 + 2500 = 2150.
  EXPECT_NEAR(hand.x, -250.0f, 10.0f);
  EXPECT_NEAR(hand.y, 200.0f, 10.0f);
  EXPECT_NEAR(hand.z, 2150.0f, 10.0f);
}

TEST_F(SimEngineTest, RunResultCodesRaiseTheirErrors) {
  struct Case {
    int code;
    const char* message;
    // EXPECT_THROW needs the class at compile time, so each case brings its own check as a
    // function.
    std::function<void()> expectType;
  };
  const std::vector<Case> cases = {
      {8, "VelkoraException (ModuleNotStartedException)",
       [] { EXPECT_THROW(Velkora::Run(), ModuleNotStartedException); }},
      {7, "VelkoraException (ModuleNotInitializedException)",
       [] { EXPECT_THROW(Velkora::Run(), ModuleNotInitializedException); }},
      {3, "VelkoraException (BadConfigValueException)",
       [] { EXPECT_THROW(Velkora::Run(), BadConfigValueException); }},
      {1, "VelkoraException (Unknown Exception)", [] { EXPECT_THROW(Velkora::Run(), Exception); }},
  };
  for (const Case& c : cases) {
    Start(std::string(kTPose) + "Simulator.RunResult=" + std::to_string(c.code) + "\n");
    // This calls Run once for the type, and the try block calls it again for the message. The
    // configured result therefore has to hold for more than one call.
    c.expectType();
    try {
      Velkora::Run();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Starting again without the setting must clear the forced result.
  Start();
  EXPECT_NO_THROW(Velkora::Run());
}

TEST_F(SimEngineTest, DepthSensorCreationCarriesTheEngineMessage) {
  Start(std::string(kTPose) + "Simulator.DepthSensorCreateResult=5\n");
  try {
    DepthSensor::Create();
    FAIL() << "creation should fail";
  } catch (const ModuleNotFoundException& e) {
    // The engine's own text follows the class name as the detail, as with the fake engine in the
    // binding tests.
    EXPECT_EQ(e.Message(),
              "VelkoraException (ModuleNotFoundException): simulated depth sensor failure");
  }
  // A creation that failed must not leave a module behind in the engine.
  EXPECT_EQ(Counter("liveModules"), 0);
}

TEST_F(SimEngineTest, ConfigValuesCookiesAndInstances) {
  // The process ID keeps the directory apart from those of other runs, so cookies left there
  // cannot satisfy the checks. The variable is set before Start so that the engine finds it from
  // the beginning.
  const std::string dir = ::testing::TempDir() + "/velkora-cookies-" + std::to_string(::getpid());
  ::setenv("CASTLE_REACH_CONFIG_DIR", dir.c_str(), 1);
  Start();
  Velkora::SetConfigValue("Settings.IPAddress", "192.168.1.1");
  EXPECT_EQ(Velkora::GetConfigValue("Settings.IPAddress"), "192.168.1.1");
  EXPECT_THROW(Velkora::GetConfigValue("Settings.Missing"), ConfigNotFoundException);
  // Values of known settings are checked when they are set, so the error comes from this call and
  // not from a later update.
  EXPECT_THROW(Velkora::SetConfigValue("Simulator.People", "seven"), BadConfigValueException);
  Velkora::SetConfigValue("Cookies.RoomBaseRotation", "12.5");
  EXPECT_EQ(Velkora::GetConfigValue("Cookies.RoomBaseRotation"), "12.5");
  // The file is read while the engine is still running, so a cookie has to be written out when it
  // is set and not at shutdown.
  std::ifstream file(dir + "/velkora-cookies.json");
  // The extra parentheses around the first argument are needed: without them this line would
  // declare a function named text.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"Cookies.RoomBaseRotation\": \"12.5\""), std::string::npos) << text;
  const std::string json = Velkora::GetInstancesJson();
  EXPECT_NE(json.find("\"xres\":640"), std::string::npos) << json;
  EXPECT_NE(json.find("\"activity\":\"tpose\""), std::string::npos) << json;
  ::unsetenv("CASTLE_REACH_CONFIG_DIR");
}

TEST_F(SimEngineTest, SyncUpdateFeedsOnlyThatModule) {
  Start();
  auto depth = DepthSensor::Create();
  auto skeletons = SkeletonTracker::Create();
  int depthFrames = 0, skeletonFrames = 0;
  depth->OnUpdateEvent += Handler<DepthSensor::OnUpdate>(
      this, [&](const std::shared_ptr<DepthFrame>&) { ++depthFrames; });
  skeletons->OnSkeletonUpdateEvent += Handler<SkeletonTracker::OnSkeletonUpdate>(
      this, [&](const std::shared_ptr<SkeletonData>&) { ++skeletonFrames; });
  Velkora::Run();
  // Update and WaitUpdate with a module each deliver one frame to that module, which makes 2. The
  // depth sensor has a handler too, but must get nothing from either call.
  Velkora::Update(*skeletons);
  Velkora::WaitUpdate(*skeletons);
  EXPECT_EQ(depthFrames, 0);
  EXPECT_EQ(skeletonFrames, 2);
}

}  // namespace
}  // namespace velkora::simtest
