#pragma once
// The game level as the app's flow loads it: the level with its menu in front of the
// player. The menu's hold-to-press buttons start the endless game (which switches the
// game's nodes on and hides the menu), leave the app and switch the interface language.
// Until the endless game starts, the game's state and spawners wait switched off.
//
// The sensor-mode level ("level") plays with the tracked hands; the no-sensor level is the
// same level played by gaze (level_gaze.h), and its menu tells the player to rest the gaze
// on a button instead of a hand.

namespace cr {
class Scene;
}

namespace scenes {

enum class LevelMode { Sensor, NoSensor };

void AddLevelMenu(cr::Scene& scene, LevelMode mode);

void BuildSensorLevel(cr::Scene& scene);
void BuildCardboardLevel(cr::Scene& scene);

}  // namespace scenes
