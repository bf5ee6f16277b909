#pragma once
// The helicopter: its hit points, the fall and crash once shot down, and its flight to the
// castle or a placed tower, where it hovers and drops bombs (bomb.h).

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class HeliHp : public Behaviour {
  CR_TYPE_NAME(HeliHp)
 public:
  static constexpr float kRemoveAfterShotDown = 30;
  static constexpr float kFallForce = 70;

  float heliHp = 0;
  bool dieing = false;
  Template bigBoomTemplate;
  AudioClipRef explosionSound;
  bool isDied = false;
  float timeToRemove = kRemoveAfterShotDown;  // counts down once shot down

  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
};

// The helicopter's flight: holds its height over what lies below, heads for the castle or
// the last placed tower found within Distance, hovers over it and bombs it.
class HeliFlyDest : public Behaviour {
  CR_TYPE_NAME(HeliFlyDest)
 public:
  static constexpr float kProbeRadius = 0.05f;
  static constexpr float kOverTarget = 0.1f;
  static constexpr float kCheckInterval = 1;
  static constexpr float kHoverHeading = 228;  // degrees

  Ref<Node> anim;  // own node by default ("shoot" while bombing)
  Ref<Node> target;
  float Distance = 0;
  float RayDist = 0;
  float SpeedRotate = 0;
  Vec3 targetDir{0, 0, 0};
  float speed = 0;
  float timeForCheck = 3;
  Template bombThrow;
  Ref<Node> ThrowAtPoint;

  // Animation event of the bombing animation.
  void ThrowBomb();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void FindTarget();
};

}  // namespace cr::game
