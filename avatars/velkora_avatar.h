#pragma once
// Humanoid model avatars: every listed bone is moved to its tracked joint's position and
// turned to its orientation, and each bone that names a parent stretches that parent bone
// so that the model's limbs take the player's lengths.
//
// VelkoraAvatar is the plain form: positions straight from the sensor (turned half a turn
// about the vertical), no confidence test, and in the sensor's mirror mode a bone declared
// for a left joint is driven by the right one. Parents must come before their children in
// modelJoints; parent bones hang from the model's top node so that their stretch does not
// compound.
//
// VelkoraAvatarAdvanced places the model in calibrated scene space (floor height, sensor
// tilt, `scale`, `basePivotOffset`), skips joints at confidence 0.5 or less, re-anchors the
// model at the first skeleton and after each calibration so that its waist returns to its
// rest height and depth, lowered by as much as the player's left leg is longer than the
// model's, rescales itself at calibration by the collar bone's stretch, and lets
// `headTransform` follow the bone keyed None (the camera joint). It needs records for
// Waist, LeftCollar, LeftHip, LeftKnee and LeftAnkle.
//
// Its placed positions always carry the half turn about the vertical that the stick figure
// takes with `rotate180`; its bones' orientations do only with `rotate180` set. Without it a
// model whose rest pose faces +Z faces the sensor's way round (-Z, toward a camera behind the
// player); with it the model faces the way the figure does and its left and right bones
// stand on the figure's left and right joints.

#include <vector>

#include "avatars/model_joint.h"
#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

class VelkoraAvatar : public Behaviour {
 public:
  CR_TYPE_NAME(VelkoraAvatar)

  std::vector<ModelJoint> modelJoints;
  ModelJointMap jointsRigged;

  void Start() override;
  void Update() override;

  void AddBoneScale(velkora::JointType targetJoint, velkora::JointType parentJoint);
  void ProcessSkeleton(const velkora::Skeleton& skeleton);
};

class VelkoraAvatarAdvanced : public Behaviour {
 public:
  CR_TYPE_NAME(VelkoraAvatarAdvanced)

  std::vector<ModelJoint> modelJoints;
  Ref<Node> headTransform;
  Vec3 basePivotOffset{0, 0, 0};
  float scale = 1;
  // Turns the bones' orientations half a turn about the vertical as well (see above).
  bool rotate180 = false;
  // The model is the player's mirror image, facing them: every tracked orientation is
  // reflected left to right before it turns a bone. The scene then drives the model's left
  // bones from the player's right joints and the other way round, so that a raised right
  // hand rises as the model's left one, on the same side of the view.
  bool mirrorImage = false;
  // The model keeps the player's own size and stands where the stick figure does: a
  // calibration neither rescales it by the collar's stretch nor lowers it by the leg
  // correction (for a body the player sees from inside, whose hands must be their hands).
  bool playerSized = false;
  Vec3 startPoint{0, 0, 0};
  bool firstOffset = false;
  // Where the scene stands the model relative to the player, added to every placed position
  // after the re-anchoring offset (zero: on the player; the calibration room puts it beside
  // the stick figure).
  Vec3 sceneOffset{0, 0, 0};
  ModelJointMap jointsRigged;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  void AddBoneScale(velkora::JointType targetJoint, velkora::JointType parentJoint);
  void ProcessSkeleton(const velkora::Skeleton* skeleton);
  void OnSuccessCalib(Quat rotation);
  Routine CalculateOffset();

  // Where a joint lands: the calibrated scene position, scaled, plus the offset.
  Vec3 PlaceJoint(const velkora::Joint& joint) const;

 private:
  Quat BoneTurn() const;  // applied to the bones' orientations
  float LeftLegLength() const;
  float LeftLegRestLength() const;

  Ref<TPoseCalibration> tPC_;
};

}  // namespace cr
