#pragma once
// The level's traps along the road, each with its behaviour, animation states, events and
// trigger volume, and the scenery around them: water flowing under the two bridges, a road
// marker that blinks at the start, a windmill and the portal's swirl.

#include <span>

#include "platform/engine/math.h"

namespace cr {
class Node;
}

namespace scenes {

// `road`: the road's corners from the portal to the castle (seven of them); `table`: the
// height of the ground.
void BuildTraps(cr::Node& world, std::span<const cr::Vec3> road, float table);

// Trap tuning the level chooses.
inline constexpr float kBridgeDropCooldown = 15;  // seconds after the drop bridge closes
inline constexpr float kWaterSpeed = 0.15f;       // texture widths per second
inline constexpr float kWindmillSpeed = 60;       // degrees per second
inline constexpr float kRoadShowTime = 10;        // seconds the road marker blinks at the start
// The traps' levers in front of the player: height over the ground, depth, spacing (metres).
inline constexpr float kLeverLift = 0.4f;
inline constexpr float kLeverDepth = 0.22f;
inline constexpr float kLeverSpacing = 0.13f;

}  // namespace scenes
