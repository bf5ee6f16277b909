#pragma once
// The start scene's behaviour: shows the logo for waitTime seconds while the next scene
// loads in the background, then lets it in. The tracking start-up's answer decides the
// way once for the whole run (GameVersion::usedSensaro): with the sensor the scene list is
// followed (the active scene's index + 1), without it the no-sensor scene cardBoardSceneId
// is loaded, after the nodes of cardboardDestroy are destroyed. The screen never sleeps
// while the app runs.
//
// The tracking manager must wake before this behaviour starts: it leaves the start-up
// state (VelkoraLoader::initState) that Start reads.

#include <vector>

#include "platform/engine/behaviour.h"
#include "services/velkora_init_state.h"

namespace cr {

class LoadNextSceneTimed : public Behaviour {
  CR_TYPE_NAME(LoadNextSceneTimed)
 public:
  float waitTime = 3.0f;
  int cardBoardSceneId = 0;  // the scene index of the no-sensor way
  std::vector<Ref<Node>> cardboardDestroy;
  Ref<Node> otherLogo;  // hidden at start

  void Start() override;

  void InitCallback(VelkoraInitState state);
  Routine GotoNextScene();
  Routine GotoCardBoardScene();

 private:
  Routine LoadAfterWait(int sceneIndex);
};

}  // namespace cr
