#pragma once
// What both hand behaviours share: the crawl pose of a touched enemy, the game over that
// stops every hand, the sound of a hit and the log line of a hit.

#include <string>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"

namespace cr::game {

// Sets the bool "polzaet" (the crawl pose) of the enemy's animation controller: the one on
// EnemyHP::anim, else on the enemy itself; nothing without a controller or parameter.
void SetCrawlPose(Node& enemy, bool crawling);

// Plays a clip at full volume through the shared sound player.
void PlayHit(const AudioClipRef& clip);

// True while the game is over: the hands then leave enemies and helicopters alone, so that
// nothing is killed (and no coin dropped) between the game over and the reset of the gold.
bool HandsHeldByGameOver();

// The hit points an enemy has left after a hand's hit, as the log shows them: never a
// negative number, so that "hp 0" is the blow that felled it.
std::string HitPointsLeft(float hp);

}  // namespace cr::game
