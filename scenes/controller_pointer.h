#pragma once
// The hand-held controller in a tracked scene: the controller layer (button events, the
// controller's calibration, the Bluetooth scan) and the pointer model it hangs on the
// holding hand, with the model's stick and button highlights; on desktop hosts the keys
// that stand for the controller (ControllerDevKeys).

namespace cr {
class Node;
class Scene;
}  // namespace cr

namespace scenes {

struct ControllerPointer {
  static constexpr const char* kPointerName = "Pointer";
};

// With the tracking engine as the source (the controller is its peripheral). The pointer
// follows the stick figure's hand positions.
void BuildControllerPointer(cr::Scene& scene);

}  // namespace scenes
