/*
 * Passes each request from the behaviours to one backend and drops those aimed at a null node, so
 * callers need not test their references first. The backend is looked up anew on each call, so
 * installing another takes effect at once. The two physics queries start from a point instead of a
 * node and are always forwarded.
 */
#include "game/scene_glue.h"

#include "game/scene_parts_builtin.h"
#include "platform/render/color.h"

namespace cr::game {

namespace {
// Not owned; null selects the built-in backend.
ScenePartsBackend* installed = nullptr;
}  // namespace

ScenePartsBackend& SceneParts() { return installed ? *installed : BuiltInSceneParts(); }

// Scopes can nest, since each remembers the backend it replaced. They must end in reverse order,
// and the backend must outlive its scope, because only its address is kept.
ScopedSceneParts::ScopedSceneParts(ScenePartsBackend& backend) : previous_(installed) {
  installed = &backend;
}
ScopedSceneParts::~ScopedSceneParts() { installed = previous_; }

void SetText(Node* node, std::string_view text) {
  if (node) SceneParts().SetText(*node, text);
}
// White stands in for a missing text, so a caller can go on computing with the colour.
Color GetTextColor(Node* node) { return node ? SceneParts().GetTextColor(*node) : Color::white(); }
void SetTextColor(Node* node, const Color& color) {
  if (node) SceneParts().SetTextColor(*node, color);
}
void SetRendererShown(Node* node, bool shown) {
  if (node) SceneParts().SetRendererShown(*node, shown);
}
void SetMainTexture(Node* node, const std::shared_ptr<Texture2D>& texture) {
  if (node) SceneParts().SetMainTexture(*node, texture);
}
void SetSkinnedMeshColor(Node* node, const Color& color) {
  if (node) SceneParts().SetSkinnedMeshColor(*node, color);
}
void PlayState(Node* node, std::string_view state) {
  if (node) SceneParts().PlayState(*node, state);
}
void SetBool(Node* node, std::string_view parameter, bool value) {
  if (node) SceneParts().SetBool(*node, parameter, value);
}
// A null node reads as false, just like a parameter that is off.
bool GetBool(Node* node, std::string_view parameter) {
  return node && SceneParts().GetBool(*node, parameter);
}
// No node is involved here, so the clip is the only thing to test; an empty one never reaches the
// backend.
void PlayOneShotShared(const SoundClip& clip, float volume) {
  if (clip) SceneParts().PlayOneShotShared(clip, volume);
}
void PlayOneShotOn(Node* source, const SoundClip& clip, float volume) {
  if (source && clip) SceneParts().PlayOneShotOn(*source, clip, volume);
}
void SetAgentDestination(Node* node, Vec3 destination) {
  if (node) SceneParts().SetAgentDestination(*node, destination);
}
void SetAgentSpeed(Node* node, float speed) {
  if (node) SceneParts().SetAgentSpeed(*node, speed);
}
void StopAgent(Node* node) {
  if (node) SceneParts().StopAgent(*node);
}
bool AgentEnabled(Node* node) { return node && SceneParts().AgentEnabled(*node); }
// `self` is passed on even when null: it only tells which colliders to ignore, while the cast
// starts from `origin`.
std::optional<DownHit> SphereCastDown(Vec3 origin, float radius, const Node* self) {
  return SceneParts().SphereCastDown(origin, radius, self);
}
std::vector<Node*> OverlapSphere(Vec3 center, float radius) {
  return SceneParts().OverlapSphere(center, radius);
}
void SetConstantForce(Node* node, Vec3 worldForce) {
  if (node) SceneParts().SetConstantForce(*node, worldForce);
}
void SetConstantRelativeForce(Node* node, Vec3 relativeForce) {
  if (node) SceneParts().SetConstantRelativeForce(*node, relativeForce);
}
void SetConstantTorque(Node* node, Vec3 torque) {
  if (node) SceneParts().SetConstantTorque(*node, torque);
}

}  // namespace cr::game
