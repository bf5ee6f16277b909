// Finding nodes by name, path and tag in the active and the persistent scene.
#include "platform/engine/engine.h"

namespace cr {

namespace {
// Depth-first walk, parent before children. An inactive node returns true, so its whole subtree is
// skipped but the walk goes on with its siblings; false means the visitor asked to stop and ends
// the walk at every level.
bool Visit(Node& n, const std::function<bool(Node&)>& visit, bool includeInactive) {
  if (!includeInactive && !n.activeInHierarchy()) return true;
  if (!visit(n)) return false;
  for (size_t i = 0; i < n.children().size(); ++i) {
    if (!Visit(*n.children()[i], visit, includeInactive)) return false;
  }
  return true;
}
}  // namespace

void Engine::ForEachNode(const std::function<bool(Node&)>& visit, bool includeInactive) const {
  // The active scene comes first, so Find and FindWithTag prefer its nodes over persistent ones.
  for (const Scene* scene : {active_.get(), persistent_.get()}) {
    for (size_t i = 0; i < scene->roots_.size(); ++i) {
      if (!Visit(*scene->roots_[i], visit, includeInactive)) return;
    }
  }
}

Node* Engine::Find(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return nullptr;
  if (nameOrPath.find('/') != std::string_view::npos) {
    // A slash selects path lookup and one leading slash is dropped: "/Room/Door" is looked up as
    // "Room/Door". An inactive match in the active scene still lets the persistent scene answer.
    std::string_view path = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
    for (const Scene* scene : {active_.get(), persistent_.get()}) {
      if (Node* n = scene->FindRoot(path); n && n->activeInHierarchy()) return n;
    }
    return nullptr;
  }
  Node* found = nullptr;
  ForEachNode([&](Node& n) {
    // Returning false on the first match ends the walk.
    if (n.name() == nameOrPath) found = &n;
    return !found;
  });
  return found;
}

Node* Engine::FindWithTag(std::string_view tag) const {
  Node* found = nullptr;
  ForEachNode([&](Node& n) {
    if (n.CompareTag(tag)) found = &n;
    return !found;
  });
  return found;
}

std::vector<Node*> Engine::FindNodesWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  ForEachNode([&](Node& n) {
    if (n.CompareTag(tag)) out.push_back(&n);
    return true;
  });
  return out;
}

}  // namespace cr
