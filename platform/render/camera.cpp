/*
 * Finds the active cameras through the current engine and converts points for them. Each
 * conversion takes a snapshot of the node's placement with Pose(), adds the view size, and passes
 * both to the free functions of camera_math. The stereo flag and the orientation are process-wide
 * atomics; turning stereo on halves pixelWidth() and so changes the aspect and the conversions at
 * once.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/engine.h"

namespace cr {
namespace {
std::atomic<bool> g_stereo{false};
std::atomic<ScreenOrientation> g_orientation{ScreenOrientation::LandscapeLeft};

// Without a current engine the size falls back to 1280x720, so a camera's view size still has a
// usable value.
float ScreenW() { return static_cast<float>(Engine::TryCurrent() ? Screen::width() : 1280); }
float ScreenH() { return static_cast<float>(Engine::TryCurrent() ? Screen::height() : 720); }
}  // namespace

bool Stereo::enabled() { return g_stereo.load(); }
void Stereo::SetEnabled(bool enabled) { g_stereo.store(enabled); }
ScreenOrientation Screen::orientation() { return g_orientation.load(); }
void Screen::SetOrientation(ScreenOrientation o) { g_orientation.store(o); }

bool IsPortrait(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

PixelRect GameViewport(int w, int h, ScreenOrientation o) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  // A square window counts as upright here and is used whole.
  if (!IsPortrait(o) || h >= w) return {0, 0, w, h};
  // A 1280x720 window in portrait gives 720 * 720 / 1280 = 405 pixels, placed at x = (1280 - 405)
  // / 2 = 437. The clamps above keep the divisor from being zero, and the product is taken in
  // double so it cannot overflow an int.
  const int width = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * h / w)));
  return {(w - width) / 2, 0, width, h};
}

Camera* Camera::main() {
  Engine* e = Engine::TryCurrent();
  if (!e) return nullptr;
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  e->ForEachNode([&](Node& n) {
    for (Camera* c : n.GetComponents<Camera>()) {
      if (!c->isActiveAndEnabled()) continue;
      // Kept as the fallback rather than returned, since a tagged camera may still turn up on a
      // later node.
      if (!first) first = c;
      if (n.CompareTag(kMainCameraTag)) {
        tagged = c;
        return false;
      }
    }
    return true;
  });
  return tagged ? tagged : first;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  if (Engine* e = Engine::TryCurrent()) {
    for (Camera* c : e->FindObjectsOfType<Camera>()) {
      if (c->isActiveAndEnabled()) out.push_back(c);
    }
  }
  return out;
}

void Camera::SetStereoSeparation(float d) {
  leftEyeOffset = Vec3(-d * 0.5f, 0, 0);
  rightEyeOffset = Vec3(d * 0.5f, 0, 0);
}

// In stereo each eye's view is one half of the screen, side by side.
float Camera::pixelWidth() const { return ScreenW() * (Stereo::enabled() ? 0.5f : 1.0f) * rect.z; }
float Camera::pixelHeight() const { return ScreenH() * rect.w; }
float Camera::aspect() const {
  float h = pixelHeight();
  // A view without height reports 1 instead of dividing by zero. In stereo a full 1280x720 view
  // has an aspect of 640 / 720, about 0.89.
  return h > 0 ? pixelWidth() / h : 1.0f;
}

CameraPose Camera::Pose() const {
  CameraPose p;
  p.position = transform().position();
  p.rotation = transform().rotation();
  p.fieldOfView = fieldOfView;
  p.nearClip = nearClipPlane;
  p.farClip = farClipPlane;
  return p;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  // The cr:: prefix is needed: the member of the same name hides the free function inside the
  // class.
  return cr::WorldToScreenPoint(Pose(), pixelWidth(), pixelHeight(), world);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  return cr::ScreenToWorldPoint(Pose(), pixelWidth(), pixelHeight(), screen);
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  return cr::ScreenPointToRay(Pose(), pixelWidth(), pixelHeight(), screen);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Vec3 s = WorldToScreenPoint(world);
  float w = pixelWidth(), h = pixelHeight();
  // Only x and y are scaled to the view; z stays the distance in front of the camera.
  return {w > 0 ? s.x / w : 0.0f, h > 0 ? s.y / h : 0.0f, s.z};
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const {
  return cr::ViewportPointToRay(Pose(), aspect(), viewport);
}

}  // namespace cr
