#pragma once
// What one frame draws, gathered from the scene: the renderer reads this list and nothing
// else, so it never touches scene objects. Items hold shared references to the meshes,
// materials, textures and fonts they draw for the length of the frame.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "platform/render/camera_math.h"
#include "platform/render/color.h"
#include "platform/render/font.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace cr {

enum class StereoEye { Both, Left, Right };

struct CameraItem {
  CameraPose pose;
  glm::vec4 viewport{0, 0, 1, 1};  // x, y, width, height as parts of the eye's view
  Color background{0.19f, 0.30f, 0.47f, 1.0f};
  bool clear = true;
  float depth = 0;  // lower draws first
  StereoEye eye = StereoEye::Both;
  // Offsets of each eye from the camera, in the camera's own axes (metres).
  glm::vec3 leftEyeOffset{-0.032f, 0.0f, 0.0f};
  glm::vec3 rightEyeOffset{0.032f, 0.0f, 0.0f};
  uint32_t cullingMask = 0xFFFFFFFFu;
  bool sky = false;  // cleared to the environment's sky gradient instead of `background`
};

enum class LightKind { Directional, Point };

struct LightItem {
  LightKind kind = LightKind::Directional;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // where the light shines (directional)
  Color color = Color::white();            // times intensity
  float range = 10.0f;
  bool shadows = false;  // a directional light: casts the frame's shadow map
};

inline constexpr int kMaxPointLights = 4;

// The frame's sky, fog and shadow map.
struct RenderEnvironment {
  // Shadows of the key light, when it casts them: one map over a fixed square of the world
  // (the play area), so the map does not follow the head and its texels stay put.
  bool shadows = true;
  glm::vec3 shadowCenter{0.0f};
  float shadowRadius = 10.0f;  // half the side of the square, metres
  int shadowResolution = 2048;
  // The gradient of cameras that clear to the sky: straight up, at the horizon, straight down.
  Color skyZenith{0.25f, 0.45f, 0.80f, 1.0f};
  Color skyHorizon{0.75f, 0.85f, 0.95f, 1.0f};
  Color skyGround{0.35f, 0.38f, 0.40f, 1.0f};
  // Linear fog of lit and unlit meshes by their distance from the eye.
  bool fog = false;
  Color fogColor{0.75f, 0.85f, 0.95f, 1.0f};
  float fogStart = 10.0f;
  float fogEnd = 60.0f;
};

struct MeshItem {
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<const Material> material;
  glm::mat4 world{1.0f};
  int layer = 0;
  // A skinned mesh's bone palette (world already in it: `world` is then the identity).
  std::shared_ptr<const std::vector<glm::mat4>> palette;
  bool castShadows = true;  // drawn into the key light's shadow map
};

// A text in the world: the layout in line heights, mapped to world space by `world`.
struct TextItem {
  std::shared_ptr<const Font> font;
  TextLayout layout;
  glm::mat4 world{1.0f};
  Color color = Color::white();
  int layer = 0;
};

// A camera-facing square (one particle).
struct BillboardItem {
  glm::vec3 center{0.0f};
  float size = 0.1f;
  float rotation = 0.0f;  // degrees about the view axis
  Color color = Color::white();
};

struct BillboardBatch {
  std::shared_ptr<const Material> material;  // texture and blend mode; may be null
  std::vector<BillboardItem> items;
  int layer = 0;
};

// A camera-facing strip through points (trails and wide lines).
struct RibbonItem {
  std::shared_ptr<const Material> material;
  std::vector<glm::vec3> points;
  std::vector<float> widths;  // per point
  std::vector<Color> colors;  // per point
  int layer = 0;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// A picture on the screen, placed by a pixel rectangle (origin at the bottom-left).
struct OverlayItem {
  glm::vec4 rect{0, 0, 0, 0};                // x, y, width, height in pixels
  std::shared_ptr<const Texture2D> texture;  // null: plain colour
  glm::vec4 uvRect{0, 0, 1, 1};              // part of the texture shown
  Color color = Color::white();
  float fillAmount = 1.0f;
  FillMethod fillMethod = FillMethod::Horizontal;
  int order = 0;
};

// A text on the screen; the layout's origin (its anchor) sits at `position` in pixels.
struct OverlayText {
  std::shared_ptr<const Font> font;
  TextLayout layout;
  glm::vec2 position{0.0f};
  float lineHeight = 24.0f;  // pixels
  Color color = Color::white();
  int order = 0;
};

struct RenderList {
  bool stereo = false;
  std::vector<CameraItem> cameras;
  // Empty: a default key light from above. Only the first directional light and the first
  // kMaxPointLights point lights are used.
  std::vector<LightItem> lights;
  Color ambient{0.45f, 0.45f, 0.45f, 1.0f};
  RenderEnvironment environment;
  std::vector<MeshItem> meshes;
  std::vector<TextItem> texts;
  std::vector<BillboardBatch> billboards;
  std::vector<RibbonItem> ribbons;
  std::vector<OverlayItem> overlays;
  std::vector<OverlayText> overlayTexts;

  void Clear() { *this = RenderList{}; }
};

}  // namespace cr
