#pragma once
// The player's view in the game level turns with the head, in the sensor-mode and the
// no-sensor level alike: the head's orientation service fuses the phone's gyroscope,
// gravity and compass (on a desktop they read the head that the mouse turns, with a phone's
// noise and bias), and the eyes take its rotation after every per-frame update, as the
// calibration room's camera rig does.
//
// On a desktop the head is a stand-in that starts where the level's view was aimed: it
// keeps the yaw it has (the room's forward, or --head-yaw) and takes the pitch of the
// authored view, so the level opens looking down at the diorama, unless a pitch was asked for
// (--head-pitch).
#include <optional>

namespace cr {
class Node;
class Scene;
}  // namespace cr

namespace scenes {

// Makes `eyes` (a root of `scene`: the level's main camera, already placed and aimed) follow
// the fused head.
void FollowTheFusedHead(cr::Scene& scene, cr::Node& eyes);

// The pitch in degrees (positive: down) the desktop head takes in the level instead of the
// authored view's; none: the authored view's.
std::optional<float>& LevelHeadPitch();

}  // namespace scenes
