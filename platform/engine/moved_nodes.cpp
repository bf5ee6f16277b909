// The engine's list of moved nodes, for mirrors of placements such as the physics world.
#include "platform/engine/engine.h"

namespace cr {

// A node below another listed node moved with it: only the topmost ones are handed over,
// so a mirror walks every moved subtree once.
void Engine::TakeMovedNodes(std::vector<Ref<Node>>& out) {
  const auto ancestorListed = [](const Node& node) {
    for (const Node* n = node.parent(); n; n = n->parent()) {
      if (n->moveListed_) return true;
    }
    return false;
  };
  out.clear();
  for (const Ref<Node>& ref : moved_) {
    Node* node = ref.Get();
    if (node && !ancestorListed(*node)) out.push_back(ref);
  }
  for (const Ref<Node>& ref : moved_) {
    if (Node* node = ref.Get()) node->moveListed_ = false;
  }
  moved_.clear();
}

}  // namespace cr
