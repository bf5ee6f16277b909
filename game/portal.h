#pragma once
// The portal glows while a wave runs: its fire is shown and its own renderer takes the On
// texture; otherwise the fire is hidden and the Off texture shows.

#include <memory>

#include "platform/engine/behaviour.h"

namespace cr {
class Texture2D;
}  // namespace cr

namespace cr::game {

class PortalActive : public Behaviour {
  CR_TYPE_NAME(PortalActive)
 public:
  bool PortalActivebool = false;
  Ref<Node> portalFire;
  std::shared_ptr<Texture2D> On, Off;

  void Update() override;
};

}  // namespace cr::game
