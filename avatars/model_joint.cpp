/*
 * Looks up bones by tracked joint with a linear search, and adjusts bone scale and parentage. A
 * missing joint, or a record without a bone, gives null.
 */
#include "avatars/model_joint.h"

#include "platform/core/log.h"

namespace cr {

bool ModelJointMap::Add(velkora::JointType key, ModelJoint& record) {
  if (Find(key) != nullptr) {
    LogError(fmt::format("Model joints: a second record for joint {}", static_cast<int>(key)));
    return false;
  }
  entries_.emplace_back(key, &record);
  return true;
}

ModelJoint* ModelJointMap::Find(velkora::JointType key) const {
  for (const Entry& e : entries_) {
    if (e.first == key) return e.second;
  }
  return nullptr;
}

Node* ModelJointMap::Bone(velkora::JointType key) const {
  const ModelJoint* record = Find(key);
  return record != nullptr ? record->bone.Get() : nullptr;
}

void StretchParent(Node& parentBone, float restDistance, float distance) {
  if (restDistance <= 0) return;
  // With rest distance 0.5 and distance 0.6, the scale becomes about 1.2.
  parentBone.transform().SetLocalScale(kOne / (restDistance / distance));
}

void HangFromTop(Node& bone) {
  Node& top = bone.root();
  // The top node cannot become its own child.
  if (&top == &bone || bone.parent() == &top) return;
  bone.transform().SetParent(&top, true);
}

}  // namespace cr
