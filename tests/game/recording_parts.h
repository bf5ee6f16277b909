#pragma once
// A scene-parts backend for the tests: it keeps what the rules asked of each node in a
// small component on that node (so the record lives and dies with the node), and answers
// the physics queries from the nodes a test lists as colliders.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/scene_glue.h"
#include "platform/engine/engine.h"

namespace cr::game::testing {

class PartsRecord : public Component {
 public:
  std::string text;
  Color textColor = Color::white();
  bool shown = true;
  std::shared_ptr<Texture2D> texture;
  std::optional<Color> tint;
  std::vector<std::string> played;  // animation states, in order
  std::map<std::string, bool, std::less<>> bools;
  bool agentEnabled = true;
  bool agentStopped = false;
  std::optional<Vec3> destination;
  float agentSpeed = -1;
  Vec3 force{0, 0, 0}, relativeForce{0, 0, 0}, torque{0, 0, 0};
  std::vector<float> soundVolumes;
};

class RecordingParts final : public ScenePartsBackend {
 public:
  // The record of a node (made on first use).
  static PartsRecord& Of(Node& node) {
    if (auto* r = node.GetComponent<PartsRecord>()) return *r;
    return node.AddComponent<PartsRecord>();
  }

  void SetText(Node& n, std::string_view text) override { Of(n).text = text; }
  Color GetTextColor(Node& n) override { return Of(n).textColor; }
  void SetTextColor(Node& n, const Color& c) override { Of(n).textColor = c; }
  void SetRendererShown(Node& n, bool shown) override { Of(n).shown = shown; }
  void SetMainTexture(Node& n, const std::shared_ptr<Texture2D>& t) override { Of(n).texture = t; }
  void SetSkinnedMeshColor(Node& n, const Color& c) override { Of(n).tint = c; }
  void PlayState(Node& n, std::string_view state) override { Of(n).played.emplace_back(state); }
  void SetBool(Node& n, std::string_view p, bool v) override { Of(n).bools[std::string(p)] = v; }
  bool GetBool(Node& n, std::string_view p) override {
    const auto& bools = Of(n).bools;
    auto it = bools.find(p);
    return it != bools.end() && it->second;
  }
  void PlayOneShotShared(const SoundClip& clip, float volume) override {
    sharedSounds.push_back({clip->name, volume});
  }
  void PlayOneShotOn(Node& n, const SoundClip&, float volume) override {
    Of(n).soundVolumes.push_back(volume);
  }
  void SetAgentDestination(Node& n, Vec3 d) override { Of(n).destination = d; }
  void SetAgentSpeed(Node& n, float speed) override { Of(n).agentSpeed = speed; }
  void StopAgent(Node& n) override { Of(n).agentStopped = true; }
  bool AgentEnabled(Node& n) override { return Of(n).agentEnabled; }
  std::optional<DownHit> SphereCastDown(Vec3 origin, float radius, const Node* self) override {
    return castDown ? castDown(origin, radius, self) : std::nullopt;
  }
  // The listed colliders whose node lies within radius of center, in list order.
  std::vector<Node*> OverlapSphere(Vec3 center, float radius) override {
    std::vector<Node*> out;
    for (const auto& c : colliders) {
      if (c && Distance(c->transform().position(), center) <= radius) out.push_back(c.Get());
    }
    return out;
  }
  void SetConstantForce(Node& n, Vec3 f) override { Of(n).force = f; }
  void SetConstantRelativeForce(Node& n, Vec3 f) override { Of(n).relativeForce = f; }
  void SetConstantTorque(Node& n, Vec3 t) override { Of(n).torque = t; }

  struct SharedSound {
    std::string clip;
    float volume;
  };
  std::vector<SharedSound> sharedSounds;
  std::vector<Ref<Node>> colliders;
  std::function<std::optional<DownHit>(Vec3, float, const Node*)> castDown;
};

}  // namespace cr::game::testing
