/*
 * Small helpers that set an enemy's crawl animation, play a hit sound, report the game over and
 * format remaining hit points.
 */
#include "game/hand_contact.h"

#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/rules.h"
#include "platform/animation/animation.h"
#include "shell/audio_manager.h"

namespace cr::game {

void SetCrawlPose(Node& enemy, bool crawling) {
  Node* model = &enemy;
  if (auto* hp = enemy.GetComponent<EnemyHP>(); hp && hp->anim) model = hp->anim.Get();
  auto* controller = model->GetComponent<AnimationController>();
  if (controller && controller->HasParameter("polzaet")) controller->SetBool("polzaet", crawling);
}

void PlayHit(const AudioClipRef& clip) {
  if (clip) AudioManager::PlayShared(clip, 1.0f);
}

bool HandsHeldByGameOver() { return GameLogic::GameOver; }

// A blow can take hit points below zero; -2 is shown as 0.
std::string HitPointsLeft(float hp) { return ShortestDecimal(hp < 0 ? 0 : hp); }

}  // namespace cr::game
