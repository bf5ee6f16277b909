#pragma once
// Rigged avatars: a character model's bone nodes driven from the current player's skeleton.
//
// RiggedAvatar drives a fixed set of named upper-body bones by joint orientation, moves the
// model root (`basePivot`) with the torso, turns the neck with the headset, shifts the model
// so that its neck lands on the tracked neck (when that joint's confidence is above 0.3) and
// puts the viewer's head node at the model's head point. Before calibration the torso is
// placed in sensor space over the floor; after it, relative to the calibrated torso position
// plus `startOffset`. The bones' rest rotations are taken once at start.
//
// RiggedAvatarAdvanced drives any list of bones given as ModelJoint records, moves its own
// node with the torso, lets the model's head follow the viewer's head, and after each
// calibration re-anchors itself so that its waist returns to its rest height and depth.

#include <map>
#include <vector>

#include "avatars/model_joint.h"
#include "platform/engine/engine.h"

namespace cr {

class TPoseCalibration;

class RiggedAvatar : public Behaviour {
 public:
  CR_TYPE_NAME(RiggedAvatar)

  Ref<Node> headTransform;
  Ref<Node> headDirectionTransform;
  Ref<Node> headPivot;
  bool rotate180 = true;
  Ref<Node> basePivot;
  Ref<Node> torso, neck, hipLeft, hipRight, kneeLeft, kneeRight, shoulderLeft, shoulderRight,
      elbowLeft, elbowRight, collarLeft, collarRight;
  Vec3 startOffset{0, 0, 0};

  void Start() override;
  void Update() override;

  void JointsUpdate();
  void NeckUpdate();
  // The bone of one of the 11 mapped joints (Torso, collars, shoulders, elbows, hips, knees).
  Node* GetJointTransform(velkora::JointType joint) const;
  Vec3 GetJointPosition(velkora::JointType joint) const;
  // Where the torso or the neck joint puts the model.
  Vec3 PlaceJoint(const velkora::Joint& joint) const;

 private:
  Quat PlacementTurn() const;  // R: applied to positions
  Quat BoneTurn() const;       // R': the reverse, applied to bone and neck rotations

  std::vector<velkora::JointType> availableJoints_;
  std::map<velkora::JointType, Ref<Node>> joints_;
  std::map<velkora::JointType, Quat> baseRotationOffsets_;
  Quat neckRotationOffset_ = kIdentity;
};

class RiggedAvatarAdvanced : public Behaviour {
 public:
  CR_TYPE_NAME(RiggedAvatarAdvanced)

  std::vector<ModelJoint> modelJoints;  // the "Rigged model"
  Ref<Node> head;                       // the model's head
  Ref<Node> headTransform;              // the viewer's head
  Vec3 basePivotOffset{0, 0, 0};
  ModelJointMap jointsRigged;
  Vec3 startPoint{0, 0, 0};

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  void ProcessSkeleton(const velkora::Skeleton& skeleton);
  void OnSuccessCalib(Quat rotation);
  Routine CalculateOffset();

 private:
  Ref<TPoseCalibration> tPC_;
};

}  // namespace cr
