#pragma once
// The consent gate: a screen-space consent window (title, the long consent text broken
// into lines, a link to the privacy policy, the agree toggle and the accept button), laid
// out for whatever screen the gate turns to, and the gate behaviour that shows it or
// passes straight on. One gate leads to the sensor-mode level, the other to the no-sensor
// level.

namespace cr {
class Scene;
}

namespace scenes {

void BuildPrivacyScene(cr::Scene& scene);
void BuildCardboardPrivacyScene(cr::Scene& scene);

}  // namespace scenes
