#include "game/portal.h"

#include "platform/render/renderers.h"

namespace cr::game {

void PortalActive::Update() {
  // A node's renderer may sit on a child that carries the shape (the scenes scale shapes
  // there), so renderers are looked up at or below the node.
  if (Node* fire = portalFire.Get()) {
    if (auto* renderer = fire->GetComponentInChildren<Renderer>(true)) {
      renderer->SetEnabled(PortalActivebool);
    }
  }
  const auto& texture = PortalActivebool ? On : Off;
  auto* renderer = GetComponentInChildren<MeshRenderer>(true);
  if (renderer && renderer->material().mainTexture() != texture) {
    renderer->material().SetMainTexture(texture);
  }
}

}  // namespace cr::game
