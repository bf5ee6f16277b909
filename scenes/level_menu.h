#pragma once
// The game level as the app's flow loads it: the level with its menu in front of the
// player. The menu's hold-to-press buttons start the endless game (which switches the
// game's nodes on and hides the menu), leave the app and switch the interface language.
// Until the endless game starts, the game's state and spawners wait switched off.
//
// The sensor-mode level ("level") and the no-sensor level are the same level for now;
// the no-sensor one tells the player to rest the gaze on a button instead of a hand.

namespace cr {
class Scene;
}

namespace scenes {

enum class LevelMode { Sensor, NoSensor };

void AddLevelMenu(cr::Scene& scene, LevelMode mode);

void BuildSensorLevel(cr::Scene& scene);
void BuildCardboardLevel(cr::Scene& scene);

}  // namespace scenes
