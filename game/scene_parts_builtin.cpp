// The built-in backend of the scene parts. Each group of parts drives its component
// library when the build has it (CR_GAME_WITH_<LIBRARY> is 1) and is a quiet no-op
// otherwise, so the rules run on bare scene nodes too.

#include "game/scene_parts_builtin.h"

#include "platform/engine/engine.h"
#include "shell/audio_manager.h"

#if CR_GAME_WITH_PHYSICS
#include "platform/physics/physics.h"
#endif
#if CR_GAME_WITH_NAVIGATION
#include "platform/navigation/navigation.h"
#endif
#if CR_GAME_WITH_ANIMATION
#include "platform/animation/animation.h"
#endif
#if CR_GAME_WITH_RENDER
#include "platform/render/renderers.h"
#endif

namespace cr::game {

namespace {

// Holds no state of its own: each call looks the component up from the node it is given, and a
// missing component means a skipped setter or a default answer from a reader. The overrides in a
// switched group have twins in the #else branch, so a change to a signature or a default has to be
// made in both. Audio has no switch and is passed on in any build.
class BuiltInParts final : public ScenePartsBackend {
 public:
  // ---- render: texts, renderers, materials. A node's renderer may sit on a child that
  // carries the shape (the scenes scale shapes there), so renderers are looked up at or
  // below the node.
#if CR_GAME_WITH_RENDER
  void SetText(Node& node, std::string_view text) override {
    if (auto* mesh = node.GetComponent<TextMesh>()) mesh->text = text;
  }
  Color GetTextColor(Node& node) override {
    auto* mesh = node.GetComponent<TextMesh>();
    // White stands for a missing text too, the same answer as in the build without the render
    // library.
    return mesh ? mesh->color : Color::white();
  }
  void SetTextColor(Node& node, const Color& color) override {
    if (auto* mesh = node.GetComponent<TextMesh>()) mesh->color = color;
  }
  void SetRendererShown(Node& node, bool shown) override {
    if (auto* renderer = node.GetComponentInChildren<Renderer>(true)) renderer->SetEnabled(shown);
  }
  void SetMainTexture(Node& node, const std::shared_ptr<Texture2D>& texture) override {
    auto* renderer = node.GetComponentInChildren<MeshRenderer>(true);
    // Compares first, so a caller may pass the same texture every frame without the material being
    // written again.
    if (renderer && renderer->material().mainTexture() != texture)
      renderer->material().SetMainTexture(texture);
  }
  void SetSkinnedMeshColor(Node& node, const Color& color) override {
    if (auto* skinned = node.GetComponentInChildren<SkinnedMeshRenderer>(true)) {
      if (skinned->material().color() != color) skinned->material().SetColor(color);
    }
  }
#else
  void SetText(Node&, std::string_view) override {}
  Color GetTextColor(Node&) override { return Color::white(); }
  void SetTextColor(Node&, const Color&) override {}
  void SetRendererShown(Node&, bool) override {}
  void SetMainTexture(Node&, const std::shared_ptr<Texture2D>&) override {}
  void SetSkinnedMeshColor(Node&, const Color&) override {}
#endif

  // ---- animation
#if CR_GAME_WITH_ANIMATION
  void PlayState(Node& node, std::string_view state) override {
    if (auto* anim = node.GetComponent<AnimationController>()) anim->Play(state, 0.0f);
  }
  void SetBool(Node& node, std::string_view parameter, bool value) override {
    auto* anim = node.GetComponent<AnimationController>();
    // A controller that does not define the parameter is left alone, so the same call can go to
    // nodes with different controllers.
    if (anim && anim->HasParameter(parameter)) anim->SetBool(parameter, value);
  }
  bool GetBool(Node& node, std::string_view parameter) override {
    auto* anim = node.GetComponent<AnimationController>();
    // False covers three cases: no controller, no such parameter, or a parameter that is off.
    return anim && anim->HasParameter(parameter) && anim->GetBool(parameter);
  }
#else
  void PlayState(Node&, std::string_view) override {}
  void SetBool(Node&, std::string_view, bool) override {}
  bool GetBool(Node&, std::string_view) override { return false; }
#endif

  // ---- audio
  void PlayOneShotShared(const SoundClip& clip, float volume) override {
    AudioManager::PlayShared(clip, volume);
  }
  void PlayOneShotOn(Node& node, const SoundClip& clip, float volume) override {
    if (auto* source = node.GetComponent<AudioSource>()) source->PlayOneShot(clip, volume);
  }

  // ---- navigation
#if CR_GAME_WITH_NAVIGATION
  void SetAgentDestination(Node& node, Vec3 destination) override {
    if (auto* agent = node.GetComponent<NavAgent>()) agent->SetDestination(destination);
  }
  void SetAgentSpeed(Node& node, float speed) override {
    if (auto* agent = node.GetComponent<NavAgent>()) agent->speed = speed;
  }
  void StopAgent(Node& node) override {
    if (auto* agent = node.GetComponent<NavAgent>()) agent->SetStopped(true);
  }
  bool AgentEnabled(Node& node) override {
    auto* agent = node.GetComponent<NavAgent>();
    return agent && agent->isActiveAndEnabled();
  }
#else
  void SetAgentDestination(Node&, Vec3) override {}
  void SetAgentSpeed(Node&, float) override {}
  void StopAgent(Node&) override {}
  bool AgentEnabled(Node&) override { return false; }
#endif

  // ---- physics
#if CR_GAME_WITH_PHYSICS
  std::optional<DownHit> SphereCastDown(Vec3 origin, float radius, const Node* self) override {
    // A cast that starts inside the caster's own colliders does not hit them; one that
    // starts just outside could, so such a hit is passed over once, going on from below it.
    Vec3 from = origin;
    // Two casts at most: the second is made only when the first met the caster's own hierarchy.
    for (int attempt = 0; attempt < 2; ++attempt) {
      RaycastHit hit;
      if (!Physics::SphereCast(from, radius, kDown, hit)) return std::nullopt;
      Node* found = hit.node.Get();
      // The distance is counted from the original origin, whichever cast found the hit. With
      // origin.y at 10 and a second cast from 7, a hit at distance 4 gives 10 - 7 + 4 = 7.
      const float travelled = origin.y - from.y + hit.distance;
      // With no self every hit is accepted. So is a hit whose node reference is empty, which is
      // returned as a null node the caller must check for.
      if (!(self && found && found->transform().IsChildOf(self->transform()))) {
        return DownHit{travelled, found};
      }
      // Goes on one sphere diameter and a hair below the hit: radius 0.5 and travelled 2 start the
      // next cast 3.001 below origin.
      from = origin + kDown * (travelled + radius * 2.0f + 1e-3f);
    }
    return std::nullopt;
  }
  std::vector<Node*> OverlapSphere(Vec3 center, float radius) override {
    std::vector<Node*> out;
    // One entry per collider: a node with two colliders in the sphere appears twice, so a caller
    // that counts or damages nodes has to allow for repeats.
    for (Collider* c : Physics::OverlapSphere(center, radius)) out.push_back(&c->node());
    return out;
  }
  void SetConstantForce(Node& node, Vec3 force) override {
    // Replaces the stored force rather than adding to it. The three setters write separate fields,
    // so they can be called in any order.
    if (auto* steady = node.GetComponent<SteadyForce>()) steady->force = force;
  }
  void SetConstantRelativeForce(Node& node, Vec3 force) override {
    if (auto* steady = node.GetComponent<SteadyForce>()) steady->relativeForce = force;
  }
  void SetConstantTorque(Node& node, Vec3 torque) override {
    if (auto* steady = node.GetComponent<SteadyForce>()) steady->torque = torque;
  }
#else
  std::optional<DownHit> SphereCastDown(Vec3, float, const Node*) override { return std::nullopt; }
  std::vector<Node*> OverlapSphere(Vec3, float) override { return {}; }
  void SetConstantForce(Node&, Vec3) override {}
  void SetConstantRelativeForce(Node&, Vec3) override {}
  void SetConstantTorque(Node&, Vec3) override {}
#endif
};

}  // namespace

ScenePartsBackend& BuiltInSceneParts() {
  // Built on the first call and kept until the program ends; callers borrow the one instance and
  // must not delete it.
  static BuiltInParts parts;
  return parts;
}

}  // namespace cr::game
