#pragma once
// Templates: builder functions that make a fresh subtree. Instantiate (engine.h) creates the
// root node (named "<name>(Clone)"), runs the builder on it with Awake held back until
// the builder returns, places it, and wakes the new components.
//
//   cr::Template coin{"Coin", [](cr::Node& root) {
//     root.AddComponent<Coin>().value = 5;
//     root.CreateChild("Sparkle").AddComponent<Sparkle>();
//   }};
//   cr::Instantiate(coin, position, rotation);

#include <functional>
#include <string>

namespace cr {

class Node;

struct Template {
  Template() = default;
  Template(std::string n, std::function<void(Node& root)> b)
      : name(std::move(n)), build(std::move(b)) {}
  std::string name;
  std::function<void(Node& root)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace cr
