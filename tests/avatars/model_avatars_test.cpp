// The rigged and humanoid model avatars on a small hand-built rig.

#include <gtest/gtest.h>

#include "avatars/rigged_avatar.h"
#include "avatars/skeleton_avatar.h"
#include "avatars/velkora_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "platform/core/log.h"
#include "services/current_user_tracker.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using testing::JointOf;
using velkora::JointType;

constexpr double kFrame = 1.0 / 60.0;

// Each axis is checked with a non-fatal EXPECT, so one call reports every axis that is off. A
// failure names a line in this helper, not the caller's.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Positions are set in sensor space and in millimetres, while the rigs stand in metres. The half
// turn of placement flips x and z: a real hip at (100, 1000, 0) belongs to a bone at (-0.1, 1.0,
// 0). The joint's confidence and orientation stay as they were.
void SetReal(velkora::Skeleton& s, JointType type, float x, float y, float z) {
  JointOf(s, type).real = {x, y, z};
}

class ModelAvatarTest : public ::testing::Test {
 protected:
  // The calibration and tracker state is static and outlives a test, so it is reset before
  // anything here builds on it. The reset must stay ahead of the sensor height, so that the height
  // set here is the one the test runs with.
  void SetUp() override {
    Reset();
    CalibrationInfo::SetSensorHeightManually(0);  // sensor on the floor: placed y = real y
    calibration = &engine.CreateNode("Calibration").AddComponent<TPoseCalibration>();
    calibration->calibrationTime = 1e6f;  // calibrations come only from the tests
  }
  // Runs while the engine member still exists, since fixture members are destroyed only after
  // TearDown.
  void TearDown() override { Reset(); }
  static void Reset() {
    CalibrationInfo::ResetForTests();
    CurrentUserTracker::ResetForTests();
    TPoseCalibration::ResetForTests();
  }
  // Delivers the skeleton first and runs the engine second, so components updating in this frame
  // find it as the current one. The data is kept in a member because the tracker is handed a raw
  // pointer: it stays valid until the next call replaces it.
  void Frame(const velkora::Skeleton& s) {
    data = testing::DataOf({s});
    CurrentUserTracker::OnSkeletonFrame(data.get());
    engine.RunFrame(kFrame);
  }
  // The position is in world space and is set after parenting, so nested bones are written with
  // absolute coordinates. The knee at y 0.6 under the hip at y 1.0 is therefore 0.4 away from it,
  // not 0.6.
  Node& Bone(Node& parent, const char* name, Vec3 at) {
    Node& n = parent.CreateChild(name);
    n.transform().SetPosition(at);
    return n;
  }
  // A leg and a collar under the waist: rest lengths hip-knee 0.4, knee-ankle 0.4.
  VelkoraAvatarAdvanced& MakeAdvanced() {
    Node& model = engine.CreateNode("Model");
    Node& waist = Bone(model, "Waist", {0, 1.0f, 0});
    Node& hip = Bone(waist, "LeftHip", {-0.1f, 1.0f, 0});
    Node& knee = Bone(hip, "LeftKnee", {-0.1f, 0.6f, 0});
    Node& ankle = Bone(knee, "LeftAnkle", {-0.1f, 0.2f, 0});
    Node& collar = Bone(waist, "LeftCollar", {0, 1.5f, 0});
    // The avatar sits on its own node beside the model, not inside it, so a test that builds
    // several must destroy both.
    auto& avatar = engine.CreateNode("Avatar").AddComponent<VelkoraAvatarAdvanced>();
    // The parent joint is recorded apart from the node hierarchy: it names the joint whose
    // distance to this one is compared with the rest distance.
    auto record = [](Node& bone, JointType type, JointType parent) {
      ModelJoint j;
      j.bone = Ref<Node>(&bone);
      j.jointType = type;
      j.parentJointType = parent;
      return j;
    };
    // The list is filled before the first engine frame. Tests that need more joints append them in
    // the same gap, between this call and their first Frame.
    avatar.modelJoints = {record(waist, JointType::Waist, JointType::None),
                          record(hip, JointType::LeftHip, JointType::Waist),
                          record(knee, JointType::LeftKnee, JointType::LeftHip),
                          record(ankle, JointType::LeftAnkle, JointType::LeftKnee),
                          record(collar, JointType::LeftCollar, JointType::Waist)};
    return avatar;
  }
  // A standing player whose placed joints (half a turn, no tilt, floor 0) match the rig's
  // rest pose, with a left leg of the given lengths.
  static velkora::Skeleton Player(float thigh = 0.4f, float shin = 0.4f) {
    auto s = testing::TPoseSkeleton();
    SetReal(s, JointType::Waist, 0, 1000, 0);
    SetReal(s, JointType::LeftHip, 100, 1000, 0);
    // Lengths are metres and run straight down from the hip at 1000 mm. A thigh of 0.8 and a shin
    // of 0.4 put the knee at 200 and the ankle at -200; a point below the floor does no harm to
    // tests that look only at distances.
    SetReal(s, JointType::LeftKnee, 100, 1000 - 1000 * thigh, 0);
    SetReal(s, JointType::LeftAnkle, 100, 1000 - 1000 * (thigh + shin), 0);
    SetReal(s, JointType::LeftCollar, 0, 1500, 0);
    return s;
  }

  Engine engine;
  // Not owned: the component belongs to its node in the engine. Tests call its onSuccess directly
  // to stand for a finished calibration.
  TPoseCalibration* calibration = nullptr;
  std::shared_ptr<velkora::SkeletonData> data;
};

// The player's thigh is 0.8 against 0.4 in the rig, so the hip, as the knee's parent, is scaled by
// 0.8 / 0.4 = 2. The knee then lies at y 1.0 - 0.8 = 0.2.
TEST_F(ModelAvatarTest, BoneAtTwiceItsRestDistanceScalesTheParentByTwo) {
  auto& avatar = MakeAdvanced();
  Frame(Player(0.8f, 0.4f));
  Node* hip = avatar.jointsRigged.Bone(JointType::LeftHip);
  ExpectNear(hip->transform().localScale(), Vec3(2, 2, 2));
  ExpectNear(avatar.jointsRigged.Bone(JointType::LeftKnee)->transform().position(),
             Vec3(-0.1f, 0.2f, 0));
  // Stretched parents hang from the model's top node.
  EXPECT_EQ(hip->parent()->name(), "Model");
}

// Same stretched thigh as in the test above, so only the confidence can explain the difference:
// 0.5 is not enough, the hip keeps scale one and the knee its rest height of 0.6.
TEST_F(ModelAvatarTest, JointAtHalfConfidenceLeavesItsBoneAndItsParentAlone) {
  auto& avatar = MakeAdvanced();
  auto s = Player(0.8f, 0.4f);
  JointOf(s, JointType::LeftKnee).confidence = 0.5f;
  Frame(s);
  ExpectNear(avatar.jointsRigged.Bone(JointType::LeftHip)->transform().localScale(), kOne);
  ExpectNear(avatar.jointsRigged.Bone(JointType::LeftKnee)->transform().position(),
             Vec3(-0.1f, 0.6f, 0));
}

// The rig's leg is 0.4 + 0.4 = 0.8 long. A player's leg of 0.45 + 0.45 = 0.9 lowers the model by a
// further 0.1, giving a y offset of -0.05 - 0.1 = -0.15. A leg of 0.75 is 0.05 short and raises
// it, giving 0.
TEST_F(ModelAvatarTest, ReanchoringLowersTheModelByTheLegsExtraLength) {
  struct Case {
    float thigh, shin, lowered;
  };
  for (Case c : {Case{0.4f, 0.4f, 0.0f}, Case{0.45f, 0.45f, 0.1f}, Case{0.35f, 0.4f, -0.05f}}) {
    auto& avatar = MakeAdvanced();
    auto s = Player(c.thigh, c.shin);
    SetReal(s, JointType::Waist, 300, 1050,
            200);                          // the plain re-anchoring moves by (., -0.05, 0.2)
    for (int i = 0; i < 3; ++i) Frame(s);  // the first skeleton's offset, two frames on
    EXPECT_TRUE(avatar.firstOffset);
    // The waist is placed 0.3 to the side, yet x must be exactly 0: re-anchoring corrects height
    // and depth but drops the sideways part.
    EXPECT_EQ(avatar.basePivotOffset.x, 0);
    EXPECT_NEAR(avatar.basePivotOffset.y, -0.05f - c.lowered, 1e-4f) << c.thigh << " " << c.shin;
    EXPECT_NEAR(avatar.basePivotOffset.z, 0.2f, 1e-4f);
    // All rounds share one engine and the model is looked up by name, so the old pair is destroyed
    // and a frame is run before the next round creates another "Model".
    Destroy(avatar.node());
    Destroy(*engine.Find("Model"));
    engine.RunFrame(kFrame);
  }
}

TEST_F(ModelAvatarTest, CalibrationRescalesByTheCollarStretchAndReanchors) {
  auto& avatar = MakeAdvanced();
  // A first frame in the rest pose gives the avatar its first skeleton without any stretch; the
  // stretched collar comes only afterwards.
  Frame(Player());
  Node* waist = avatar.jointsRigged.Bone(JointType::Waist);
  // The collar 0.5 m above the waist at rest; the player's is 1.0 m above: the waist,
  // parent of the collar, stretches by two, and so does the collar beneath it.
  auto s = Player();
  SetReal(s, JointType::LeftCollar, 0, 2000, 0);
  for (int i = 0; i < 3; ++i) Frame(s);
  EXPECT_NEAR(waist->transform().localScale().x, 2, 1e-3f);
  calibration->onSuccess(kIdentity);
  // The new scale is the inverse of the collar's stretch: 1 / 2 = 0.5.
  EXPECT_NEAR(avatar.scale, 0.5f, 1e-3f);
  // A marker value: re-anchoring sets x to 0, so finding 0 after the next frames proves that the
  // calibration caused a new one.
  avatar.basePivotOffset.x = 0.7f;
  for (int i = 0; i < 3; ++i) Frame(s);
  EXPECT_EQ(avatar.basePivotOffset.x, 0);
}

// A model at the player's own size (seen from inside) keeps its scale through a calibration
// and is re-anchored as the figure is, without the leg correction: a longer leg and a wider
// collar change nothing.
TEST_F(ModelAvatarTest, PlayerSizedModelKeepsItsScaleAndSkipsTheLegCorrection) {
  auto& avatar = MakeAdvanced();
  // Set before the first Frame, so that the first skeleton's offset is already taken without the
  // leg correction.
  avatar.playerSized = true;
  auto s = Player(0.45f, 0.45f);
  SetReal(s, JointType::LeftCollar, 0, 2000, 0);
  SetReal(s, JointType::Waist, 300, 1050, 200);
  for (int i = 0; i < 3; ++i) Frame(s);
  calibration->onSuccess(kIdentity);
  for (int i = 0; i < 3; ++i) Frame(s);
  // Compared exactly, because the scale must be left untouched rather than recomputed to about
  // one. The collar's stretch of two would otherwise have made it 0.5.
  EXPECT_EQ(avatar.scale, 1.0f);
  EXPECT_EQ(avatar.basePivotOffset.x, 0);
  // Only the waist's height counts here: 1.0 in the rig less 1.05 for the player. With the leg
  // correction, legs of 0.9 against 0.8 would make this -0.15.
  EXPECT_NEAR(avatar.basePivotOffset.y, -0.05f, 1e-4f);
  EXPECT_NEAR(avatar.basePivotOffset.z, 0.2f, 1e-4f);
}

TEST_F(ModelAvatarTest, HeadFollowsTheBoneOfTheCameraJoint) {
  auto& avatar = MakeAdvanced();
  Node& cameraBone = engine.Find("Model")->CreateChild("Eyes");
  ModelJoint eyes;
  eyes.bone = Ref<Node>(&cameraBone);
  // JointType::None serves as the camera joint here, so this bone is driven by the skeleton's None
  // entry set below.
  eyes.jointType = JointType::None;
  avatar.modelJoints.push_back(eyes);
  Node& viewer = engine.CreateNode("Viewer");
  avatar.headTransform = Ref<Node>(&viewer);
  auto s = Player();
  JointOf(s, JointType::None).real = {0, 1700, 100};
  // A quarter turn about the vertical axis. With an identity orientation the last check could not
  // tell a bone that was left alone from one that was turned.
  JointOf(s, JointType::None).orient = velkora::Orientation({0, 0, 1, 0, 1, 0, -1, 0, 0});
  Frame(s);
  ExpectNear(viewer.transform().position(), Vec3(0, 1.7f, -0.1f));
  EXPECT_EQ(cameraBone.transform().rotation(), kIdentity) << "the camera joint is never turned";
}

// A player facing the sensor, arms out: the figure (with its half turn) faces +Z with the
// left hand on its left (-X). The humanoid's positions carry the same turn; with `rotate180`
// its bones turn too, so a model whose rest pose faces +Z faces the figure's way, and
// without it the sensor's way round.
TEST_F(ModelAvatarTest, HalfTurnedModelFacesTheFiguresWayWithTheFiguresHands) {
  auto& figure = engine.CreateNode("Figure").AddComponent<SkeletonAvatar>();
  figure.jointTemplate = Template{"Joint", [](Node&) {}};
  figure.connectionTemplate = Template{"Bone", [](Node&) {}};
  figure.rotate180 = true;
  auto s = Player();
  // A half turn about the vertical axis: x and z change sign, y stays.
  const velkora::Orientation facingTheSensor({-1, 0, 0, 0, 1, 0, 0, 0, -1});
  for (auto& j : s.Joints()) j.orient = facingTheSensor;
  // The left wrist is at +700 mm in sensor space; the half turn of placement brings it to -0.7 m,
  // where the model's left hand rests.
  SetReal(s, JointType::LeftWrist, 700, 1400, 0);
  SetReal(s, JointType::RightWrist, -700, 1400, 0);
  struct Case {
    bool rotate180;
    float forwardZ;
  };
  // The figure is built once and serves as the reference for both rounds; only the model and its
  // avatar are rebuilt.
  for (Case c : {Case{true, 1.0f}, Case{false, -1.0f}}) {
    auto& avatar = MakeAdvanced();
    avatar.rotate180 = c.rotate180;
    Node& model = *engine.Find("Model");
    Node& left = model.CreateChild("LeftHand");
    left.transform().SetPosition({-0.7f, 1.4f, 0});
    Node& right = model.CreateChild("RightHand");
    right.transform().SetPosition({0.7f, 1.4f, 0});
    auto record = [](Node& bone, JointType type) {
      ModelJoint j;
      j.bone = Ref<Node>(&bone);
      j.jointType = type;
      return j;
    };
    avatar.modelJoints.push_back(record(left, JointType::LeftWrist));
    avatar.modelJoints.push_back(record(right, JointType::RightWrist));
    Frame(s);
    const Node* figureWaist = figure.JointNode(JointType::Waist);
    const Vec3 figureForward = figureWaist->transform().rotation() * Vec3(0, 0, 1);
    ExpectNear(figureForward, Vec3(0, 0, 1));
    for (JointType type : {JointType::Waist, JointType::LeftWrist, JointType::RightWrist}) {
      // Multiplying by the inverse of baseRotOffset on the right takes that offset off the bone's
      // rotation. What is left turns +Z to the way the joint faces, whatever the bone's own rest
      // rotation.
      const ModelJoint* j = avatar.jointsRigged.Find(type);
      const Vec3 forward =
          j->bone->transform().rotation() * Inverse(j->baseRotOffset) * Vec3(0, 0, 1);
      ExpectNear(forward, Vec3(0, 0, c.forwardZ));
      // Positions must match the figure's in both rounds: rotate180 changes the way the bones
      // face, not where they stand.
      ExpectNear(j->bone->transform().position(), figure.JointNode(type)->transform().position());
    }
    EXPECT_LT(left.transform().position().x, 0) << "the left hand on the figure's left";
    Destroy(avatar.node());
    Destroy(model);
    engine.RunFrame(kFrame);
  }
}

// ---- RiggedAvatar

struct RiggedRig {
  // Neither pointer owns anything: both nodes belong to the engine, and a test that builds several
  // rigs destroys the root and the avatar's node itself.
  Node* root;
  RiggedAvatar* avatar;
};

// The rig is flat: every bone is a direct child of the root with a local position, so moving the
// root carries all bones by the same amount, and turning one bone moves no other.
RiggedRig MakeRigged(Engine& engine, bool rotate180) {
  Node& root = engine.CreateNode("Rig");
  auto& avatar = engine.CreateNode("RiggedAvatar").AddComponent<RiggedAvatar>();
  avatar.basePivot = Ref<Node>(&root);
  avatar.rotate180 = rotate180;
  auto bone = [&](const char* name, Vec3 at) {
    Node& n = root.CreateChild(name);
    n.transform().SetLocalPosition(at);
    return Ref<Node>(&n);
  };
  avatar.torso = bone("Torso", {0, 0, 0});
  avatar.neck = bone("Neck", {0, 0.3f, 0});
  avatar.collarLeft = bone("LeftCollar", {-0.05f, 0.25f, 0});
  avatar.collarRight = bone("RightCollar", {0.05f, 0.25f, 0});
  avatar.shoulderLeft = bone("LeftShoulder", {-0.2f, 0.25f, 0});
  avatar.shoulderRight = bone("RightShoulder", {0.2f, 0.25f, 0});
  avatar.elbowLeft = bone("LeftElbow", {-0.45f, 0.25f, 0});
  avatar.elbowRight = bone("RightElbow", {0.45f, 0.25f, 0});
  avatar.hipLeft = bone("LeftHip", {-0.1f, -0.3f, 0});
  avatar.hipRight = bone("RightHip", {0.1f, -0.3f, 0});
  avatar.kneeLeft = bone("LeftKnee", {-0.1f, -0.7f, 0});
  avatar.kneeRight = bone("RightKnee", {0.1f, -0.7f, 0});
  return {&root, &avatar};
}

TEST_F(ModelAvatarTest, RiggedAvatarTurnsPositionsAndBonesOppositeWays) {
  struct Case {
    bool rotate180;
    Vec3 torso;
    Quat bones;
  };
  // The T-pose torso is at (0, 0.2, 2) in metres. With rotate180 the model goes to z = -2 and its
  // bones stay unturned; without it the model stays at z = 2 and the bones take the half turn.
  for (Case c : {Case{true, Vec3(0, 0.2f, -2), kIdentity},
                 Case{false, Vec3(0, 0.2f, 2), Euler(0, 180, 0)}}) {
    RiggedRig rig = MakeRigged(engine, c.rotate180);
    Frame(testing::TPoseSkeleton());
    ExpectNear(rig.root->transform().position(), c.torso);
    EXPECT_LT(
        Angle(rig.avatar->GetJointTransform(JointType::LeftElbow)->transform().rotation(), c.bones),
        1e-3f);
    // Hips and knees are mapped, but never turned.
    EXPECT_EQ(rig.avatar->GetJointTransform(JointType::LeftKnee)->transform().rotation(),
              kIdentity);
    // Adding the local offset to the root's position is enough only because the root is moved but
    // not turned. A half turned root would put this hip at x -0.1.
    ExpectNear(rig.avatar->GetJointPosition(JointType::RightHip),
               rig.root->transform().position() + Vec3(0.1f, -0.3f, 0));
    Destroy(*rig.root);
    Destroy(rig.avatar->node());
    engine.RunFrame(kFrame);
  }
}

TEST_F(ModelAvatarTest, RiggedAvatarNeckMovesTheModelOnlyAboveThreeTenths) {
  // The two values sit on either side of the limit: exactly 0.3 must not move the model, 0.31
  // must.
  for (float confidence : {0.3f, 0.31f}) {
    RiggedRig rig = MakeRigged(engine, true);
    Node& viewer = engine.CreateNode("Viewer");
    Node& look = engine.CreateNode("Look");
    Node& headPoint = rig.root->CreateChild("HeadPoint");
    headPoint.transform().SetLocalPosition({0, 0.45f, 0.1f});
    rig.avatar->headTransform = Ref<Node>(&viewer);
    rig.avatar->headDirectionTransform = Ref<Node>(&look);
    rig.avatar->headPivot = Ref<Node>(&headPoint);
    auto s = testing::TPoseSkeleton();
    JointOf(s, JointType::Neck).confidence = confidence;
    SetReal(s, JointType::Neck, 0, 600, 2000);  // 0.4 m above the torso: 0.1 m above the rig's
    Frame(s);
    const Vec3 torso(0, 0.2f, -2);
    const Vec3 expected = confidence > 0.3f ? torso + Vec3(0, 0.1f, 0) : torso;
    ExpectNear(rig.root->transform().position(), expected);
    // The viewer follows the head point, a child of the root, so in the second round it rises with
    // the model by the same 0.1.
    ExpectNear(viewer.transform().position(), headPoint.transform().position());
    Destroy(*rig.root);
    Destroy(rig.avatar->node());
    Destroy(viewer);
    Destroy(look);
    engine.RunFrame(kFrame);
  }
}

TEST_F(ModelAvatarTest, RiggedAvatarStartOffsetCountsOnlyOnceCalibrated) {
  RiggedRig rig = MakeRigged(engine, true);
  rig.avatar->startOffset = Vec3(0, 0, 1.5f);
  auto s = testing::TPoseSkeleton();
  Frame(s);
  ExpectNear(rig.root->transform().position(), Vec3(0, 0.2f, -2));
  // Created only after the first Frame, so the same avatar is seen both uncalibrated and
  // calibrated, and a skeleton is already current when the calibration is reported.
  auto& info = engine.CreateNode("CalibrationInfo").AddComponent<CalibrationInfo>();
  info.OnCalibrationSuccess();  // the torso at calibration: (0, 0.2, 2)
  Frame(s);
  // The player has not moved since the calibration, so the travelled distance is zero and the
  // start offset alone remains. The torso's height of 0.2 drops out as well.
  ExpectNear(rig.root->transform().position(), Vec3(0, 0, 1.5f));
}

TEST_F(ModelAvatarTest, RiggedAvatarAdvancedReanchorsTwoFramesAfterEachCalibration) {
  Node& model = engine.CreateNode("Model");
  Node& waist = model.CreateChild("Waist");
  waist.transform().SetPosition({0, 1, 0.5f});
  auto& avatar = model.AddComponent<RiggedAvatarAdvanced>();
  ModelJoint w;
  w.bone = Ref<Node>(&waist);
  w.jointType = JointType::Waist;
  avatar.modelJoints = {w};
  Node& viewer = engine.CreateNode("Viewer");
  Node& head = engine.CreateNode("ModelHead");
  avatar.head = Ref<Node>(&head);
  avatar.headTransform = Ref<Node>(&viewer);
  // A marker, as re-anchoring sets x to 0. It is put back at the end of each round so that the
  // second calibration can be seen too.
  avatar.basePivotOffset = Vec3(0.4f, 0, 0);
  LogCapture log;
  for (int calibrations = 1; calibrations <= 2; ++calibrations) {
    Frame(testing::TPoseSkeleton());
    calibration->onSuccess(kIdentity);
    Frame(testing::TPoseSkeleton());
    EXPECT_NE(avatar.basePivotOffset.x, 0) << "not before the second frame's end";
    Frame(testing::TPoseSkeleton());
    EXPECT_EQ(avatar.basePivotOffset.x, 0);
    // The count equals the calibrations so far, so each one re-anchors exactly once, and the frame
    // before the first calibration does not.
    EXPECT_EQ(log.Count("Offset"), static_cast<size_t>(calibrations));
    avatar.basePivotOffset.x = 0.4f;
  }
  // Here the model's head follows headTransform. In VelkoraAvatarAdvanced it is the other way
  // round: headTransform follows the camera joint's bone.
  viewer.transform().SetPosition({1, 2, 3});
  Frame(testing::TPoseSkeleton());
  ExpectNear(head.transform().position(), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace cr
