// The sensor-space helpers: the edge warning level, the boundary grids, the raw stick
// figure and the sampled silhouette.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "avatars/draw_segment.h"
#include "avatars/sensor_point_replacer.h"
#include "avatars/simple_skeleton_avatar3d.h"
#include "platform/engine/engine.h"
#include "platform/render/renderers.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"
#include "tests/support/skeletons.h"

namespace cr {
namespace {

using velkora::JointType;

constexpr double kFrame = 1.0 / 60.0;

// A body in the middle of the image, 3 m away: no warning.
velkora::Skeleton Centred() {
  velkora::Skeleton s = testing::TPoseSkeleton(1);
  // The projected x and y are fractions of the image, z is millimetres. Only the projection is
  // replaced; real positions stay those of the T-pose, so tests about distance in the room set
  // them separately.
  for (auto& j : s.Joints()) j.proj = {0.5f, 0.5f, 3000.0f};
  return s;
}

class SensorSpace : public ::testing::Test {
 protected:
  void SetUp() override { CurrentUserTracker::ResetForTests(); }
  void TearDown() override {
    engine.reset();
    CurrentUserTracker::ResetForTests();
  }
  // Only makes the skeleton current and runs no engine frame. Each test then triggers the reaction
  // itself, through the event, a direct call or RunFrame.
  static void MakeCurrent(const velkora::Skeleton& s) {
    auto data = testing::DataOf({s});
    CurrentUserTracker::OnSkeletonFrame(data.get());
  }
  // Held by pointer so that TearDown can destroy the engine, and its components with it, before
  // the tracker is reset. A plain member would be destroyed only after TearDown.
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(SensorSpace, TheWarningLevelRisesNearTheImageEdgesAndTheSensor) {
  // Used without a node or an engine: the level depends on the skeleton passed in.
  SensorPointReplacer replacer;
  // The side levels follow 1 - edge / 0.2: an edge of 0.1 gives 0.5, and -0.05 gives 1.25, so this
  // part is not capped at 1. The depth part is r = 1 - (z - 1500) / 200, held at 1 when nearer:
  // 1400 would otherwise give 1.5. A negative result counts as no warning.
  const struct {
    JointType joint;
    float x, z;
    float level;
  } cases[] = {
      {JointType::Head, 0.1f, 3000, 1.25f},      // margin 0.15: edge -0.05
      {JointType::LeftElbow, 0.1f, 3000, 0.5f},  // edge 0.1
      {JointType::LeftElbow, 0.9f, 3000, 0.5f},  // the right edge alike
      {JointType::LeftKnee, 0.5f, 1600, 0.5f},   // r = 1 - 100 / 200
      {JointType::LeftKnee, 0.5f, 1400, 1.0f},   // nearer than 1500 mm
      {JointType::LeftKnee, 0.5f, 1800, 0.0f},   // r = -0.5: only the side warning counts
      {JointType::Head, 0.5f, 1700, 1.0f},       // counts as 1450 mm
      {JointType::Torso, 0.5f, 3000, 0.0f},
  };
  for (const auto& k : cases) {
    // A fresh centred body for each case, so the one joint moved is the only source of a warning.
    velkora::Skeleton s = Centred();
    testing::JointOf(s, k.joint).proj = {k.x, 0.5f, k.z};
    EXPECT_NEAR(replacer.WarningLevel(s), k.level, 1e-5f)
        << static_cast<int>(k.joint) << " " << k.x << " " << k.z;
  }
}

TEST_F(SensorSpace, TheGridMaterialShowsTheLevelOfEachSkeletonFrame) {
  auto material = std::make_shared<Material>("Grid", Color(0.2f, 0.9f, 1, 1));
  auto& replacer = engine->CreateNode("Edges").AddComponent<SensorPointReplacer>();
  replacer.gridMaterial = material;
  engine->RunFrame(kFrame);  // Start: the grid starts invisible
  EXPECT_EQ(material->color().a, 0.0f);
  // Only the alpha carries the level; the material's own colour must survive.
  EXPECT_FLOAT_EQ(material->color().g, 0.9f);

  velkora::Skeleton s = Centred();
  testing::JointOf(s, JointType::LeftWrist).proj = {0.05f, 0.5f, 3000};
  MakeCurrent(s);
  // The event is invoked with null, so the level has to come from the tracker's current skeleton,
  // which is why MakeCurrent goes first.
  VelkoraManager::onSkeletonTrackerUpdate.Invoke(nullptr);
  // The wrist is 0.05 from the left edge: 1 - 0.05 / 0.2 = 0.75.
  EXPECT_NEAR(material->color().a, 0.75f, 1e-5f);

  // The event is static and outlives the component, so a handler left on it would be called for a
  // destroyed object. The frame is run before the check to complete the destruction.
  engine->Destroy(replacer.node());
  engine->RunFrame(kFrame);
  EXPECT_TRUE(VelkoraManager::onSkeletonTrackerUpdate.Empty());
}

TEST_F(SensorSpace, EachBoundaryGridGoesUpOnceAroundTheViewer) {
  Node& camera = engine->CreateNode("Camera");
  camera.transform().SetPosition({0.3f, 1.6f, 1.0f});
  Node& area = engine->CreateNode("PlayArea");
  area.transform().SetPosition({0, 0, -1.0f});
  Node& leftGrid = area.CreateChild("Left");
  Node& rightGrid = area.CreateChild("Right");
  Node& forwardGrid = area.CreateChild("Forward");
  for (Node* g : {&leftGrid, &rightGrid, &forwardGrid}) g->SetActive(false);
  auto& replacer = area.AddComponent<SensorPointReplacer>();
  replacer.CameraPosition = &camera;
  replacer.leftGrid = &leftGrid;
  replacer.rightGrid = &rightGrid;
  replacer.forwardGrid = &forwardGrid;

  velkora::Skeleton s = Centred();
  // At 1.9 m the player is near enough for the forward grid; at 2.5 m, in the next test, it stays
  // down.
  testing::JointOf(s, JointType::Torso).real = {0, 0, 1900};
  MakeCurrent(s);
  replacer.ActivateGrids();
  // The camera's z of 1.0 less the play area's z of -1.0. Expected positions are local to the
  // area, and y is 0 although the camera is at 1.6.
  const float dz = 2.0f;
  const float f = replacer.angleFactor;
  EXPECT_TRUE(leftGrid.activeSelf() && rightGrid.activeSelf() && forwardGrid.activeSelf());
  EXPECT_LT(Magnitude(leftGrid.transform().localPosition() - Vec3(f * dz - 0.2f, 0, dz - 0.2f)),
            1e-5f);
  EXPECT_LT(Magnitude(rightGrid.transform().localPosition() - Vec3(0.2f - f * dz, 0, dz - 0.2f)),
            1e-5f);
  EXPECT_LT(Magnitude(forwardGrid.transform().localPosition() - Vec3(0.3f, 0, 1.7f)), 1e-5f);

  // Once up, a grid stays where it was put.
  camera.transform().SetPosition({0, 1.6f, 3.0f});
  // The camera's move would make the depth difference 4 and the left grid's z 3.8; it must still
  // be 1.8.
  replacer.ActivateGrids();
  EXPECT_LT(Magnitude(leftGrid.transform().localPosition() - Vec3(f * dz - 0.2f, 0, dz - 0.2f)),
            1e-5f);
}

TEST_F(SensorSpace, TheForwardGridNeedsAPlayerNearTheSensor) {
  Node& area = engine->CreateNode("PlayArea");
  Node& forwardGrid = area.CreateChild("Forward");
  forwardGrid.SetActive(false);
  auto& replacer = area.AddComponent<SensorPointReplacer>();
  replacer.forwardGrid = &forwardGrid;
  replacer.ForwardGridChange();  // no current skeleton
  EXPECT_FALSE(forwardGrid.activeSelf());
  velkora::Skeleton s = Centred();
  testing::JointOf(s, JointType::Torso).real = {0, 0, 2500};
  MakeCurrent(s);
  replacer.ForwardGridChange();
  EXPECT_FALSE(forwardGrid.activeSelf());
  EXPECT_FALSE(replacer.forwardVis);
}

TEST_F(SensorSpace, TheRawFigureStandsAtTheSensorPositionsInMetres) {
  SimpleSkeletonAvatar3d* avatar = nullptr;
  {
    // The inner block ends this scope once both templates are set and before the first frame runs.
    Engine::BuildScope scope(*engine);
    avatar = &engine->CreateNode("Raw").AddComponent<SimpleSkeletonAvatar3d>();
    avatar->jointTemplate = Template{"J", [](Node&) {}};
    avatar->connectionTemplate = Template{"B", [](Node&) {}};
  }
  velkora::Skeleton s = testing::TPoseSkeleton(1);
  testing::JointOf(s, JointType::LeftKnee).confidence = 0.5f;  // not above 0.5: hidden
  MakeCurrent(s);
  engine->RunFrame(kFrame);
  Node* head = avatar->JointNode(JointType::Head);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(&head->transform().parent()->node(), &avatar->node());
  const velkora::Vector3 r = s.GetJoint(JointType::Head).Real();
  // The raw figure is only scaled from millimetres to metres: no axis changes sign, unlike the
  // half turned avatars.
  EXPECT_LT(Magnitude(head->transform().position() - 0.001f * Vec3(r.x, r.y, r.z)), 1e-5f);
  EXPECT_FALSE(avatar->JointNode(JointType::LeftKnee)->activeSelf());
  // The neck-head bone is shown, the hip-knee bone not.
  EXPECT_TRUE(avatar->ConnectionNode(0)->activeSelf());
  int hidden = 0;
  // Counts the inactive bones among the 18 connections. The hidden knee is an end of two of them,
  // so exactly two must go and the rest must stay.
  for (size_t i = 0; i < 18; ++i) hidden += avatar->ConnectionNode(i)->activeSelf() ? 0 : 1;
  EXPECT_EQ(hidden, 2);  // hip-knee and knee-ankle
}

}  // namespace
}  // namespace cr
