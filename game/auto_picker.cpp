/*
 * Lets the player act by looking. Each physics step casts a ray along the view, and RayCasting
 * picks a routine from the tag of the node it hits. Dwell routines show the filling cursor, wait
 * in AwaitDwell and then act on the target, for example by setting a flag; attack routines swing
 * the hand and take health at once. picking blocks new dwells and hitting new strikes while one is
 * under way. action holds the dwell that StopCursor can cancel when the gaze leaves, and a tap
 * noted in Update replaces the waiting time on GearVR.
 */
#include "game/auto_picker.h"

#include "game/bridge_drop.h"
#include "game/coin.h"
#include "game/crab.h"
#include "game/game_logic.h"
#include "game/ground_enemies.h"
#include "game/helicopter.h"
#include "game/rules.h"
#include "game/tower_up.h"
#include "game/tree.h"
#include "game/tutorial_spawner.h"
#include "game/wave_button.h"
#include "game/wave_composer.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/engine/app.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/random.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "shell/audio_manager.h"
#include "shell/game_version.h"
#include "shell/menu_button.h"

namespace cr::game {

namespace {

void SetShown(const Ref<Node>& node, bool shown) {
  if (Node* n = node.Get()) n->SetActive(shown);
}

bool Interactive(const Node& node) {
  return node.CompareTag("Interactive") || node.CompareTag("ObjForTouch");
}

// A wave is pending once the button was pushed and until the wave has been composed.
bool WavePending() {
  const AllMobsSpawn* composer = FindObjectOfType<AllMobsSpawn>();
  return composer != nullptr && composer->LevelRun;
}

bool GameWaitsForButton() {
  const GameLogic* game = GameLogic::instance.Get();
  return game != nullptr && game->WaitForButton;
}

// The unit vector of three draws from {-1, 0}; all three 0 give no velocity at all.
Vec3 KnockDirection() {
  const Vec3 v(static_cast<float>(Random::Range(-1, 1)), static_cast<float>(Random::Range(-1, 1)),
               static_cast<float>(Random::Range(-1, 1)));
  return Normalized(v);
}

// Each completed dwell is logged as "gaze dwell <what>: <node>".
void LogDone(std::string_view what, const Node& target) {
  Log("gaze dwell {}: {}", what, target.name());
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void AutoPicker::Start() {
  if (Node* c = cursor.Get()) {
    cursorAnim = c->GetComponent<AnimationPlayer>();
    if (AnimationPlayer* player = cursorAnim.Get()) {
      // Read once, before any dwell: StartCursor overwrites the state's speed and needs the
      // original to scale from.
      if (auto* fill = player->GetState(kFillState)) baseCursorAnimSpeed = fill->speed;
    }
  }
  if (Node* h = hand.Get()) handAnim = h->GetComponent<AnimationController>();
  if (!Application::isEditor()) debug = false;
  // A tap ends the dwell there, not a set time, so the ring has no duration to show.
  if (OnGearVR()) {
    if (Renderer* ring = loadCursorAnim.Get()) ring->SetEnabled(false);
  }
}

void AutoPicker::Update() {
  // A tap counts from this Update until the next, unless StopCursor or StopHand uses it up sooner.
  clicked = false;
  // The headset's touchpad tap arrives as the primary pointer button.
  if (Input::GetMouseButtonDown(0) && OnGearVR()) clicked = true;
}

void AutoPicker::FixedUpdate() {
  // The cursor is required: without it no ray is cast, so strikes stop as well as dwells.
  if (!cursor) return;
  RaycastHit hit;
  if (RayFromView(hit) && hit.node) {
    RayCasting(hit);
  } else {
    StopCursor();
  }
}

bool AutoPicker::RayFromView(RaycastHit& hit) const {
  if (debug) {
    // With no main camera the mouse ray gives way to the view ray below.
    if (Camera* camera = Camera::main()) {
      const Ray ray = camera->ScreenPointToRay(Input::mousePosition());
      return Physics::Raycast(ray.origin, ray.direction, hit, kRayLength, kRayMask);
    }
  }
  return Physics::Raycast(transform().position(), transform().forward(), hit, kRayLength, kRayMask);
}

bool AutoPicker::OnGearVR() const { return GameVersion::currentPlatform == Platform::GearVR; }

bool AutoPicker::StrikeAllowed() const {
  return clicked || GameVersion::currentPlatform == Platform::Default;
}

// ---------------------------------------------------------------- cursor and hand

void AutoPicker::StartCursor(float time) {
  SetShown(cursor, true);
  picking = true;
  if (AnimationPlayer* player = cursorAnim.Get()) {
    if (auto* fill = player->GetState(kFillState)) {
      // A longer dwell plays the fill more slowly: with a base speed of 1, a dwell of 2 seconds
      // gives 0.5, so a clip of one second fills the ring in 2. A time of zero or less keeps the
      // base speed and avoids the division.
      fill->speed = time > 0 ? baseCursorAnimSpeed / time : baseCursorAnimSpeed;
      // Each dwell fills the ring from empty.
      player->Play(kFillState);
    }
  }
}

void AutoPicker::StopCursor() {
  SetShown(cursor, false);
  picking = false;
  // Dwell routines also call this at their end, where action may be the caller itself, so whatever
  // a routine has to do must come before the call.
  if (action) StopRoutine(action);
  // A spent tap must not complete the next dwell.
  clicked = false;
}

void AutoPicker::StartHand(float /*time*/, bool swipeAnim) {
  SetShown(hand, true);
  hitting = true;
  if (AnimationController* swing = handAnim.Get()) {
    // The upper bound is exclusive, hence the + 1 to include the last swing.
    const int swingNumber = swipeAnim ? Random::Range(kSwipeFirst, kSwipeLast + 1)
                                      : Random::Range(kSwingFirst, kSwingLast + 1);
    swing->SetInteger(kSwingParameter, swingNumber);
  }
  AudioManager::PlayShared(pressSound, 1);
}

// Runs beside the attack routine and not inside it, so hitting is released after the swing even if
// the attack was stopped early.
Routine AutoPicker::StopHand(float time) {
  co_await WaitForSeconds(time);
  SetShown(hand, false);
  hitting = false;
  clicked = false;
  if (attack) StopRoutine(attack);
}

// ---------------------------------------------------------------- dispatch

void AutoPicker::StartAction(Routine routine) {
  // One dwell at a time: a routine that could no longer be cancelled must not be left.
  if (action) StopRoutine(action);
  action = StartRoutine(std::move(routine));
}

// Called on every physics step with a hit, so the picking and hitting guards keep one long look
// from starting a routine per step. A dwell held in action is cancelled by Ground, Untagged or an
// empty ray; moving straight onto another target leaves it running.
void AutoPicker::RayCasting(const RaycastHit& hit) {
  Node* target = hit.node.Get();
  if (target == nullptr) {
    StopCursor();
    return;
  }
  const std::string tag = target->tag();

  // 1. Nothing to act on.
  if (tag == "Ground" || tag == "Untagged") StopCursor();

  // 2. Triggers the player dwells on.
  if (Interactive(*target) && !picking) DispatchInteractive(*target);

  // 3. The sell zone, while the gaze carrier holds a tower.
  if (target->name() == "stackTowers" && !picking) {
    if (TowerUp* carrier = towerUP.Get(); carrier && carrier->Tower) {
      StartAction(SellTower(carrier));
    }
  }

  // 4. An enemy: strike it, unless it lies knocked down and crawls, which ends the
  //    whole dispatch for this hit.
  if (tag == "Enemy" && !hitting && StrikeAllowed()) {
    if (auto* enemy = target->GetComponent<EnemyHP>()) {
      const auto* walker = target->GetComponent<MonsterMobDest>();
      if (walker != nullptr && walker->TimerToGetUp > 0) return;
      attack = StartRoutine(DamageEnemy(enemy));
    }
  }

  // 5. A helicopter: knock it about.
  if (tag == "Helicopter" && !hitting && StrikeAllowed()) {
    if (auto* helicopter = target->GetComponent<HeliHp>()) {
      attack = StartRoutine(DamageHelicopter(helicopter));
    }
  }

  // 6. A coin: its dwell is not kept in `action`, so looking away does not cancel it.
  if (tag == "Coin" && !picking) {
    StartRoutine(PickCoin(target->GetComponent<CoinScript>()));
  }

  // 7. A tower for sale: the carrier shows and the purchase delay is waited out.
  if (tag == "Tower" && !picking) {
    SetShown(cardboardHand, true);
    StartAction(PickTower(target));
    currentTag = "Tower";
  }

  // 8. The 3D menu.
  if (tag == "MenuButton") DispatchMenuButton(*target);
}

// The tests are not exclusive: on a node with several of these components a later match replaces
// the dwell an earlier one started.
void AutoPicker::DispatchInteractive(Node& target) {
  if (target.GetComponent<ButtonPush>() && GameWaitsForButton() && !WavePending()) {
    StartAction(StartWave(target.GetComponent<ButtonPush>()));
  }
  if (auto* spawner = target.GetComponent<TutorialSpawner>()) {
    // The explicit Ref selects the StartTutorial overload for the portal; the menu button has its
    // own.
    StartAction(StartTutorial(Ref<TutorialSpawner>(spawner)));
  }
  if (auto* bridge = target.GetComponent<BridgeDrop>()) {
    if (bridge->cooldown <= 0 && !bridge->Drop) {
      StartAction(BridgeDroping(bridge));
    } else {
      StopCursor();
    }
  }
  if (auto* tree = target.GetComponent<DerevoActivate>()) {
    if (tree->TimerCooldown <= 0 && !tree->TriggerCheck) StartAction(DerevoActivating(tree));
  }
  if (auto* crab = target.GetComponent<Kraby>()) {
    if (crab->cooldown <= 0 && !crab->Hitted) StartAction(KrabyHit(crab));
  }
  currentTag = target.tag();
}

void AutoPicker::DispatchMenuButton(Node& target) {
  if (auto* exit = target.GetComponent<ExitButton>()) {
    // pressed is set on each hit, also while a dwell is already running; only the start of a dwell
    // depends on picking.
    exit->pressed = true;
    if (!picking) StartAction(ExitGame(exit));
  }
  if (auto* endless = target.GetComponent<EndlessGameButton>()) {
    endless->pressed = true;
    if (!picking) StartAction(StartEndlessGame(endless));
  }
  if (auto* tutorial = target.GetComponent<TutorialButton>()) {
    tutorial->pressed = true;
    if (!picking) StartAction(StartTutorial(Ref<TutorialButton>(tutorial)));
  }
  currentTag = "MenuButton";
}

// ---------------------------------------------------------------- dwell routines

Routine AutoPicker::AwaitDwell(float time, Ref<Object> target) {
  // Returning does not prove that the target still exists: the timed wait ignores it, and the tap
  // loop also ends when it dies. Callers therefore look it up again through the Ref before they
  // act.
  if (!OnGearVR()) {
    co_await WaitForSeconds(time);
    co_return;
  }
  // No time limit on GearVR: the tap completes the dwell.
  while (!clicked && target.Alive()) co_await EndOfFrame();
}

Routine AutoPicker::StartWave(Ref<ButtonPush> button) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, button);
  if (ButtonPush* b = button.Get()) {
    b->allowToPush = true;
    LogDone("wave button", b->node());
  }
  StopCursor();
}

Routine AutoPicker::StartTutorial(Ref<TutorialSpawner> spawner) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, spawner);
  if (TutorialSpawner* s = spawner.Get()) {
    s->activated = true;
    LogDone("tutorial portal", s->node());
  }
  StopCursor();
}

Routine AutoPicker::BridgeDroping(Ref<BridgeDrop> bridge) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, bridge);
  if (BridgeDrop* b = bridge.Get()) {
    b->Drop = true;
    LogDone("bridge", b->node());
  }
  StopCursor();
}

Routine AutoPicker::DerevoActivating(Ref<DerevoActivate> tree) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, tree);
  if (DerevoActivate* t = tree.Get()) {
    t->TriggerCheck = true;
    LogDone("tree", t->node());
  }
  picking = false;
  StopCursor();
}

Routine AutoPicker::KrabyHit(Ref<Kraby> crab) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, crab);
  if (Kraby* c = crab.Get()) {
    c->Hitted = true;
    LogDone("crab", c->node());
  }
  picking = false;
  StopCursor();
}

Routine AutoPicker::SellTower(Ref<TowerUp> carrier) {
  // The sale itself is the carrier's, after the same time in the sell zone.
  const float time = carrier ? carrier->dissapearTime : TowerUp::kSellTime;
  // This dwell only shows the wait; cancelling it does not reach the carrier.
  StartCursor(time);
  co_await AwaitDwell(time, carrier);
  if (TowerUp* c = carrier.Get()) LogDone("sell zone", c->node());
  picking = false;
  StopCursor();
}

Routine AutoPicker::PickTower(Ref<Node> tower) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, tower);
  // The purchase delay of the carrier is over; the carrier buys on its next contact.
  if (TowerUp* carrier = FindObjectOfType<TowerUp>()) carrier->timerr = 0;
  if (Node* t = tower.Get()) LogDone("tower", *t);
  // Only picking is released: the cursor stays up until the gaze leaves, and a tower still in view
  // gets a new dwell on a following step.
  picking = false;
}

Routine AutoPicker::PickCoin(Ref<CoinScript> coin) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, coin);
  if (CoinScript* c = coin.Get()) {
    c->coinTaked = true;
    LogDone("coin", c->node());
  }
  // StopCursor would stop the dwell in action, which is never this coin's, so only picking is
  // released here.
  picking = false;
}

Routine AutoPicker::ExitGame(Ref<ExitButton> button) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, button);
  if (ExitButton* b = button.Get()) {
    // Logged first, so the line is written whatever the call does to the scene.
    LogDone("menu", b->node());
    b->ExitGame();
  }
  StopCursor();
}

Routine AutoPicker::StartEndlessGame(Ref<EndlessGameButton> button) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, button);
  if (EndlessGameButton* b = button.Get()) {
    LogDone("menu", b->node());
    b->StartGame();
  }
  StopCursor();
}

Routine AutoPicker::StartTutorial(Ref<TutorialButton> button) {
  StartCursor(PickTimer);
  co_await AwaitDwell(PickTimer, button);
  if (TutorialButton* b = button.Get()) {
    LogDone("menu", b->node());
    b->StartTutorial();
  }
  StopCursor();
}

// ---------------------------------------------------------------- attack routines

Routine AutoPicker::DamageEnemy(Ref<EnemyHP> enemy) {
  // StartHand has to come first: it sets hitting, which the damage test below requires and which
  // keeps further strikes out until StopHand.
  StartHand(0, false);
  StartRoutine(StopHand(kSwingTime));
  if (EnemyHP* e = enemy.Get(); e && enemy.Alive() && hitting) {
    // Damage counts at the start of the swing. The value is not held at zero here, so the log can
    // show negative health.
    e->HP -= kEnemyDamage;
    Log("gaze strike {}: {}, hp {}", e->node().name(), ShortestDecimal(kEnemyDamage),
        ShortestDecimal(e->HP));
    // Hits count toward knocking the monster down.
    if (auto* walker = e->GetComponent<MonsterMobDest>()) walker->tickle += 1;
  }
  co_await WaitForSeconds(kSwingTime);
}

Routine AutoPicker::DamageHelicopter(Ref<HeliHp> helicopter) {
  StartHand(0, true);
  StartRoutine(StopHand(kSwingTime));
  if (HeliHp* h = helicopter.Get(); h && helicopter.Alive() && hitting) {
    h->heliHp -= kHelicopterDamage;
    Log("gaze strike {}: {}, hp {}", h->node().name(), ShortestDecimal(kHelicopterDamage),
        ShortestDecimal(h->heliHp));
    if (auto* body = h->GetComponent<RigidBody>()) {
      // Each component is zero or negative, and the current velocity is replaced, not added to.
      // Draws of -1, 0 and -1 give about (-0.71, 0, -0.71).
      body->SetVelocity(KnockDirection());
      body->AddTorque(Vec3(0, static_cast<float>(Random::Range(kTorqueLow, kTorqueHigh + 1)), 0));
    }
    // A second sound on top of the one StartHand played, for a hit that landed.
    AudioManager::PlayShared(pressSound, 1);
  }
  co_await WaitForSeconds(kSwingTime);
}

}  // namespace cr::game
