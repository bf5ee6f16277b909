#include "scenes/enemy_marker.h"

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/texture.h"
#include "platform/render/ui.h"
#include "pointer/off_screen_target.h"

namespace scenes {
namespace {

using namespace cr;

// Points the marker at the first enemy of the scene that is not on its way out, after the
// frame's updates and just before the marker paints (it is created first).
class FirstEnemyTarget : public Behaviour {
  CR_TYPE_NAME(FirstEnemyTarget)

 public:
  Ref<OffScreenTarget> marker;

  void LateUpdate() override {
    OffScreenTarget* m = marker.Get();
    if (m == nullptr) return;
    // The first enemy stays the first while it lives: only a lost one needs a new scan,
    // which stops at the first enemy it meets.
    const Node* kept = m->Target.Get();
    if (kept && kept->activeInHierarchy() && !kept->IsDestroying() && kept->CompareTag("Enemy")) {
      return;
    }
    m->Target = nullptr;
    engine().ForEachNode([m](Node& node) {
      if (!node.CompareTag("Enemy") || node.IsDestroying()) return true;
      m->Target = &node;
      return false;
    });
  }
};

// A red disc with a light rim on a clear picture.
TexturePtr Disc() {
  constexpr int n = EnemyMarker::kSize;
  auto texture = std::make_shared<Texture2D>(n, n);
  std::vector<Color32> pixels(n * n, Color32(0, 0, 0, 0));
  const float r = n / 2.0f;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float dx = x + 0.5f - r, dy = y + 0.5f - r;
      const float d2 = dx * dx + dy * dy;
      if (d2 < (r - 1) * (r - 1)) {
        pixels[y * n + x] =
            d2 < (r - 4) * (r - 4) ? Color32(230, 40, 30, 255) : Color32(255, 230, 200, 255);
      }
    }
  }
  texture->SetPixels32(pixels);
  texture->Apply();
  return texture;
}

}  // namespace

void BuildEnemyMarker(Scene& scene) {
  Node& gui = scene.CreateNode("EnemyMarker");
  auto& overlay = gui.AddComponent<OverlayImage>();
  overlay.texture = Disc();
  // The inset centres the picture on the marker's point.
  overlay.pixelInset = {-EnemyMarker::kSize / 2.0f, -EnemyMarker::kSize / 2.0f,
                        static_cast<float>(EnemyMarker::kSize),
                        static_cast<float>(EnemyMarker::kSize)};
  overlay.SetEnabled(false);
  auto& target = gui.AddComponent<FirstEnemyTarget>();
  auto& marker = gui.AddComponent<OffScreenTarget>();
  marker.Gui = &gui;
  target.marker = &marker;
}

}  // namespace scenes
