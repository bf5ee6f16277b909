#pragma once
// The hand-held controller in a tracked scene: the controller layer (button events, the
// controller's calibration, the Bluetooth scan) and the pointer model it hangs on the
// holding hand, with the model's stick and button highlights; on desktop hosts the keys
// that stand for the controller (ControllerDevKeys).

#include "platform/render/color.h"

namespace cr {
class Node;
class Scene;
}  // namespace cr

namespace scenes {

struct ControllerPointer {
  static constexpr const char* kPointerName = "Pointer";
  static constexpr float kModelScale = 3.0f;
  // A held button's glow.
  static constexpr cr::Color kLitColour{0.2f, 1.0f, 0.3f, 1.0f};
};

// With the tracking engine as the source (the controller is its peripheral). The pointer
// follows the stick figure's hand positions.
void BuildControllerPointer(cr::Scene& scene);

}  // namespace scenes
