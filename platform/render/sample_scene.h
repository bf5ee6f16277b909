#pragma once
// A small scene that shows what the renderer draws: a red cube in the middle of the view on
// a grey floor, a directional light, a white caption at the top left of the screen, a green
// progress bar at the bottom, a 3D text over the cube and a few particles. The window tests
// render it and check known pixels.

#include "platform/render/color.h"

namespace cr {

class Scene;

struct RenderSample {
  static constexpr const char* kSceneName = "render-sample";
  static constexpr const char* kCaption = "Castle Reach";
  // The caption's rectangle (screen pixels from the bottom-left) at a 640 x 360 screen is
  // placed from the top: kCaptionLeft pixels in, kCaptionTop pixels down, kCaptionSize tall.
  static constexpr float kCaptionLeft = 16;
  static constexpr float kCaptionTop = 12;
  static constexpr float kCaptionSize = 40;
  static constexpr float kBarHeight = 16;
  static constexpr float kBarFill = 0.5f;
};

// Builds the sample into a scene; the screen size is read from the engine (Screen::width,
// Screen::height) to place the caption from the top.
void BuildRenderSample(Scene& scene);

}  // namespace cr
