#pragma once
// Operations for the start scene's controls: each loads a scene by its index.

#include "platform/engine/behaviour.h"

namespace cr {

class StartSceneMenu : public Behaviour {
  CR_TYPE_NAME(StartSceneMenu)
 public:
  void LoadScene1();  // the scene with index 1
  void LoadScene2();  // the scene with index 2
};

}  // namespace cr
