#pragma once
// The gaze controller: it sits on the view (the head camera, or a node that follows it) and
// casts one ray straight ahead in every physics step. What the ray hits decides what
// happens:
//   - things the player can trigger (the wave button, the tutorial portal, a bridge, the
//     tree, the crab, a tower for sale, the sell zone, a coin, a 3D menu button): the dwell
//     cursor shows and fills, and when it is full (after PickTimer seconds, or on GearVR at
//     the next touchpad tap) the target's action runs;
//   - an enemy or a helicopter: the striking hand shows and swings at it, at most once every
//     kSwingTime seconds while the gaze rests on it (on GearVR once per tap).
// The ground, untagged objects and empty space hide the cursor and cancel the running dwell.
//
// The dwell (picking, action) and the attack (hitting, attack) are independent: a strike
// can land while a dwell fills. The coin dwell is not kept in `action`, so looking away does
// not cancel it: a coin looked at for one physics step is still taken PickTimer seconds
// later. A dwell whose target is destroyed before it completes ends as it would have (the
// cursor hides, `picking` clears) without touching the target; on GearVR it ends at once
// instead of waiting for a tap that could do nothing.
//
// Each completed dwell is logged as "gaze dwell <what>: <node>" and each strike as
// "gaze strike <node>: <damage>, hp <left>".
//
// The ray ignores layers 2 and 11 (the hands and carried towers never hide what the
// player looks at).

#include <string>

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/routine.h"

namespace cr {
class AnimationController;
class AnimationPlayer;
class EndlessGameButton;
class ExitButton;
class Renderer;
class TutorialButton;
struct RaycastHit;
}  // namespace cr

namespace cr::game {

class BridgeDrop;
class ButtonPush;
class CoinScript;
class DerevoActivate;
class EnemyHP;
class HeliHp;
class Kraby;
class TowerUp;
class TutorialSpawner;

class AutoPicker : public Behaviour {
  CR_TYPE_NAME(AutoPicker)
 public:
  static constexpr float kRayLength = 100;
  static constexpr int32_t kRayMask = -2053;  // every layer but 2 and 11
  static constexpr const char* kFillState = "Take 001";
  static constexpr const char* kSwingParameter = "Hit";
  static constexpr float kSwingTime = 0.5f;  // the hand shows, and no new strike lands
  static constexpr float kEnemyDamage = 8;
  static constexpr float kHelicopterDamage = 10;
  static constexpr int kSwingFirst = 1, kSwingLast = 3;  // normal swings
  static constexpr int kSwipeFirst = 4, kSwipeLast = 5;  // swipes at helicopters
  static constexpr int kTorqueLow = -8, kTorqueHigh = 7;

  float PickTimer = 2;           // dwell seconds of every action but the sale
  Ref<Node> cursor;              // its AnimationPlayer plays the fill "Take 001"
  Ref<Renderer> loadCursorAnim;  // the fill ring, hidden on GearVR
  bool debug = false;            // ray through the mouse pointer; only in the desktop editor
  Ref<Node> cardboardHand;       // carries towers; shown when the gaze first picks one
  bool picking = false;          // a dwell runs
  bool hitting = false;          // an attack runs
  bool clicked = false;          // a touchpad tap was seen this frame
  Ref<AnimationPlayer> cursorAnim;
  float baseCursorAnimSpeed = 1;
  Ref<Node> hand;                     // the striking hand
  Ref<AnimationController> handAnim;  // integer "Hit" picks the swing
  AudioClipRef pressSound;            // every swing and every helicopter hit
  RoutineHandle action;               // the dwell now running (not the coin's)
  RoutineHandle attack;               // the attack now running
  Ref<TowerUp> towerUP;               // the tower carrier on cardboardHand
  std::string currentTag;             // tag of the last target acted upon
  // Kept for the scenes that set them; the controller does not read them.
  Ref<Node> pickPoint;
  Ref<Node> cursorCollide;
  AudioClipRef swipeSound;

  void StartCursor(float time);
  void StopCursor();
  void StartHand(float time, bool swipeAnim);
  Routine StopHand(float time);
  void RayCasting(const RaycastHit& hit);

  // Dwell routines: each shows the cursor, waits for the dwell, then completes its action.
  Routine StartWave(Ref<ButtonPush> button);
  Routine StartTutorial(Ref<TutorialSpawner> spawner);
  Routine BridgeDroping(Ref<BridgeDrop> bridge);
  Routine DerevoActivating(Ref<DerevoActivate> tree);
  Routine KrabyHit(Ref<Kraby> crab);
  Routine SellTower(Ref<TowerUp> carrier);
  Routine PickTower(Ref<Node> tower);
  Routine PickCoin(Ref<CoinScript> coin);
  Routine ExitGame(Ref<ExitButton> button);
  Routine StartEndlessGame(Ref<EndlessGameButton> button);
  Routine StartTutorial(Ref<TutorialButton> button);
  // Attack routines.
  Routine DamageEnemy(Ref<EnemyHP> enemy);
  Routine DamageHelicopter(Ref<HeliHp> helicopter);

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  // Waits out the dwell: `time` seconds, or on GearVR until a tap (or until `target` is
  // gone).
  Routine AwaitDwell(float time, Ref<Object> target);
  // Starts a dwell routine as the one in `action`.
  void StartAction(Routine routine);
  bool OnGearVR() const;
  // A strike may land: a tap this frame, or the phone-only viewer, which strikes on gaze.
  bool StrikeAllowed() const;
  bool RayFromView(RaycastHit& hit) const;
  void DispatchInteractive(Node& target);
  void DispatchMenuButton(Node& target);
};

}  // namespace cr::game
