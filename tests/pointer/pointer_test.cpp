// The controller layer in a scene: the pointer moves to the calibrating hand, the holding
// hand is chosen on completion, the rotators and highlights follow, the headset remote
// picker and the off-screen marker.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "avatars/skeleton_avatar.h"
#include "platform/engine/engine.h"
#include "platform/headset/headset.h"
#include "platform/physics/physics.h"
#include "pointer/aim.h"
#include "pointer/controller_picker.h"
#include "pointer/off_screen_target.h"
#include "pointer/pointer_passing.h"
#include "pointer/pointer_rotation.h"
#include "pointer/pointer_visuals.h"
#include "pointer/snr_input.h"
#include "services/current_user_tracker.h"
#include "services/velkora_utils.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class PointerScene : public ::testing::Test {
 protected:
  void SetUp() override {
    PointerPassing::ResetForTests();
    SnrInput::ResetForTests();
    CurrentUserTracker::ResetForTests();
    Engine::BuildScope scope(*engine);
    Node& body = engine->CreateNode("Body");
    left = &body.CreateChild("LeftHand");
    right = &body.CreateChild("RightHand");
    left->transform().SetPosition({-0.5f, 1, 2});
    right->transform().SetPosition({0.5f, 1, 2});
    leftRotator = &left->AddComponent<PointerRotation>();
    rightRotator = &right->AddComponent<PointerRotation>();
    Node& controller = engine->CreateNode("Controller");
    pointer = &controller.CreateChild("Pointer");
    pointer->transform().SetLocalPosition({0, 0, 3});
    passing = &controller.AddComponent<PointerPassing>();
    passing->pointerObject = pointer;
    passing->leftHand = left;
    passing->rightHand = right;
    passing->leftHandRotator = leftRotator;
    passing->rightHandRotator = rightRotator;
  }
  void TearDown() override {
    engine.reset();
    PointerPassing::ResetForTests();
    SnrInput::ResetForTests();
    CurrentUserTracker::ResetForTests();
    Headset::Instance().SetConnectedControllers(0);
  }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  Node* left = nullptr;
  Node* right = nullptr;
  Node* pointer = nullptr;
  PointerRotation* leftRotator = nullptr;
  PointerRotation* rightRotator = nullptr;
  PointerPassing* passing = nullptr;
};

TEST_F(PointerScene, ThePointerGoesToTheCalibratingHandAndTheHandIsChosenOnCompletion) {
  int reports = 0;
  PointerPassing::OnCalibration +=
      PointerPassing::CalibrationAction::FromCallable(&reports, [&](int32_t, float) { ++reports; });
  passing->ControllerCalibrationCallback(1, 50);
  EXPECT_EQ(pointer->transform().parent(), &left->transform());
  EXPECT_EQ(pointer->transform().localPosition(), Vec3(0));
  EXPECT_EQ(PointerPassing::hand, 0);
  EXPECT_TRUE(leftRotator->enabled());
  EXPECT_FALSE(rightRotator->enabled());

  passing->ControllerCalibrationCallback(1, 100);
  EXPECT_EQ(PointerPassing::hand, 1);
  EXPECT_EQ(reports, 2);

  passing->ControllerCalibrationCallback(2, 30);
  EXPECT_EQ(pointer->transform().parent(), &right->transform());
  EXPECT_TRUE(rightRotator->enabled());
  EXPECT_FALSE(leftRotator->enabled());
  EXPECT_EQ(PointerPassing::hand, 1);
}

TEST_F(PointerScene, TooLittleProgressOnlyReachesTheListeners) {
  int reports = 0;
  PointerPassing::OnCalibration +=
      PointerPassing::CalibrationAction::FromCallable(&reports, [&](int32_t, float) { ++reports; });
  Node* before = &pointer->transform().parent()->node();
  passing->ControllerCalibrationCallback(0, 0.0005f);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(&pointer->transform().parent()->node(), before);
  EXPECT_EQ(pointer->transform().localPosition(), Vec3(0, 0, 3));
}

// With the stick figure's hands the pointer is never re-parented; it follows the chosen
// hand's position once a calibration completes.
TEST_F(PointerScene, OnTheStickFigureThePointerFollowsTheChosenHand) {
  passing->attachToSkelJoint = true;
  SkeletonAvatar::leftHandPos = {-1, 1, 1};
  SkeletonAvatar::rightHandPos = {1, 1, 1};
  passing->ControllerCalibrationCallback(3, 40);
  EXPECT_EQ(&pointer->transform().parent()->node(), &passing->node());
  EXPECT_TRUE(leftRotator->enabled() && rightRotator->enabled());
  passing->ControllerCalibrationCallback(3, 100);
  EXPECT_EQ(PointerPassing::hand, 3);
  passing->Update();
  EXPECT_EQ(pointer->transform().position(), SkeletonAvatar::leftHandPos);
}

// No controller: the controller's node and the pointer under it go for good.
TEST_F(PointerScene, NoControllerRemovesThePointer) {
  const Ref<Node> held(pointer);
  passing->ControllerCalibrationCallback(-1, 0);
  engine->RunFrame(kFrame);
  EXPECT_FALSE(held);
}

// hand 3 follows the left hand, 0 and 2 the right one.
TEST_F(PointerScene, TheRotatorFollowsTheHoldingHandsOrientation) {
  velkora::Skeleton s = testing::TPoseSkeleton(1);
  // The left hand turned a quarter about the vertical (columns are the local axes).
  testing::JointOf(s, velkora::JointType::LeftHand).orient =
      velkora::Orientation({0, 0, 1, 0, 1, 0, -1, 0, 0});
  auto data = testing::DataOf({s});
  CurrentUserTracker::OnSkeletonFrame(data.get());
  ASSERT_EQ(CurrentUserTracker::CurrentUser(), 1);
  leftRotator->speed = 1000;  // a full blend in one frame
  const Quat l = VelkoraUtils::ToQuaternion(s.GetJoint(velkora::JointType::LeftHand));
  const Quat r = VelkoraUtils::ToQuaternion(s.GetJoint(velkora::JointType::RightHand));
  const struct {
    int hand;
    Quat from;
  } cases[] = {{3, l}, {0, r}, {2, r}};
  for (const auto& k : cases) {
    PointerPassing::hand = k.hand;
    engine->RunFrame(kFrame);
    const Quat target{k.from.w, -k.from.x, k.from.y, -k.from.z};
    EXPECT_LT(Angle(left->transform().rotation(), target), 0.5f) << k.hand;
    EXPECT_EQ(leftRotator->hand, k.hand);
  }
}

TEST_F(PointerScene, HighlightsShowWhileHeldAndTheStickTilts) {
  PointerVisuals* built = nullptr;
  Node* nodeA = nullptr;
  Node* nodeB = nullptr;
  {
    Engine::BuildScope scope(*engine);
    Node& model = engine->CreateNode("Model");
    nodeA = &model.CreateChild("A");
    nodeB = &model.CreateChild("B");
    built = &model.AddComponent<PointerVisuals>();
    built->buttonA = nodeA;
    built->buttonB = nodeB;
  }
  PointerVisuals& visuals = *built;
  Node& a = *nodeA;
  Node& b = *nodeB;
  PointerPassing::OnPressed.Invoke(4, 2);
  EXPECT_EQ(a.transform().localScale(), Vec3(1));
  PointerPassing::OnPressed.Invoke(4, 1);
  EXPECT_EQ(a.transform().localScale(), Vec3(0));
  PointerPassing::OnPressed.Invoke(16, 2);  // no such button: ignored

  EXPECT_EQ(visuals.StickAngles({1, 0}), Vec3(16, 0, -90));
  EXPECT_EQ(visuals.StickAngles({0, -1}), Vec3(0, 0, -106));
  visuals.SetEnabled(false);
  PointerPassing::OnPressed.Invoke(8, 2);
  EXPECT_EQ(b.transform().localScale(), Vec3(1));  // untouched while disabled
}

TEST_F(PointerScene, ThePickerHangsOnTheRemoteOnlyWhileExactlyOneIsConnected) {
  Node& rest = engine->CreateNode("Rest");
  rest.transform().SetPosition({0, 1, 0});
  Node& remote = engine->CreateNode("Remote");
  remote.transform().SetPosition({0.3f, 1.2f, 0.4f});
  Node& pick = engine->CreateNode("Picker");
  pick.transform().SetPosition({5, 5, 5});
  auto& picker = engine->CreateNode("PickerOwner").AddComponent<ControllerPicker>();
  picker.picker = &pick;
  picker.defaultPosition = &rest;
  picker.controllerPosition = &remote;

  const struct {
    uint32_t bits;
    Vec3 expected;
  } cases[] = {
      {Headset::kLeftTrackedRemote | Headset::kRightTrackedRemote, {5, 5, 5}},
      {0, {5, 5, 5}},
      {Headset::kRightTrackedRemote, {0.3f, 1.2f, 0.4f}},
  };
  for (const auto& k : cases) {
    Headset::Instance().SetConnectedControllers(k.bits);
    engine->RunFrame(kFrame);
    EXPECT_LT(Magnitude(pick.transform().position() - k.expected), 1e-5f) << k.bits;
  }
  picker.SetEnabled(false);
  EXPECT_EQ(pick.transform().parent(), &rest.transform());
  EXPECT_LT(Magnitude(pick.transform().position() - Vec3(0, 1, 0)), 1e-5f);
}

// The marker for a 1000 x 500 screen: bounds 450 x 225 around the centre (500, 250).
TEST(OffScreenTargetMath, TheMarkerStaysInsideNinetyPercentOfTheHalfScreen) {
  const struct {
    Vec3 screen;
    bool shown;
    Vec2 at;
  } cases[] = {
      {{500, 250, 5}, false, {0, 0}},      // in view
      {{500, 2000, 5}, true, {500, 475}},  // straight above: top bound, centred
      {{3000, 250, 5}, true, {950, 250}},  // far right: right bound
      // Behind: the screen point is negated, (-500, -2000), which points down and left of
      // the centre along the slope 2.25.
      {{500, 2000, -5}, true, {400, 25}},
  };
  for (const auto& k : cases) {
    Vec2 at{0, 0};
    EXPECT_EQ(OffScreenTarget::MarkerPosition(k.screen, 1000, 500, at), k.shown);
    if (!k.shown) continue;
    EXPECT_NEAR(at.x, k.at.x, 0.5f) << k.screen.x << "," << k.screen.y;
    EXPECT_NEAR(at.y, k.at.y, 0.5f) << k.screen.x << "," << k.screen.y;
  }
}

}  // namespace
}  // namespace cr

namespace cr {
namespace {

// The aim ray along the node's forward axis: a hit gives the hit point and distance and
// moves the cursor there; a miss keeps the last distance along the forward direction.
TEST(AimTest, AHitPlacesTheCursorAndAMissKeepsTheLastDistance) {
  Engine engine;
  PhysicsSystem::Of(engine);
  Node& wall = engine.CreateNode("Wall");
  wall.transform().SetPosition({0, 0, 5});
  wall.AddComponent<ColliderBox>().size = {4, 4, 1};
  Node& cursor = engine.CreateNode("Cursor");
  cursor.SetActive(false);
  Aim* made = nullptr;
  Node* handNode = nullptr;
  {
    Engine::BuildScope scope(engine);  // settings first, as a scene sets them
    handNode = &engine.CreateNode("Hand");
    handNode->transform().SetPosition({0, 0, 1});
    made = &handNode->AddComponent<Aim>();
    made->cursor = &cursor;
    made->debug = true;  // forced off outside the editor
  }
  Aim& aim = *made;
  Node& hand = *handNode;
  engine.RunFrame(kFrame);
  EXPECT_FALSE(aim.debug);
  EXPECT_TRUE(aim.hitted);
  EXPECT_NEAR(aim.distance, 3.5f, 1e-3f);
  EXPECT_LT(Magnitude(aim.point - Vec3(0, 0, 4.5f)), 1e-3f);
  EXPECT_TRUE(cursor.activeSelf());
  EXPECT_LT(Magnitude(cursor.transform().position() - aim.point), 1e-3f);

  hand.transform().SetRotation(Euler(0, 90, 0));  // looking along +X: nothing there
  engine.RunFrame(kFrame);
  EXPECT_FALSE(aim.hitted);
  EXPECT_LT(Magnitude(aim.point - Vec3(3.5f, 0, 0)), 1e-3f);
}

}  // namespace
}  // namespace cr
