#pragma once
// Desktop keys that stand for the hand-held controller and the sensor, played through the
// simulated tracking engine so that the whole controller bridge runs:
//   6 7 8 9   Menu, Home, A, B (held while the key is held; 1 to 5 are the traps' keys)
//   I J K L   the stick up, left, down, right (back to the centre when released)
//   C         runs the controller's calibration
//   X         the sensor disconnects; X again reconnects it
//   F1        shows or hides these keys on screen (the help overlay, when one is given)
// A tracking engine that does not know these settings refuses them; that is logged once.

#include <string>

#include "platform/engine/engine.h"

namespace cr {
class UIText;
}  // namespace cr

namespace scenes {

class ControllerDevKeys : public cr::Behaviour {
  CR_TYPE_NAME(ControllerDevKeys)

 public:
  static constexpr const char* kHelp =
      "Controller keys: 6 Menu, 7 Home, 8 A, 9 B, IJKL stick, C calibrate controller, "
      "X sensor disconnect/reconnect";

  // The keys as the help overlay shows them.
  static constexpr const char* kHelpText =
      "Controller keys\n"
      "6 7 8 9: Menu, Home, A, B\n"
      "I J K L: stick up, left, down, right\n"
      "C: calibrate the controller\n"
      "X: sensor disconnect / reconnect\n"
      "F1: show or hide these keys";

  cr::Ref<cr::UIText> help;  // the overlay with kHelpText, shown with F1
  bool sensorDisconnected = false;

  void Start() override;
  void Update() override;

 private:
  void Set(const std::string& key, const std::string& value);
  bool refused_ = false;
  cr::Vec2 stick_{0, 0};
};

}  // namespace scenes
