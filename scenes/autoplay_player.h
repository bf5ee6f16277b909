#pragma once
// The autoplay player (`--autoplay`): it plays the game as a person would, only through the
// player's own inputs, from the start scene on: it accepts the consent, calibrates, starts
// the endless game and defends the castle. Each mode of play has its own player behind the
// one base below: in sensor mode `SensorAutoplay` (autoplay_sensor.h) moves the simulated
// person's hands and body; the consent gate is clicked by `AutoplayConsent`
// (autoplay_consent.h); in no-sensor mode `GazeAutoplay` (autoplay_gaze.h) turns the head
// and dwells.
//
// A player logs what it decides, one line per decision, as "autoplay: <what>".

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/behaviour.h"

namespace cr {
class Engine;
}

namespace scenes {

struct AutoplayOptions {
  bool enabled = false;
};
// The options of this run (set from the command line).
AutoplayOptions& CurrentAutoplayOptions();

// From now on, every scene the engine loads gets the player of its kind, if it has one.
void InstallAutoplay(cr::Engine& engine);

class AutoplayPlayer : public cr::Behaviour {
 public:
  // Decisions so far, by kind ("wave", "buy", "place", "sell", "coin", "strike", "trap", ...).
  int Decisions(std::string_view kind) const;
  const std::map<std::string, int, std::less<>>& decisions() const { return decisions_; }

 protected:
  // Logs "autoplay: <text>" and counts the decision under `kind`.
  void Decide(std::string_view kind, const std::string& text);

 private:
  std::map<std::string, int, std::less<>> decisions_;
};

}  // namespace scenes
