#pragma once
// The game's state as one canonical text, for the program's state hash: the scene, and in
// the game level the gold, the castle's hit points, the wave, whether the game is over, every
// live enemy with its position and hit points, and every tower with its position, whether it
// is placed and its shots left. Positions are rounded to the centimetre and numbers to a
// hundredth, so that two runs that agree on what a player sees give the same text. Empty
// before a scene is loaded.

#include <string>

namespace cr {
class Engine;
}

namespace scenes {

std::string GameStateText(cr::Engine& engine);

}  // namespace scenes
