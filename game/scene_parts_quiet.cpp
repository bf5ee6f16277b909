// The built-in backend while the component libraries are not built: every call is a quiet
// no-op and every read answers its default, so the rules run on bare scene nodes.

#include "game/scene_parts_builtin.h"

namespace cr::game {

namespace {

class QuietParts final : public ScenePartsBackend {
 public:
  void SetText(Node&, std::string_view) override {}
  Color GetTextColor(Node&) override { return Color::white(); }
  void SetTextColor(Node&, const Color&) override {}
  void SetRendererShown(Node&, bool) override {}
  void SetMainTexture(Node&, const std::shared_ptr<Texture2D>&) override {}
  void SetSkinnedMeshColor(Node&, const Color&) override {}
  void PlayState(Node&, std::string_view) override {}
  void SetBool(Node&, std::string_view, bool) override {}
  bool GetBool(Node&, std::string_view) override { return false; }
  void PlayOneShotShared(const SoundClip&, float) override {}
  void PlayOneShotOn(Node&, const SoundClip&, float) override {}
  void SetAgentDestination(Node&, Vec3) override {}
  void SetAgentSpeed(Node&, float) override {}
  void StopAgent(Node&) override {}
  bool AgentEnabled(Node&) override { return false; }
  std::optional<DownHit> SphereCastDown(Vec3, float, const Node*) override { return std::nullopt; }
  std::vector<Node*> OverlapSphere(Vec3, float) override { return {}; }
  void SetConstantForce(Node&, Vec3) override {}
  void SetConstantRelativeForce(Node&, Vec3) override {}
  void SetConstantTorque(Node&, Vec3) override {}
};

}  // namespace

ScenePartsBackend& BuiltInSceneParts() {
  static QuietParts parts;
  return parts;
}

}  // namespace cr::game
