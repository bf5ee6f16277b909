// The calibration room's humanoid beside the stick figure, on the simulated tracking engine:
// a person who raises only one hand sees it rise on the same side in both, as in a mirror
// (the hand of the camera's right when they raise their right hand), and the humanoid's
// raised hand is its own one of that side of the view, the hand a mirror image raises.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "avatars/skeleton_avatar.h"
#include "avatars/velkora_avatar.h"
#include "calibration/calibration_info.h"
#include "calibration/t_pose_calibration.h"
#include "calibration/t_pose_calibration_ui.h"
#include "platform/android/android.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "scenes/calibration_scene.h"
#include "scenes/register.h"
#include "services/current_user_tracker.h"
#include "tests/support/tracking_statics.h"
#include "tracking/native/native_velkora.h"

namespace scenes {
namespace {

using namespace cr;
using velkora::JointType;

constexpr double kFrame = 1.0 / 30.0;  // the simulator's stepped frame

void ResetStatics() {
  cr::testing::ResetTrackingStatics();
  TPoseCalibration::ResetForTests();
  TPoseCalibrationUI::ResetForTests();
  CalibrationInfo::ResetForTests();
}

struct Raised {
  const char* side;          // the person's hand in the script
  float viewSide;            // where it rises in the camera's view: +1 right, -1 left
  const char* humanoidBone;  // the humanoid's hand that rises (the mirror image's)
  const char* otherBone;
};

class HumanoidSides : public ::testing::TestWithParam<Raised> {
 protected:
  void SetUp() override {
    const std::string config = fmt::format(
        "Simulator.Mode=stepped\nSimulator.People=0\nSimulator.Person.1.Script=walkin 2 0 "
        "3200; stand 1; wave 20 {}\n",
        GetParam().side);
    ::setenv("VELKORA_SIM_CONFIG_TEXT", config.c_str(), 1);
    android::SetSettings({android::InitAnswer::Ok, std::chrono::milliseconds(0)});
    ResetStatics();
    velkora::InstallNativeBinding();
  }
  void TearDown() override {
    engine.reset();
    cr::testing::EndTrackingStartUp();
    ResetStatics();
    velkora::ResetNativeFactory();
    ::unsetenv("VELKORA_SIM_CONFIG_TEXT");
  }
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_P(HumanoidSides, ARaisedHandRisesOnTheMirrorsSide) {
  if (!velkora::NativeEngineAvailable()) GTEST_SKIP() << "no simulated tracking engine";
  RegisterAll(engine->scenes());
  engine->LoadScene(CalibrationScene::kName);
  for (int i = 0; i < static_cast<int>(5.0 / kFrame); ++i) engine->RunFrame(kFrame);
  ASSERT_NE(CurrentUserTracker::CurrentUser(), 0);

  Camera* eyes = Camera::main();
  ASSERT_NE(eyes, nullptr);
  const Transform& view = eyes->transform();
  // Height above the view's centre and side (+: right) of a point, as the camera sees it.
  auto seen = [&](const Node* n) { return view.InverseTransformPoint(n->transform().position()); };

  auto* figure = FindObjectOfType<SkeletonAvatar>();
  ASSERT_NE(figure, nullptr);
  const Node* raisedWrist = figure->JointNode(
      std::string(GetParam().side) == "right" ? JointType::RightWrist : JointType::LeftWrist);
  const Node* otherWrist = figure->JointNode(
      std::string(GetParam().side) == "right" ? JointType::LeftWrist : JointType::RightWrist);
  Node* humanoid = engine->Find("Humanoid");
  ASSERT_NE(humanoid, nullptr) << "the humanoid's model file is missing";
  const Node* raisedHand = humanoid->FindChild(GetParam().humanoidBone);
  const Node* otherHand = humanoid->FindChild(GetParam().otherBone);
  ASSERT_NE(raisedHand, nullptr);
  ASSERT_NE(otherHand, nullptr);

  // The figure's raised wrist is up, on the side of the view where the person raised it.
  const Vec3 figureUp = seen(raisedWrist), figureDown = seen(otherWrist);
  EXPECT_GT(figureUp.y - figureDown.y, 0.4f);
  EXPECT_GT((figureUp.x - figureDown.x) * GetParam().viewSide, 0.3f);

  // The humanoid raises the mirror image's hand, on the same side.
  const Vec3 bodyUp = seen(raisedHand), bodyDown = seen(otherHand);
  EXPECT_GT(bodyUp.y - bodyDown.y, 0.4f);
  EXPECT_GT((bodyUp.x - bodyDown.x) * GetParam().viewSide, 0.3f);

  // It faces the camera, and its own left shoulder is on the view's right, as a body
  // facing the viewer has it: the model is turned, not turned inside out.
  auto* body = humanoid->GetComponent<VelkoraAvatarAdvanced>();
  ASSERT_NE(body, nullptr);
  const ModelJoint* torso = body->jointsRigged.Find(JointType::Torso);
  ASSERT_NE(torso, nullptr);
  const Vec3 front = view.InverseTransformDirection(
      (torso->bone->transform().rotation() * Inverse(torso->baseRotOffset)) * kForward);
  EXPECT_LT(front.z, -0.9f);
  const Vec3 leftShoulder = seen(humanoid->FindChild("B_UpperArm_Left"));
  const Vec3 rightShoulder = seen(humanoid->FindChild("B_UpperArm_Right"));
  EXPECT_GT(leftShoulder.x - rightShoulder.x, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(EitherHand, HumanoidSides,
                         ::testing::Values(Raised{"right", 1, "B_Hand_Left", "B_Hand_Right"},
                                           Raised{"left", -1, "B_Hand_Right", "B_Hand_Left"}));

}  // namespace
}  // namespace scenes
