#pragma once
// Says in the log which scene the run is in whenever the active scene changes, so a
// headless run shows the way the app took ("Scene 1 privacy").

namespace cr {
class Engine;
}

namespace scenes {

void LogSceneChanges(cr::Engine& engine);

}  // namespace scenes
