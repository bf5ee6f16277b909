/*
 * Takes a coin through rest, waiting and flight, driven by two countdowns in Update. Credit pays
 * once, guarded by MoneyAdded, and Fly then runs each frame until the coin is removed.
 */
#include "game/coin.h"

#include "game/game_logic.h"
#include "game/rules.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace cr::game {

void CoinScript::Start() {
  gamelogicscr = GameLogic::OnNamedNode();
  CoinFlyPosition = Find("GoldTextObjMoney");
}

void CoinScript::Update() {
  if (GameLogic::GameOver) {
    Destroy(node());
    return;
  }
  const float dt = Time::deltaTime();
  if (TimerToDissapear > 0) {
    TimerToDissapear -= dt;
    if (Timerr > 0) {
      Timerr -= dt;
      return;
    }
    if (!coinTaked) return;
    if (!MoneyAdded) {
      Credit(costCoin);
      if (auto* source = GetComponent<AudioSource>(); source && acceptCoin) {
        source->PlayOneShot(acceptCoin);
      }
    }
    Fly(dt);
    return;
  }
  // A coin taken late may still be flying when the time runs out; MoneyAdded stops a second
  // payment. An untaken coin worth 10 pays 5.
  if (!MoneyAdded) Credit(costCoin * kUntakenShare);
  Fly(dt);
}

void CoinScript::Credit(float amount) {
  MoneyAdded = true;
  GameLogic* game = gamelogicscr.Get();
  if (!game) return;
  game->Gold += amount;
  Log("coin credited: {}, gold {}", ShortestDecimal(amount), ShortestDecimal(game->Gold));
}

void CoinScript::Fly(float dt) {
  if (!flying_) {
    flying_ = true;
    Destroy(node(), kFlight);
  }
  const Vec3 at = transform().position();
  if (Node* display = CoinFlyPosition.Get()) {
    const Vec3 target = display->transform().position();
    // Each frame covers a share of what is left, so the coin slows near the display and needs the
    // kArrived distance to finish.
    transform().SetPosition(Slerp(at, target, kFlySpeed * dt));
    if (cr::Distance(transform().position(), target) < kArrived) Destroy(node());
  } else {
    transform().SetPosition(Lerp(at, at + kUp * kRise, dt));
  }
}

}  // namespace cr::game
