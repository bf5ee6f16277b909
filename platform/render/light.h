#pragma once
// Lights of a scene, as plain data. The forward renderer lights with the first directional
// light (or a soft default from above when the scene has no light at all) and the first
// kMaxPointLights point or spot lights in scene order; a spot light counts as a point light
// of its range.

#include "platform/engine/component.h"
#include "platform/render/color.h"
#include "platform/render/render_list.h"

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
  // A directional light casts shadows over the environment's shadow square (only the key
  // light, the first directional one, does).
  bool shadows = false;
};

// The ambient light every lit surface gets, process-wide (scenes may tune it).
namespace RenderSettings {
Color ambientLight();
void SetAmbientLight(const Color& color);
// The sky gradient, fog and shadow square of every frame. Scenes that set it put the
// default back when they end (RestoreEnvironment).
RenderEnvironment environment();
void SetEnvironment(const RenderEnvironment& environment);
void RestoreEnvironment();
// The renderer's shadow switch, kept apart from the environment scenes set: off, no light
// casts shadows (for measuring their cost, or a slow machine).
bool shadowsEnabled();
void SetShadowsEnabled(bool enabled);
}  // namespace RenderSettings

}  // namespace cr
