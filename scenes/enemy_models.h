#pragma once
// The enemies' own low-poly models, built once in code and shared by every copy: each is
// one mesh coloured from its palette texture, standing on y = 0 (the helicopter centred on
// its node), facing +Z, within the enemy's collider footprint.

#include <memory>

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace cr {
class Mesh;
class Texture2D;
}  // namespace cr

namespace scenes {

struct EnemyModel {
  std::shared_ptr<const cr::Mesh> mesh;
  std::shared_ptr<cr::Texture2D> palette;
};

// A hunched green brute with horns, a wide mouth and long arms.
const EnemyModel& MonsterModel();
// A small brown monkey with a pale face, round ears and a curled tail.
const EnemyModel& MonkeyModel();
// A grey-skinned walker in a torn shirt, arms stretched out before it.
const EnemyModel& ZombieModel();
// A helicopter's cabin, canopy, tail boom, fin and skids, without its rotors.
const EnemyModel& HelicopterModel();
// The main rotor (two crossed blades and a hub, turning about its node's Y axis) and the
// tail rotor (turning about its node's X axis), from the helicopter's palette.
const EnemyModel& MainRotorModel();
const EnemyModel& TailRotorModel();

// Turns its node about a local axis at a steady rate: the helicopter's rotors.
class RotorSpin : public cr::Behaviour {
  CR_TYPE_NAME(RotorSpin)
 public:
  cr::Vec3 axis{0, 1, 0};
  float degreesPerSecond = 720;

  void Update() override;
};

}  // namespace scenes
