/*
 * Decides when a shop tower shows its blocked sign: trigger callbacks record contact in touching,
 * and Update sets the sign from that and the tower's placed state.
 */
#include "game/tower_marks.h"

#include "game/tower_enabled.h"
#include "platform/engine/node.h"

namespace cr::game {
namespace {

bool Blocks(const ColliderBase& other) {
  // Triggers do not count, so the wider zones of two towers may overlap.
  return !other.isTrigger &&
         (other.node().CompareTag("ObjForTouch") || other.node().CompareTag("Tower"));
}

void Show(const Ref<Node>& sign, bool shown) {
  if (Node* node = sign.Get(); node && node->activeSelf() != shown) node->SetActive(shown);
}

}  // namespace

void SetLayerBelow(Node& node, int layer) {
  node.SetLayer(layer);
  for (const auto& child : node.children()) SetLayerBelow(*child, layer);
}

void TowerTouchingSomething::OnTriggerStay(ColliderBase& other) {
  Show(NOobj, false);
  if (Blocks(other)) touching = true;
}

void TowerTouchingSomething::OnTriggerExit(ColliderBase& other) {
  // Leaving one blocker clears the flag even if another still touches; the next OnTriggerStay for
  // that one sets it again.
  if (Blocks(other)) touching = false;
}

void TowerTouchingSomething::Update() {
  const auto* tower = GetComponent<TowerEnabled>();
  const bool placed = tower && tower->enable;
  Show(NOobj, !placed && touching);
}

}  // namespace cr::game
