#pragma once
// The few things the game's behaviours ask of the render, animation, audio, physics and
// navigation components, each reached through the scene node that carries the component.
//
// The behaviours call the free functions below; those forward to one ScenePartsBackend.
// The built-in backend drives the real components when the component libraries are
// built and is quiet otherwise; tests install a recording backend (ScopedSceneParts) to
// watch what the rules asked for. A node without the component is skipped quietly: the
// rules then go on as if the effect had happened (a caption without text, a model without
// animation).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/math.h"
#include "platform/render/color.h"

namespace cr {
class Node;
class Texture2D;
}  // namespace cr

namespace cr::game {

// A sound effect.
using SoundClip = AudioClipRef;

// What a sphere cast straight down found.
struct DownHit {
  float distance = 0;
  Node* node = nullptr;
};

class ScenePartsBackend {
 public:
  virtual ~ScenePartsBackend() = default;

  // 3D text.
  virtual void SetText(Node& node, std::string_view text) = 0;
  virtual Color GetTextColor(Node& node) = 0;
  virtual void SetTextColor(Node& node, const Color& color) = 0;
  // Renderers and materials.
  virtual void SetRendererShown(Node& node, bool shown) = 0;
  virtual void SetMainTexture(Node& node, const std::shared_ptr<Texture2D>& texture) = 0;
  // The colour of the first skinned mesh at or below node.
  virtual void SetSkinnedMeshColor(Node& node, const Color& color) = 0;
  // Animation controllers.
  virtual void PlayState(Node& node, std::string_view state) = 0;  // from its start
  virtual void SetBool(Node& node, std::string_view parameter, bool value) = 0;
  virtual bool GetBool(Node& node, std::string_view parameter) = 0;
  // Sound: through the shared sound player, or on a node's own sound source.
  virtual void PlayOneShotShared(const SoundClip& clip, float volume) = 0;
  virtual void PlayOneShotOn(Node& source, const SoundClip& clip, float volume) = 0;
  // Path-following agents.
  virtual void SetAgentDestination(Node& node, Vec3 destination) = 0;
  virtual void SetAgentSpeed(Node& node, float speed) = 0;
  virtual void StopAgent(Node& node) = 0;
  virtual bool AgentEnabled(Node& node) = 0;
  // Physics queries, answering the nodes of the colliders found. The cast ignores the
  // caster's own colliders (those at or below `self`).
  virtual std::optional<DownHit> SphereCastDown(Vec3 origin, float radius, const Node* self) = 0;
  virtual std::vector<Node*> OverlapSphere(Vec3 center, float radius) = 0;
  // The constant-force component of node: world force, body-relative force, torque.
  virtual void SetConstantForce(Node& node, Vec3 worldForce) = 0;
  virtual void SetConstantRelativeForce(Node& node, Vec3 relativeForce) = 0;
  virtual void SetConstantTorque(Node& node, Vec3 torque) = 0;
};

// The backend in use: the installed one, or the built-in one.
ScenePartsBackend& SceneParts();

// Installs a backend for its lifetime (tests).
class ScopedSceneParts {
 public:
  explicit ScopedSceneParts(ScenePartsBackend& backend);
  ~ScopedSceneParts();
  ScopedSceneParts(const ScopedSceneParts&) = delete;
  ScopedSceneParts& operator=(const ScopedSceneParts&) = delete;

 private:
  ScenePartsBackend* previous_;
};

// ---- the calls the behaviours make; a null node does nothing (reads give defaults)
void SetText(Node* node, std::string_view text);
Color GetTextColor(Node* node);
void SetTextColor(Node* node, const Color& color);
void SetRendererShown(Node* node, bool shown);
void SetMainTexture(Node* node, const std::shared_ptr<Texture2D>& texture);
void SetSkinnedMeshColor(Node* node, const Color& color);
void PlayState(Node* node, std::string_view state);
void SetBool(Node* node, std::string_view parameter, bool value);
bool GetBool(Node* node, std::string_view parameter);
void PlayOneShotShared(const SoundClip& clip, float volume);
void PlayOneShotOn(Node* source, const SoundClip& clip, float volume = 1);
void SetAgentDestination(Node* node, Vec3 destination);
void SetAgentSpeed(Node* node, float speed);
void StopAgent(Node* node);
bool AgentEnabled(Node* node);
std::optional<DownHit> SphereCastDown(Vec3 origin, float radius, const Node* self);
std::vector<Node*> OverlapSphere(Vec3 center, float radius);
void SetConstantForce(Node* node, Vec3 worldForce);
void SetConstantRelativeForce(Node* node, Vec3 relativeForce);
void SetConstantTorque(Node* node, Vec3 torque);

}  // namespace cr::game
