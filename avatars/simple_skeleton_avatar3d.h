#pragma once
// The current user's skeleton as a stick figure at the raw sensor positions, in metres:
// no half turn, no calibration, no floor height. The joint and bone lists are the stick
// figure's (SkeletonAvatar); the clones are children of this behaviour's node. Keeps the
// last pose when no skeleton arrives.

#include <array>
#include <map>

#include "platform/engine/engine.h"
#include "tracking/model/model.h"

namespace cr {

class SimpleSkeletonAvatar3d : public Behaviour {
  CR_TYPE_NAME(SimpleSkeletonAvatar3d)

 public:
  bool autoProcessing = true;
  Template jointTemplate;
  Template connectionTemplate;  // modelled along +Z with length 1 from its origin

  void Start() override;
  void Update() override;

  void CreateSkeletonParts();
  void ProcessSkeleton(const velkora::Skeleton* skeleton);

  Node* JointNode(velkora::JointType type) const;
  Node* ConnectionNode(size_t index) const;

 private:
  std::map<velkora::JointType, Ref<Node>> joints;
  std::array<Ref<Node>, 18> connections{};
};

}  // namespace cr
