#pragma once
// Cameras and the screen they draw to. A Camera is a plain component: its conversions
// between world points, screen pixels and rays are math on the node's placement and the
// screen size (Screen::width/height), so they work the same in headless runs.
//
// Stereo: with stereo rendering on (Stereo::SetEnabled, the --stereo option) the window is
// split side by side; a camera aimed at both eyes draws twice, moved by leftEyeOffset and
// rightEyeOffset (in its own axes); a camera aimed at one eye draws only in that half.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/render/camera_math.h"
#include "platform/render/color.h"
#include "platform/render/render_list.h"

namespace cr {

// Skybox clears to the environment's sky gradient (RenderSettings::environment).
enum class CameraClearFlags { SolidColor, Skybox, Depth, Nothing };

class Camera : public Component {
  CR_TYPE_NAME(Camera)
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;  // vertical, degrees; settable at run time
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;  // lower draws first
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Vec4 rect{0, 0, 1, 1};  // viewport as parts of the (eye's) view: x, y, width, height
  StereoEye stereoTargetEye = StereoEye::Both;
  Vec3 leftEyeOffset{-0.032f, 0.0f, 0.0f};
  Vec3 rightEyeOffset{0.032f, 0.0f, 0.0f};
  uint32_t cullingMask = 0xFFFFFFFFu;

  // The enabled camera on a node tagged "MainCamera", else the first enabled camera;
  // nullptr when the loaded scenes have none.
  static Camera* main();
  static std::vector<Camera*> allCameras();

  // Sets both eye offsets from an eye distance (metres): -d/2 and +d/2 along X.
  void SetStereoSeparation(float distance);
  float stereoSeparation() const { return rightEyeOffset.x - leftEyeOffset.x; }

  // Size of this camera's view in pixels (the screen, or one eye's half of it in stereo,
  // times rect).
  float pixelWidth() const;
  float pixelHeight() const;
  float aspect() const;
  CameraPose Pose() const;

  // Screen pixels: origin at the bottom-left of the camera's view, z = distance in front.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ScreenPointToRay(Vec3 screen) const { return ScreenPointToRay(Vec2(screen)); }
  // Viewport: 0..1 across the view.
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Ray ViewportPointToRay(Vec2 viewport) const;
};

enum class ScreenOrientation {
  LandscapeLeft,
  LandscapeRight,
  Portrait,
  PortraitUpsideDown,
  AutoRotation
};

// Side-by-side stereo rendering for a phone viewer, process-wide (the window reads it every
// frame; the privacy gate switches it off and on).
namespace Stereo {
bool enabled();
void SetEnabled(bool enabled);
}  // namespace Stereo

// The screen's orientation, process-wide. A desktop window does not turn: in a portrait
// orientation the game draws into a portrait part of the window (GameViewport) and the
// screen size the behaviours see (Screen::width/height) is that part's.
namespace Screen {
ScreenOrientation orientation();
void SetOrientation(ScreenOrientation orientation);
}  // namespace Screen

bool IsPortrait(ScreenOrientation orientation);

// The part of a window the game draws into, in pixels from the bottom left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};
// Landscape: the whole window. Portrait: a strip centred in a landscape window, as tall as
// the window and shaped like the window turned upright (width = height * height / width);
// a window that is already portrait is used whole.
PixelRect GameViewport(int windowWidth, int windowHeight, ScreenOrientation orientation);

}  // namespace cr
