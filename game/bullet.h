#pragma once
// A tower's bullet: a trigger volume on a rigid body that flies from the muzzle and acts on
// the enemies it passes. Which kind a bullet is comes from its flags (template content):
//   - standard (IfStandardBullet): 10 damage, removed on its first hit with a small burst;
//     its trail is left behind and lingers for kTrailLinger seconds;
//   - freezing (FrozeBullet): 10 damage and stops a walker for good; flies on;
//   - heavy (BigBullet): a quarter of the speed, 40 damage to every enemy it passes;
//   - aimed (TargetBullett): launched upward, then turns toward TargetBullet while it
//     exists, faster and faster; 10 damage; removed after kAimedLifeTime;
//   - any other: 10 damage, then hidden, and it keeps hurting what it passes until its life
//     time ends.
// Helicopters it passes take the same damage on their hit points. Fallen enemies (dying on
// the ground, or a helicopter going down) are passed through.

#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr {
class RigidBody;
}

namespace cr::game {

// An enemy or helicopter whose hit points are gone: it plays its death and is not hurt again.
bool IsFallen(const Node& enemy);

class BulletNew : public Behaviour {
  CR_TYPE_NAME(BulletNew)
 public:
  static constexpr float kAimedLifeTime = 6;
  static constexpr float kTrailLinger = 6;
  static constexpr float kDamage = 10;
  static constexpr float kBigDamage = 40;
  static constexpr float kBigSlowdown = 4;
  static constexpr float kMaxTurnSpeed = 8;
  static constexpr float kTurnGrowth = 99;  // per second

  Template MiniBoom;
  Ref<Node> Trail;  // the node with the trail renderer
  Ref<Node> particleEmission;
  Ref<RigidBody> rigid;
  float speed = 0;
  float DieTime = 0;
  bool IfStandardBullet = false;
  bool BigBullet = false;
  bool FrozeBullet = false;
  bool TargetBullett = false;
  Vec3 lookVector3{0, 0, 0};
  Quat lookQuatern{1, 0, 0, 0};
  Ref<Node> TargetBullet;
  float ballTurnSpeed = 0;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(ColliderBase& other) override;

 private:
  void Hurt(Node& hit, float damage);
  void LeaveTrail();
};

}  // namespace cr::game
