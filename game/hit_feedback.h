#pragma once
// What a player sees when an enemy loses hit points, whatever struck it: the model flashes,
// is knocked back a little and springs back, and the loss floats up as a number. It only
// reads the enemy's hit points (EnemyHP or HeliHp on the same node) and moves the visible
// model below it, never the enemy's own node, its collider or its agent, so no rule and no
// headless run changes.

#include "platform/engine/behaviour.h"
#include "platform/render/color.h"

namespace cr::game {

class HitFeedback : public Behaviour {
  CR_TYPE_NAME(HitFeedback)
 public:
  static constexpr float kFlashTime = 0.15f;
  static constexpr float kPushDistance = 0.035f;  // metres, straight back
  static constexpr float kPushTime = 0.3f;        // to spring back to rest
  static constexpr float kNumberLift = 0.02f;     // above the top of the model

  Ref<Node> shape;  // the visible model: flashed and pushed (its rest is where it starts)
  float numberHeight = 0.25f;  // where the numbers start, above the enemy's node
  Color flashColour{1.0f, 0.9f, 0.8f, 1.0f};

  void Start() override;
  void LateUpdate() override;

  // Time left of the running flash and push, 0 when at rest.
  float flashLeft() const { return flash_; }
  float pushLeft() const { return push_; }

 private:
  float Health() const;
  void Struck(float loss);
  void ShowFlash(float dt);
  void ShowPush(float dt);

  float shownHealth_ = 0;
  float flash_ = 0;
  float push_ = 0;
  Vec3 rest_{0};
  bool hasHealth_ = false;
  bool flashing_ = false;  // until the frame that shows the flash gone
  bool pushing_ = false;
};

}  // namespace cr::game
