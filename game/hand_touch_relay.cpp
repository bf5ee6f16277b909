/*
 * Redirects a touch by one step only: a relay set as target is not followed further.
 */
#include "game/hand_touch_relay.h"

#include "platform/engine/engine.h"

namespace cr::game {

Node& TouchTarget(Node& touched) {
  if (const auto* relay = touched.GetComponent<HandTouchRelay>()) {
    if (Node* target = relay->target.Get()) return *target;
  }
  return touched;
}

}  // namespace cr::game
