#pragma once
// The per-bone record of a character model, and the bones of a model keyed by the tracked
// joint that drives them, in the order the model lists them.

#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "tracking/model/model.h"

namespace cr {

struct ModelJoint {
  // Set by the scene.
  Ref<Node> bone;
  velkora::JointType jointType = velkora::JointType::None;
  velkora::JointType parentJointType = velkora::JointType::None;  // None: no parent
  // Set by the avatar at start.
  Quat baseRotOffset = kIdentity;  // the bone's world rotation in the rest pose
  Ref<Node> parentBone;
  float baseDistanceToParent = 0;  // rest distance to the parent bone, scene units
};

// Records keyed by joint type, kept in insertion order. Holds pointers into the avatar's
// own list, which does not change size once the avatar has started.
class ModelJointMap {
 public:
  using Entry = std::pair<velkora::JointType, ModelJoint*>;

  // False (and nothing added) when the key is taken: two records for one joint.
  bool Add(velkora::JointType key, ModelJoint& record);
  ModelJoint* Find(velkora::JointType key) const;
  Node* Bone(velkora::JointType key) const;
  void Clear() { entries_.clear(); }

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

// Bone stretching: the parent bone's local scale becomes distance / rest distance on every
// axis, so that the bone between them spans the player's limb. A rest distance of 0 leaves
// the scale alone (the model's parent and child bones coincide).
void StretchParent(Node& parentBone, float restDistance, float distance);

// Makes a bone a direct child of the top node of its hierarchy, keeping its world placement.
void HangFromTop(Node& bone);

}  // namespace cr
