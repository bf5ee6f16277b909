#pragma once
// The touch hand: everything it meets reacts to a touch. Enemies take a light hit (a zombie
// 2.5, a standing monster 5 and one knock-down count; a crawling monster only sounds a
// miss), a helicopter is knocked along the swing, the tree wakes, the wave button is
// pushed and coins are taken. A swinging hand (one that moved more than speedToReact since
// the previous frame) also drops the drop bridge and provokes the crab, the rock and the
// shaking bridge. Without the sensor (GameVersion::usedSensaro false) only coins react.
//
// Each hit on an enemy is logged as "hand hit <name>: <damage>, hp <left>".
//
// Contacts arrive in the physics step, before the frame's updates; the speed read there is
// the one the probe measured in the previous frame.

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/template.h"

namespace cr::game {

class HandSpeed;

class HandTouchTrigger : public Behaviour {
  CR_TYPE_NAME(HandTouchTrigger)
 public:
  static constexpr float kDefaultSpeedToReact = 0.04f;
  static constexpr float kMinTouchSpeed = 0.01f;  // helicopter and tree need this much
  static constexpr float kZombieDamage = 2.5f;
  static constexpr float kMonsterDamage = 5;
  static constexpr float kCrawlPoseTime = 5;
  static constexpr float kHelicopterKnock = 0.6f;
  static constexpr float kHelicopterDamage = 10;

  Ref<HandSpeed> handspeed;  // the one on the same node when not set
  float speedToReact = kDefaultSpeedToReact;
  bool speedAllowed = false;   // swinging this frame
  float enemyHitCooldown = 0;  // seconds touched enemies keep showing their crawl pose
  Template hitEffect;          // placed where a zombie or the tree is hit
  AudioClipRef press;          // hit sound
  AudioClipRef missAttack;     // touch on a monster that already crawls

  void Start() override;
  void Update() override;
  void OnTriggerEnter(ColliderBase& other) override;
  void OnTriggerStay(ColliderBase& other) override;
  void OnTriggerExit(ColliderBase& other) override;

 private:
  float Speed() const;
  void TouchEnemy(Node& enemy);
  void KnockHelicopter(ColliderBase& other);
};

}  // namespace cr::game
