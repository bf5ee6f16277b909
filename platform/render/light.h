#pragma once
// Lights of a scene, as plain data. The forward renderer lights with the first directional
// light (or a soft default from above when the scene has no light at all) and the first
// kMaxPointLights point or spot lights in scene order; a spot light counts as a point light
// of its range.

#include "platform/engine/component.h"
#include "platform/render/color.h"

namespace cr {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
  CR_TYPE_NAME(Light)
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;      // point and spot lights: metres to where the light fades out
  float spotAngle = 30.0f;  // spot lights: degrees, kept for the scenes that set it
};

// The ambient light every lit surface gets, process-wide (scenes may tune it).
namespace RenderSettings {
Color ambientLight();
void SetAmbientLight(const Color& color);
}  // namespace RenderSettings

}  // namespace cr
