/*
 * Places an overlay marker near the window's border, in the direction of a target that is out of
 * view. Start saves the marker's authored inset, and Paint adds it to the border point that
 * MarkerPosition computes. The marker is hidden while the target is in view or something needed is
 * missing.
 */
#include "pointer/off_screen_target.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/ui.h"

namespace cr {
namespace {

constexpr float kQuarterTurn = 1.5707964f;

OverlayImage* Marker(const Ref<Node>& gui) {
  Node* n = gui.Get();
  return n ? n->GetComponent<OverlayImage>() : nullptr;
}

}  // namespace

void OffScreenTarget::Start() {
  if (OverlayImage* overlay = Marker(Gui)) {
    _draw = overlay->pixelInset;
    _pixelInset = {_draw.x, _draw.y};
  }
}

bool OffScreenTarget::MarkerPosition(Vec3 screenPos, float w, float h, Vec2& out) {
  if (screenPos.z > 0 && screenPos.x > 0 && screenPos.x < w && screenPos.y > 0 && screenPos.y < h) {
    return false;
  }
  // Projection mirrors a point behind the camera through the centre, so the sign is flipped to
  // point the right way.
  if (screenPos.z < 0) screenPos = -screenPos;
  const Vec3 center{w / 2, h / 2, 0};
  screenPos -= center;
  const float angle = std::atan2(screenPos.y, screenPos.x) - kQuarterTurn;
  const float cos = std::cos(angle);
  const float sin = -std::sin(angle);
  const float m = cos / sin;  // the slope y / x of the direction
  const Vec3 b = center * kBoundsFraction;
  // A positive cos means the target lies above the centre, so the line is cut at the top edge,
  // otherwise at the bottom. With b = (360, 270) and m = 0.5 the cut is at x = 540, beyond the
  // side, so the step below gives (360, 180).
  screenPos = cos > 0 ? Vec3(b.y / m, b.y, 0) : Vec3(-b.y / m, -b.y, 0);
  if (screenPos.x > b.x) {
    screenPos = {b.x, b.x * m, 0};
  } else if (screenPos.x < -b.x) {
    screenPos = {-b.x, -b.x * m, 0};
  }
  screenPos += center;
  out = {screenPos.x, screenPos.y};
  return true;
}

void OffScreenTarget::Paint() {
  OverlayImage* overlay = Marker(Gui);
  Node* target = Target.Get();
  Camera* camera = Camera::main();
  if (overlay == nullptr || target == nullptr || camera == nullptr) {
    if (overlay) overlay->SetEnabled(false);
    return;
  }
  const Vec3 screenPos = camera->WorldToScreenPoint(target->transform().position());
  Vec2 at;
  if (!MarkerPosition(screenPos, static_cast<float>(Screen::width()),
                      static_cast<float>(Screen::height()), at)) {
    overlay->SetEnabled(false);
    return;
  }
  _draw.x = at.x + _pixelInset.x;
  _draw.y = at.y + _pixelInset.y;
  overlay->pixelInset = _draw;
  overlay->SetEnabled(true);
}

}  // namespace cr
