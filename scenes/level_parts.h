#pragma once
// Building blocks of the scenes: shapes that are seen, touched and walked on, texts,
// animation controllers, agents and sounds, each added to a node in one call.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"
#include "platform/render/color.h"

namespace cr {
class Engine;
class Node;
class Texture2D;
}  // namespace cr

namespace scenes {

using cr::Color;
using cr::Vec3;

// A visible box or sphere (size: edge lengths; a sphere uses size.x as its diameter).
void AddBoxMesh(cr::Node& node, Vec3 size, Color color, Vec3 center = Vec3(0));
void AddSphereMesh(cr::Node& node, float diameter, Color color, Vec3 center = Vec3(0));
// The enemy's tinted body: a box mesh whose colour the enemy's hit points tint.
void AddSkinnedBox(cr::Node& node, Vec3 size, Color color, Vec3 center = Vec3(0));
// Colliders.
void AddBoxCollider(cr::Node& node, Vec3 size, bool trigger, Vec3 center = Vec3(0));
void AddSphereCollider(cr::Node& node, float radius, bool trigger, Vec3 center = Vec3(0));
void AddRigidBody(cr::Node& node, float mass, bool gravity, bool kinematic, float drag = 0);
void AddConstantForce(cr::Node& node);
// Ground that agents walk on: the top face of a box of the given size.
void AddWalkable(cr::Node& node, Vec3 size);
// 3D text, centred on the node, one line `height` metres tall.
void AddText(cr::Node& node, const std::string& text, float height, Color color);
// A 3D text that shows the loaded language's text of `key`, written again whenever another
// language loads.
class LocalizedCaption : public cr::Behaviour {
  CR_TYPE_NAME(LocalizedCaption)
 public:
  std::string key;

  void Update() override;

 private:
  std::string shownLanguage_;
  bool shown_ = false;
};
void AddLocalizedText(cr::Node& node, const std::string& key, float height, Color color);

// A small texture of one colour.
std::shared_ptr<cr::Texture2D> FlatTexture(Color color);

// Animation: named states with a length in seconds, whether they loop, the state that
// follows a one-shot state, and events at marked times.
struct StateEvent {
  float time = 0;
  std::string message;
};
// A pose of the animated node (or of the node at `path` below it) relative to its rest: a
// looping state, or a one-shot state that hands over to a `next` one, swings into it and
// back; a one-shot state without a next one moves into it and holds it.
struct PoseDef {
  std::string path;
  Vec3 euler{0, 0, 0};  // degrees
  Vec3 offset{0, 0, 0};
  Vec3 scale{1, 1, 1};
};
struct StateDef {
  std::string name;
  float length = 1;
  bool loop = false;
  std::string next;  // after a one-shot state; empty: stay on its last frame
  std::vector<StateEvent> events;
  std::vector<PoseDef> poses;
};
// A change of state when a boolean parameter takes a value, from one state (or from any
// state when `from` is empty).
struct TransitionDef {
  std::string from;
  std::string parameter;
  bool value = true;
  std::string to;
};
void AddController(cr::Node& node, const std::string& defaultState, std::vector<StateDef> states,
                   std::vector<TransitionDef> transitions = {});

// A path-following agent, and the walkable mesh's settings for agents of the level's size.
inline constexpr float kAgentRadius = 0.04f;
void AddAgent(cr::Node& node, float speed, float radius, float height);
void ConfigureNavigation(cr::Engine& engine);

// Sounds: one of the game's effects by name ("hit", "explosion", "castle_damage",
// "game_over", ...; made once and shared), and a sound source on a node.
cr::AudioClipRef Effect(const std::string& name);
void AddSoundSource(cr::Node& node);

}  // namespace scenes
