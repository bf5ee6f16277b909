#include "scenes/level_traps.h"

#include <memory>
#include <string>

#include "game/bridge_drop.h"
#include "game/bridge_shake.h"
#include "game/crab.h"
#include "game/hand_touch_relay.h"
#include "game/rock.h"
#include "game/scenery.h"
#include "game/tree.h"
#include "platform/engine/engine.h"
#include "platform/engine/template.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"
#include "scenes/level_parts.h"

namespace scenes {

namespace {

using cr::Node;
using cr::Template;

const Color kWater(0.2f, 0.45f, 0.85f);
const Color kWaterLight(0.45f, 0.65f, 0.95f);
const Color kWood(0.5f, 0.35f, 0.2f);
const Color kStone(0.55f, 0.55f, 0.58f);
const Color kLeaves(0.2f, 0.5f, 0.2f);

// The traps' trigger volumes reach this high over the road: enemies walk through them.
constexpr float kTriggerHeight = 0.3f;

Node& Child(Node& parent, const std::string& name, Vec3 position, const std::string& tag = "") {
  Node& node = parent.CreateChild(name);
  node.transform().SetPosition(position);
  if (!tag.empty()) node.SetTag(tag);
  return node;
}

// A trigger over the road around the node: enemies walking by stay in it.
void AddRoadTrigger(Node& node, float side) {
  AddBoxCollider(node, {side, kTriggerHeight, side}, true, {0, kTriggerHeight / 2, 0});
}

// Stripes of water, so that the flowing texture shows.
std::shared_ptr<cr::Texture2D> WaterTexture() {
  auto texture = std::make_shared<cr::Texture2D>(4, 4);
  Color pixels[16];
  for (int i = 0; i < 16; ++i) pixels[i] = (i / 4) % 2 == 0 ? kWater : kWaterLight;
  texture->SetPixels(pixels);
  texture->Apply();
  return texture;
}

void FlowingWater(Node& world, const std::string& name, Vec3 at) {
  Node& water = Child(world, name, at);
  AddBoxMesh(water, {1.6f, 0.004f, 0.5f}, Color::white());
  auto* mesh = water.GetComponentInChildren<cr::MeshRenderer>();
  mesh->material().SetMainTexture(WaterTexture());
  auto& flow = water.AddComponent<cr::game::WaterMovement>();
  flow.waterRenderer = mesh;
  flow.waterSpeed = {kWaterSpeed, 0};
}

// ---- templates

// The crab's sleeping letter: it grows from nothing, so the letter itself is large.
Template SleepLetter() {
  return {"SleepZ", [](Node& r) {
            Node& letter = r.CreateChild("Letter");
            AddText(letter, "Z", 8, Color(0.9f, 0.9f, 1.0f));
            letter.transform().SetLocalRotation(cr::Euler(0, 180, 0));  // read from the player
            auto& z = r.AddComponent<cr::game::SleepZ>();
            z.x = 0.03f;
            z.y = 0.08f;
          }};
}

// A root that rises around an enemy, grabs it at 0.12 s, lifts it and ends it at 1.1 s.
Template Root() {
  return {"KornRoot", [](Node& r) {
            AddBoxCollider(r, {0.32f, 0.3f, 0.32f}, true, {0, 0.15f, 0});
            Node& bone = r.CreateChild("bone");
            Node& vine = r.CreateChild("Vine");
            for (float x : {-0.05f, 0.05f}) {
              AddBoxMesh(vine, {0.02f, 0.05f, 0.02f}, Color(0.4f, 0.25f, 0.1f), {x, 0.025f, 0});
            }
            AddController(r, "Grab",
                          {{.name = "Grab",
                            .length = 1.2f,
                            .events = {{0.12f, "GrabKornRoot"}, {1.1f, "EndKornRoot"}},
                            .poses = {{.path = "bone", .offset = {0, 0.06f, 0}},
                                      {.path = "Vine", .scale = {1, 5, 1}}}}});
            r.AddComponent<cr::game::KornRoot>().bone = &bone;
          }};
}

Template Dust() {
  // The cloud is a child: the animation holds the poses of what it moves relative to their
  // rest in the template, and the template's root is placed only when it is copied.
  return {"Dust", [](Node& r) {
            Node& cloud = r.CreateChild("Cloud");
            AddSphereMesh(cloud, 0.2f, Color(0.75f, 0.7f, 0.6f, 0.7f));
            AddController(r, "Puff",
                          {{.name = "Puff",
                            .length = 1.2f,
                            .poses = {{.path = "Cloud", .scale = {2.5f, 1, 2.5f}}}}});
            cr::Destroy(r, 1.2f);
          }};
}

// ---- traps

// A bridge over water across the road: the trigger on the node, the deck a child the
// animation moves.
Node& BridgeDeck(Node& world, const std::string& name, Vec3 at, Vec3 alongRoad) {
  Node& bridge = Child(world, name, at, "ObjForTouch");
  bridge.transform().SetRotation(cr::LookRotation(alongRoad));
  Node& deck = bridge.CreateChild("Deck");
  deck.transform().SetLocalPosition({0.2f, 0, 0});  // hinged on its side
  AddBoxMesh(deck, {0.4f, 0.02f, 0.55f}, kWood, {-0.2f, 0, 0});
  AddBoxCollider(bridge, {0.4f, kTriggerHeight, 0.55f}, true, {0, kTriggerHeight / 2, 0});
  return bridge;
}

void BuildDropBridge(Node& world, Vec3 a, Vec3 b) {
  const Vec3 at = (a + b) * 0.5f;
  FlowingWater(world, "Water1", at + Vec3(0, 0.002f, 0));
  Node& bridge = BridgeDeck(world, "BridgeDropp", at + Vec3(0, 0.01f, 0), b - a);
  AddController(bridge, "Idle",
                {{.name = "Idle", .length = 1, .loop = true},
                 {.name = "BridgeDrop",
                  .length = cr::game::BridgeDrop::kOpenTime * 2,
                  .next = "Idle",
                  .poses = {{.path = "Deck", .euler = {0, 0, -80}}}}});
  bridge.AddComponent<cr::game::BridgeDrop>().cooldown = kBridgeDropCooldown;
}

void BuildShakingBridge(Node& world, Vec3 a, Vec3 b) {
  const Vec3 at = (a + b) * 0.5f;
  FlowingWater(world, "Water2", at + Vec3(0, 0.002f, 0));
  Node& bridge = BridgeDeck(world, "Bridge", at + Vec3(0, 0.01f, 0), b - a);
  AddController(bridge, "Idle",
                {{.name = "Idle", .length = 1, .loop = true},
                 {.name = "HardShake",
                  .length = 1.5f,
                  .next = "Idle",
                  .events = {{0.5f, "KysTime"}},
                  .poses = {{.path = "Deck", .euler = {0, 0, -25}, .offset = {0, 0.03f, 0}}}},
                 {.name = "easyShake",
                  .length = 0.6f,
                  .next = "Idle",
                  .poses = {{.path = "Deck", .euler = {0, 0, -6}}}}});
  bridge.AddComponent<cr::game::BridgeE>();
}

// The crab sits beside the road and snaps at what walks past.
void BuildCrab(Node& world, Vec3 at, Vec3 beside) {
  Node& crab = Child(world, "Kraby1", at, "ObjForTouch");
  Node& body = crab.CreateChild("Body");
  body.transform().SetLocalPosition(beside * 0.22f);
  AddBoxMesh(body, {0.14f, 0.06f, 0.1f}, Color(0.9f, 0.3f, 0.2f), {0, 0.03f, 0});
  for (float x : {-0.09f, 0.09f}) {
    AddBoxMesh(body, {0.05f, 0.03f, 0.03f}, Color(0.95f, 0.4f, 0.25f), {x, 0.04f, -0.06f});
  }
  AddRoadTrigger(crab, 0.5f);
  AddController(crab, "Idle",
                {{.name = "Idle",
                  .length = 2,
                  .loop = true,
                  .poses = {{.path = "Body", .scale = {1, 1.1f, 1}}}},
                 {.name = "kys",
                  .length = 1.0f,
                  .next = "Idle",
                  .events = {{0.35f, "KysTime"}},
                  .poses = {{.path = "Body", .offset = -beside * 0.2f + Vec3(0, 0.05f, 0)}}},
                 {.name = "bonk",
                  .length = 0.4f,
                  .next = "Idle",
                  .poses = {{.path = "Body", .euler = {0, 0, 20}}}}});
  crab.AddComponent<cr::game::Kraby>().z = SleepLetter();
}

// The rock rests on a cliff beside the road; it falls onto the road and lies there.
void BuildRock(Node& world, Vec3 at, Vec3 beside) {
  const Vec3 cliffAt = at + beside * 0.36f;
  Node& cliff = Child(world, "Cliff", cliffAt);
  AddBoxMesh(cliff, {0.3f, 0.3f, 0.3f}, kStone, {0, 0.15f, 0});
  Node& rock = Child(world, "rock", at, "ObjForTouch");
  Node& plane = rock.CreateChild("Plane");
  const Vec3 rest = beside * 0.36f + Vec3(0, 0.38f, 0);
  plane.transform().SetLocalPosition(rest);
  AddSkinnedBox(plane, Vec3(0.18f), kStone);
  AddRoadTrigger(rock, 0.5f);
  AddController(rock, "Idle",
                {{.name = "Idle", .length = 1, .loop = true},
                 {.name = "touch",
                  .length = 0.4f,
                  .next = "Idle",
                  .poses = {{.path = "Plane", .euler = {0, 0, 12}}}},
                 {.name = "fall",
                  .length = 0.45f,
                  .events = {{0.38f, "onTheFloor"}, {0.4f, "FallKill"}},
                  .poses = {{.path = "Plane", .offset = Vec3(0, 0.09f, 0) - rest}}}});
  auto& trap = rock.AddComponent<cr::game::rock>();
  trap.Effects = Dust();
  trap.Plane = &plane;
}

// The tree beside the road: "TreeCapsEv" takes the hand's touch and reaches over the road.
void BuildTree(Node& world, Vec3 at) {
  Node& tree = Child(world, "Tree", at);
  Node& crown = tree.CreateChild("Crown");
  AddBoxMesh(tree, {0.08f, 0.5f, 0.08f}, kWood, {0, 0.25f, 0});
  AddSphereMesh(crown, 0.4f, kLeaves, {0, 0.55f, 0});
  AddController(
      tree, "Idle",
      {{.name = "Idle",
        .length = 3,
        .loop = true,
        .poses = {{.path = "Crown", .euler = {0, 0, 3}}}},
       {.name = "Attack",
        .length = 0.4f,
        .loop = true,
        .poses = {{.path = "Crown", .euler = {0, 0, 15}}}},
       {.name = "Cooldown",
        .length = 4,
        .loop = true,
        .poses = {{.path = "Crown", .offset = {0, -0.03f, 0}, .scale = {1.05f, 0.9f, 1.05f}}}}},
      {{"Idle", "attack", true, "Attack"},
       {"Attack", "attack", false, "Idle"},
       {"Idle", "cooldown", true, "Cooldown"},
       {"Attack", "cooldown", true, "Cooldown"},
       {"Cooldown", "cooldown", false, "Idle"}});
  Node& reach = Child(tree, "TreeCapsEv", at + Vec3(0, 0, -0.15f), "ObjForTouch");
  AddBoxCollider(reach, {0.8f, 0.6f, 0.7f}, true, {0, 0.3f, 0});
  auto& trap = reach.AddComponent<cr::game::DerevoActivate>();
  trap.KornRoot = Root();
  trap.Derevo = &tree;
}

// ---- scenery

void BuildRoadMarker(Node& world, Vec3 a, Vec3 b) {
  Node& marker = Child(world, "RoadMarker", a + (b - a) * 0.15f + Vec3(0, 0.012f, 0));
  marker.transform().SetRotation(cr::LookRotation(b - a));
  AddBoxMesh(marker, {0.12f, 0.004f, 0.2f}, Color(1, 0.9f, 0.2f));
  auto& show = marker.AddComponent<cr::game::RoadShow>();
  show.MeshRendererObj = &marker;
  show.timeToShow = kRoadShowTime;
  // Shows the way at the start: set as the marker keeps them while it waits.
  show.timeToShowReset = show.timeToShow;
  show.timeToWink = show.winkTime;
  show.showRoad = true;
}

void BuildWindmill(Node& world, Vec3 at) {
  Node& mill = Child(world, "Windmill", at);
  mill.transform().SetRotation(cr::Euler(0, 180, 0));  // the sails face the player
  AddBoxMesh(mill, {0.2f, 0.5f, 0.2f}, Color(0.85f, 0.8f, 0.7f), {0, 0.25f, 0});
  Node& sails = Child(mill, "Sails", at + Vec3(0, 0.42f, -0.12f));
  sails.transform().SetRotation(mill.transform().rotation());
  AddBoxMesh(sails, {0.5f, 0.05f, 0.01f}, kWood);
  AddBoxMesh(sails, {0.05f, 0.5f, 0.01f}, kWood);
  sails.AddComponent<cr::game::Rotatee>().rotatepower = kWindmillSpeed;
  Node& vane = Child(mill, "Vane", at + Vec3(0, 0.55f, 0));
  AddBoxMesh(vane, {0.12f, 0.01f, 0.02f}, Color(0.3f, 0.3f, 0.3f));
  vane.AddComponent<cr::game::SecondSpin>();
}

void BuildPortalSwirl(Node& world, Vec3 portalAt) {
  Node& swirl = Child(world, "PortalSwirl", portalAt + Vec3(0, 0.28f, 0.2f));
  swirl.transform().SetRotation(cr::Euler(90, 0, 0));  // spins in the portal's plane
  AddBoxMesh(swirl, {0.3f, 0.005f, 0.02f}, Color(0.9f, 0.7f, 1.0f));
  AddBoxMesh(swirl, {0.02f, 0.005f, 0.3f}, Color(0.9f, 0.7f, 1.0f));
  swirl.AddComponent<cr::game::Spining>();
}

// Unit vector beside the road (to the left of the walking direction a -> b), on the ground.
Vec3 Beside(Vec3 a, Vec3 b) {
  const Vec3 d = cr::Normalized(Vec3(b.x - a.x, 0, b.z - a.z));
  return {-d.z, 0, d.x};
}

// The traps' levers: a row of posts on a bar between the player and the castle, each a
// touch volume whose touch by a hand counts as the touch of its trap down the road.
void BuildTrapLevers(Node& world, float table) {
  struct Lever {
    const char* trap;  // path of the trap's touched node under the world
    Color color;
  };
  const Lever levers[] = {{"BridgeDropp", kWood},
                          {"Tree/TreeCapsEv", kLeaves},
                          {"Bridge", Color(0.7f, 0.55f, 0.35f)},
                          {"Kraby1", Color(0.9f, 0.3f, 0.2f)},
                          {"rock", kStone}};
  const Vec3 bar{0, table + kLeverLift, kLeverDepth};
  Node& frame = Child(world, "TrapLevers", bar);
  AddBoxMesh(frame, {kLeverSpacing * 5, 0.02f, 0.04f}, kWood, {0, -0.04f, 0});
  for (int i = 0; i < 5; ++i) {
    Node* trap = world.FindChild(levers[i].trap);
    if (trap == nullptr) continue;
    Node& lever = Child(frame, trap->name() + "Lever",
                        bar + Vec3((static_cast<float>(i) - 2) * kLeverSpacing, 0, 0));
    AddBoxMesh(lever, {0.05f, 0.08f, 0.05f}, levers[i].color);
    AddBoxCollider(lever, {0.05f, 0.08f, 0.05f}, true);
    lever.AddComponent<cr::game::HandTouchRelay>().target = trap;
  }
}

}  // namespace

void BuildTraps(Node& world, std::span<const Vec3> road, float table) {
  BuildDropBridge(world, road[1], road[2]);
  BuildTree(world, (road[2] + road[3]) * 0.5f + Vec3(-0.35f, 0, 0.3f));
  BuildShakingBridge(world, road[3], road[4]);
  // Crab and rock on the stretch from the shaking bridge to the castle's approach, the
  // rock's fall zone (rock::kZoneCentre) covering it.
  BuildCrab(world, road[4] + (road[5] - road[4]) * 0.3f, Beside(road[4], road[5]));
  BuildRock(world, road[4] + (road[5] - road[4]) * 0.8f, -Beside(road[4], road[5]));
  BuildRoadMarker(world, road[0], road[1]);
  BuildWindmill(world, {2.6f, table, 6.5f});
  BuildPortalSwirl(world, road[0]);
  BuildTrapLevers(world, table);
}

}  // namespace scenes
