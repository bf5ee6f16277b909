#pragma once
// The 3D menu buttons the player presses by holding a tracked hand against them (or, in
// no-sensor mode, by resting the gaze on them, which the gaze controller reports through
// `pressed`). While held, the material's emission colour blends towards finishColor; once
// the hold reaches needPressTime the subclass's action runs, in that frame and every
// following frame of the same hold. A frame without contact resets colour and time. In
// no-sensor mode (cardboard) a held button changes colour but never acts.

#include "platform/engine/behaviour.h"
#include "platform/render/color.h"
#include "platform/render/material.h"

namespace cr {

class MenuButton : public Behaviour {
 public:
  MaterialPtr material;  // its "_EmisColor" shows the press
  Color startColor = Color::black();
  Color finishColor = Color::white();
  float lerpColorSpeed = 0.05f;  // length of the ping-pong blend factor
  float needPressTime = 2.0f;    // seconds of holding that trigger the action
  bool pressed = false;          // touched during the latest physics step (or gazed at)
  float pressedTime = 0.0f;
  bool cardboard = true;  // no-sensor mode: set at start from GameVersion::usedSensaro

  virtual void ButtonAction() = 0;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerStay(ColliderBase& other) override;
  void OnCollisionStay(const Collision& collision) override;
  void Update() override;

 private:
  // The hold summed in double precision: a float sum of 120 frames of 1/60 s falls short
  // of 2 s, which would move the action one frame past the hold time.
  double heldSeconds_ = 0;
};

// Leaves the game: logs "Exit Game" and quits.
class ExitButton : public MenuButton {
  CR_TYPE_NAME(ExitButton)
 public:
  void ExitGame();
  void ButtonAction() override { ExitGame(); }
};

// Starts the endless game: switches on the game's nodes, then hides the menu (the button's
// parent node).
class EndlessGameButton : public MenuButton {
  CR_TYPE_NAME(EndlessGameButton)
 public:
  std::vector<Ref<Node>> enableOnStart;

  void StartGame();
  void ButtonAction() override { StartGame(); }
};

// Starts the tutorial: switches on the tutorial's nodes, then hides the menu (the button's
// parent node). Pressed by hand it first switches its own box collider off, so the hold
// that started the tutorial does not start it again; the gaze calls StartTutorial itself.
class TutorialButton : public MenuButton {
  CR_TYPE_NAME(TutorialButton)
 public:
  std::vector<Ref<Node>> enableOnStart;

  void StartTutorial();
  void ButtonAction() override;
};

}  // namespace cr
