#pragma once
// Shows and hides scene content by platform build and sensor mode: at creation, when the
// platform is targetPlatform and the sensor mode suits needSensaro, the nodes of showGO are
// switched on and then those of hideGO off.

#include <vector>

#include "platform/engine/behaviour.h"
#include "shell/game_version.h"

namespace cr {

class EnviromentSwitcher : public Behaviour {
  CR_TYPE_NAME(EnviromentSwitcher)
 public:
  Platform targetPlatform = Platform::Default;
  NeedSensaro needSensaro = NeedSensaro::NotNecessary;
  std::vector<Ref<Node>> showGO;
  std::vector<Ref<Node>> hideGO;

  void Awake() override;
  void Switch();
};

}  // namespace cr
