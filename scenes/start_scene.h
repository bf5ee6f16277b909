#pragma once
// The first scene: the logo while the tracking start-up answers and the next scene loads,
// then the way on with the sensor (the consent gate, the sensor-mode level) or without it
// (the no-sensor gate, the no-sensor level). It also starts the run-wide services: the
// tracking manager, the interface language and the Back key.

namespace cr {
class Scene;
}

namespace scenes {

inline constexpr const char* kStartSceneName = "start";

void BuildStartScene(cr::Scene& scene);

}  // namespace scenes
