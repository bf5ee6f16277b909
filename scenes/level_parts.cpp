// Building blocks of the scenes: shapes, texts, animation, sound, colliders, walkable
// ground and agents.

#include "scenes/level_parts.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"

namespace scenes {

// ---- render
namespace {

// The shape lives on a child of its own, so that its size and offset leave the node's
// scale (and whatever hangs below it) alone.
cr::Node& ShapeNode(cr::Node& node, Vec3 size, Vec3 center) {
  // Every call adds another child named "Shape", so a node can carry several shapes. Size and
  // centre are in the node's own units, and a scale on the node multiplies both.
  cr::Node& shape = node.CreateChild("Shape");
  shape.transform().SetLocalPosition(center);
  shape.transform().SetLocalScale(size);
  return shape;
}

// Makes a new material on each call, so tinting one shape leaves the others alone. Alpha is
// checked only here: a colour made see-through later does not switch the render mode by itself.
cr::MaterialPtr Plain(Color color) {
  auto material = std::make_shared<cr::Material>("Plain", color);
  if (color.a < 1) material->renderMode = cr::RenderMode::Transparent;
  return material;
}

}  // namespace

void AddBoxMesh(cr::Node& node, Vec3 size, Color color, Vec3 center) {
  ShapeNode(node, size, center)
      .AddComponent<cr::MeshRenderer>(cr::PrimitiveType::Cube, Plain(color));
}
void AddSphereMesh(cr::Node& node, float diameter, Color color, Vec3 center) {
  ShapeNode(node, Vec3(diameter), center)
      .AddComponent<cr::MeshRenderer>(cr::PrimitiveType::Sphere, Plain(color));
}
void AddSkinnedBox(cr::Node& node, Vec3 size, Color color, Vec3 center) {
  // The colour is the texture's: the material's own colour is the enemy's tint, white at
  // full health, and multiplies it.
  auto material = Plain(Color::white());
  material->SetMainTexture(FlatTexture(color));
  ShapeNode(node, size, center)
      .AddComponent<cr::SkinnedMeshRenderer>(cr::PrimitiveType::Cube, material);
}
void AddText(cr::Node& node, const std::string& text, float height, Color color) {
  auto& mesh = node.AddComponent<cr::TextMesh>(text);
  mesh.color = color;
  // With fontSize 10 a line is characterSize / 10 metres tall, hence the factor: height 0.045
  // gives 0.45, and 0.45 x 10 / 100 is 0.045 again. Change the two values together.
  mesh.characterSize = height * 10;  // one line is characterSize x fontSize / 100 metres
  mesh.fontSize = 10;
  mesh.anchor = cr::TextAnchor::MiddleCenter;
  mesh.alignment = cr::TextAlignment::Center;
}
void LocalizedCaption::Update() {
  const auto& language = cr::LanguageManager::Instance();
  // Runs each frame but writes only on the first one or after a language change; shown_ forces
  // that first write whatever the language code is. A key changed later therefore waits for the
  // next language change.
  if (shown_ && shownLanguage_ == language.CurrentLanguageCode()) return;
  if (auto* mesh = GetComponent<cr::TextMesh>()) mesh->text = language.GetText(key);
  shownLanguage_ = language.CurrentLanguageCode();
  shown_ = true;
}

void AddLocalizedText(cr::Node& node, const std::string& key, float height, Color color) {
  // The text starts empty and is filled by the caption's first Update, which looks for the mesh on
  // this same node.
  AddText(node, "", height, color);
  node.AddComponent<LocalizedCaption>().key = key;
}

cr::TexturePtr FlatTexture(Color color) {
  auto texture = std::make_shared<cr::Texture2D>(2, 2);
  // One entry for each pixel of the 2 x 2 texture; a larger texture needs a longer array.
  const Color pixels[] = {color, color, color, color};
  texture->SetPixels(pixels);
  texture->Apply();
  return texture;
}

// ---- animation
namespace {

// Turns relative poses into absolute keys, taking the transforms at the moment of the call as the
// rest. Place the node and build the children named in the paths first.
cr::ClipRef MakeClip(const StateDef& def, cr::Node& animated) {
  auto clip = std::make_shared<cr::AnimationClip>();
  clip->name = def.name;
  clip->length = def.length;
  clip->loop = def.loop;
  for (const PoseDef& pose : def.poses) {
    cr::Node* target = pose.path.empty() ? &animated : animated.FindChild(pose.path);
    // A path that finds no node drops only that pose; the other poses and the events still go into
    // the clip.
    if (!target) continue;
    const cr::Transform& rest = target->transform();
    const Vec3 p0 = rest.localPosition();
    const cr::Quat r0 = rest.localRotation();
    const Vec3 s0 = rest.localScale();
    const Vec3 p1 = p0 + pose.offset;
    // The turn is applied in the rest pose's own axes, while the offset is added along the
    // parent's axes and the scale multiplies the rest scale.
    const cr::Quat r1 = r0 * cr::Euler(pose.euler);
    const Vec3 s1 = s0 * pose.scale;
    cr::AnimationTrack& track = clip->Track(pose.path);
    // For a length of 1 s and a turn of 30 degrees the keys are 0 at 0 s, 30 at 0.5 s and 0 at 1
    // s, so a loop closes without a jump and a following state starts from rest.
    if (def.loop || !def.next.empty()) {  // into the pose and back to rest
      const float half = def.length / 2;
      track.position = {{0, p0}, {half, p1}, {def.length, p0}};
      track.rotation = {{0, r0}, {half, r1}, {def.length, r0}};
      track.scale = {{0, s0}, {half, s1}, {def.length, s0}};
    } else {
      track.position = {{0, p0}, {def.length, p1}};
      track.rotation = {{0, r0}, {def.length, r1}};
      track.scale = {{0, s0}, {def.length, s1}};
    }
  }
  for (const StateEvent& e : def.events) clip->AddEvent(e.time, e.message);
  return clip;
}

}  // namespace

void AddController(cr::Node& node, const std::string& defaultState, std::vector<StateDef> states,
                   std::vector<TransitionDef> transitions) {
  auto& anim = node.AddComponent<cr::AnimationController>();
  // States are added before the default and the transitions that refer to them by name.
  for (const StateDef& def : states) anim.AddState(def.name, MakeClip(def, node));
  anim.SetDefaultState(defaultState);
  for (const StateDef& def : states) {
    // A looping state is left only through the given transitions, even if it names a next state.
    if (def.loop || def.next.empty()) continue;
    anim.AddTransition({.from = def.name, .to = def.next, .hasExitTime = true, .exitTime = 1});
  }
  std::vector<std::string> parameters;
  for (const TransitionDef& t : transitions) {
    // Several transitions may share a parameter, such as one for true and one for false, but it is
    // declared once.
    if (std::find(parameters.begin(), parameters.end(), t.parameter) == parameters.end()) {
      parameters.push_back(t.parameter);
      anim.AddParameter(t.parameter, cr::ParameterType::Bool);
    }
    anim.AddTransition({.from = t.from,
                        .to = t.to,
                        .conditions = {{t.parameter, t.value ? cr::ConditionMode::If
                                                             : cr::ConditionMode::IfNot}}});
  }
}

// ---- audio
void AddSoundSource(cr::Node& node) { node.AddComponent<cr::AudioSource>(); }

cr::AudioClipRef Effect(const std::string& name) {
  static std::map<std::string, cr::AudioClipRef, std::less<>> made;
  auto it = made.find(name);
  // Generates a sound only on the first request for its name; later calls share that clip, so a
  // change to it would be heard everywhere. The map has no lock.
  if (it == made.end()) it = made.emplace(name, cr::audio::GenerateEffect(name)).first;
  return it->second;
}

// ---- physics
void AddBoxCollider(cr::Node& node, Vec3 size, bool trigger, Vec3 center) {
  auto& c = node.AddComponent<cr::ColliderBox>();
  c.size = size;
  c.center = center;
  c.isTrigger = trigger;
}
void AddSphereCollider(cr::Node& node, float radius, bool trigger, Vec3 center) {
  auto& c = node.AddComponent<cr::ColliderSphere>();
  // The radius is in the node's units: the tower carrier, scaled to 0.15, passes 0.05 / 0.15 =
  // 0.33 to get 5 cm.
  c.radius = radius;
  c.center = center;
  c.isTrigger = trigger;
}
void AddRigidBody(cr::Node& node, float mass, bool gravity, bool kinematic, float drag) {
  auto& b = node.AddComponent<cr::RigidBody>();
  b.mass = mass;
  b.useGravity = gravity;
  b.isKinematic = kinematic;
  b.drag = drag;
}
void AddConstantForce(cr::Node& node) { node.AddComponent<cr::SteadyForce>(); }

// ---- navigation
void AddWalkable(cr::Node& node, Vec3 size) {
  auto& w = node.AddComponent<cr::NavWalkable>();
  w.size = size;  // used when the node has no box collider
}
void AddAgent(cr::Node& node, float speed, float radius, float height) {
  auto& a = node.AddComponent<cr::NavAgent>();
  a.speed = speed;
  a.radius = radius;
  a.height = height;
  // Acceleration and turning are the same for all agents made here; callers choose only speed and
  // size.
  a.acceleration = 4;
  a.angularSpeed = 540;
}
void ConfigureNavigation(cr::Engine& engine) {
  cr::navigation::NavMeshSettings settings;
  // The mesh keeps paths this far from edges, so an agent given a larger radius in AddAgent could
  // be led too close to them.
  settings.agentRadius = kAgentRadius;
  settings.agentHeight = 0.15f;
  settings.agentMaxClimb = 0.02f;
  // Cells are sized to the agent: the 0.04 radius spans two cells, and the 0.02 climb two cell
  // heights of 0.01. Coarser cells would blur both limits.
  settings.cellSize = 0.02f;
  settings.cellHeight = 0.01f;
  settings.placementExtents = {0.3f, 0.3f, 0.3f};
  cr::NavigationSystem::Of(engine).SetSettings(settings);
}

}  // namespace scenes
