#pragma once
// Asks for the application's Android permissions one after the other, a frame apart, and
// then switches a scene node on, whether or not the permissions were granted.

#include "platform/engine/engine.h"

namespace cr {

class PermissionsActivator : public Behaviour {
 public:
  CR_TYPE_NAME(PermissionsActivator)

  // Switched on once the permissions were asked for.
  Ref<Node> finishObject;

  void Start() override;

 private:
  Routine RequestPermissions();
};

}  // namespace cr
