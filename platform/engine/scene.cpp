/*
 * Keeps a list of named scene builders and the root nodes of a scene. An entry's index is its
 * position in the list, so a scene can be looked up by number or by its unique name. A Scene owns
 * its roots and finds nodes by a path with slashes.
 */
#include "platform/engine/scene.h"

#include <charconv>
#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/node.h"

namespace cr {

int SceneList::Add(std::string name, SceneBuilder build) {
  if (name.empty()) throw std::invalid_argument("a scene needs a name");
  if (Find(std::string_view(name))) throw std::invalid_argument("scene name used twice: " + name);
  int index = static_cast<int>(entries_.size());
  entries_.push_back({index, std::move(name), std::move(build)});
  return index;
}

const SceneEntry* SceneList::Find(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

const SceneEntry* SceneList::Find(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const SceneEntry* SceneList::FindByIndexOrName(std::string_view text) const {
  int index = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), index);
  // The whole text must be a number: "2" means index 2, while "2b" is looked up as a name. A
  // number out of range gives null and is not retried as a name.
  if (err == std::errc() && end == text.data() + text.size() && !text.empty()) return Find(index);
  return Find(text);
}

Scene::Scene(Engine& engine, int index, std::string name)
    : engine_(&engine), index_(index), name_(std::move(name)) {}

Scene::~Scene() = default;

Node& Scene::CreateNode(std::string name) {
  auto node = std::make_unique<Node>(*engine_, std::move(name));
  Node& n = *node;
  n.scene_ = this;
  roots_.push_back(std::move(node));
  return n;
}

Node* Scene::FindRoot(std::string_view name) const {
  size_t slash = name.find('/');
  std::string_view head = name.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name() != head) continue;
    if (slash == std::string_view::npos) return r.get();
    // For "A/B/C" this asks root "A" for "B/C". If that fails, the search goes on, as another root
    // may share the name.
    if (Node* n = r->FindChild(name.substr(slash + 1))) return n;
  }
  return nullptr;
}

}  // namespace cr
