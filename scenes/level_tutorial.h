#pragma once
// The tutorial's part of the game level: the tutorial itself (switched off until the menu's
// tutorial button shows it), its portal on the road with the flash of each release, the
// step captions in the player's view, the hidden tower of the helicopter step and, with
// the sensor, a post within the hands' reach whose touch opens the portal. The menu's
// tutorial button gets the nodes it shows.
//
// The portal stands on the road's middle stretch, so far up the road that the first monster,
// walking its 20 s, stops just short of the castle, within the reach of the hands and of
// the towers set down beside the road.

#include "platform/engine/math.h"
#include "scenes/level_menu.h"

namespace cr {
class Scene;
}

namespace scenes {

// Where the tutorial's portal stands (on the road) and where its post stands (sensor mode).
cr::Vec3 TutorialPortalPosition();
cr::Vec3 TutorialPortalPostPosition();

void AddLevelTutorial(cr::Scene& scene, LevelMode mode);

}  // namespace scenes
