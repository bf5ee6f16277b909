#pragma once
// A screen marker that points at the wave's first enemy while it is out of view: kept at
// the screen's edge in the enemy's direction, hidden while the enemy is in view or when
// no enemy is about.

namespace cr {
class Scene;
}

namespace scenes {

struct EnemyMarker {
  static constexpr int kSize = 32;  // pixels
};

void BuildEnemyMarker(cr::Scene& scene);

}  // namespace scenes
