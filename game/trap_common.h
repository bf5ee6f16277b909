#pragma once
// What the traps share: the enemy behind a collider that stays in a trap's trigger, playing
// a trap's animation state from its start, the kill window that an animation event opens,
// and the log lines of a trap's firings and kills ("trap <name> fired",
// "trap <name> killed <n>", n counting the kills since it last fired).

#include <string>
#include <string_view>

#include "platform/engine/behaviour.h"

namespace cr::game {

class EnemyHP;

// The enemy whose collider this is: tagged "Enemy" and carrying EnemyHP; else nullptr.
EnemyHP* EnemyOf(ColliderBase& other);

// Plays `state` of the animation controller on `anim` (or on `self` when `anim` is empty)
// from its start; nothing without a controller.
void PlayFromStart(const Ref<Node>& anim, Node& self, std::string_view state);

// A kill flag set by an animation event (in the frame's animation step) and acted on in the
// physics steps that follow. The next update clears it, but only once a physics step has
// seen it: a frame shorter than the physics step may run none, and the kill would be lost.
class KillWindow {
 public:
  void Open() {
    open_ = true;
    stepped_ = false;
  }
  // Called at the start of each physics step.
  void Step() {
    if (open_) stepped_ = true;
  }
  // Called at the end of the trap's update; true while the window stays open.
  bool EndOfUpdate() {
    if (open_ && stepped_) open_ = false;
    return open_;
  }
  bool open() const { return open_; }

 private:
  bool open_ = false;
  bool stepped_ = false;
};

class TrapTally {
 public:
  explicit TrapTally(std::string name) : name_(std::move(name)) {}
  void Fired();
  void Killed();
  int firings() const { return firings_; }
  int kills() const { return kills_; }  // over the whole run
  int killsSinceFired() const { return sinceFired_; }

 private:
  std::string name_;
  int firings_ = 0;
  int kills_ = 0;
  int sinceFired_ = 0;
};

}  // namespace cr::game
