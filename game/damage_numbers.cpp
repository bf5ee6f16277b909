/*
 * Spawns floating damage texts that rise, fade and turn to the viewer. SpawnDamageNumber copies a
 * shared template and writes the amount into the copy; from there each number runs on its own
 * until its age reaches kLife and it removes itself.
 */
#include "game/damage_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "platform/render/renderers.h"

namespace cr::game {

namespace {

const Color kNumberColour(1.0f, 0.86f, 0.2f, 1.0f);

}  // namespace

std::string DamageText(float amount) {
  char text[32];
  // Amounts from 1 up are rounded to whole numbers, so 12.6 gives "-13"; smaller ones keep one
  // decimal, so 0.4 gives "-0.4" and not "-0".
  if (amount >= 1) {
    std::snprintf(text, sizeof text, "-%ld", std::lround(amount));
  } else {
    std::snprintf(text, sizeof text, "-%.1f", static_cast<double>(amount));
  }
  return text;
}

Node& SpawnDamageNumber(Vec3 at, float amount) {
  // Being static, the template is built on the first call and reused by later ones.
  static const Template number{"DamageNumber", [](Node& root) {
                                 auto& text = root.AddComponent<TextMesh>();
                                 text.color = kNumberColour;
                                 // One line is characterSize x fontSize / 100 metres.
                                 text.fontSize = 10;
                                 // With font size 10 the line height is kHeight x 10 x 10 / 100,
                                 // which is kHeight in metres.
                                 text.characterSize = DamageNumber::kHeight * 10;
                                 text.anchor = TextAnchor::MiddleCenter;
                                 text.alignment = TextAlignment::Center;
                                 text.castShadows = false;
                                 root.AddComponent<DamageNumber>();
                               }};
  Node& node = Instantiate(number, at, kIdentity);
  node.GetComponent<TextMesh>()->text = DamageText(amount);
  return node;
}

void DamageNumber::Start() {
  viewer_ = Find("Main Camera");
  // Turns the text at once, so it does not wait for the first Update to face the viewer.
  FaceViewer();
}

void DamageNumber::Update() {
  const float dt = Time::deltaTime();
  age += dt;
  if (age >= kLife) {
    Destroy(node());
    return;
  }
  // World space is needed because the node is turned toward the viewer and its own up axis may
  // tilt.
  transform().Translate(kUp * (kRiseSpeed * dt), Space::World);
  if (auto* text = GetComponent<TextMesh>()) {
    // Full for the first half of its life, then fading to nothing.
    const float fade = std::clamp(2.0f * (1.0f - age / kLife), 0.0f, 1.0f);
    // At a quarter of its life the value 1.5 is clamped to 1; at three quarters it is 0.5.
    text->color.a = fade;
  }
  FaceViewer();
}

// Texts read from their -Z side: the node's +Z points away from the viewer.
void DamageNumber::FaceViewer() {
  Node* viewer = viewer_.Get();
  if (!viewer) return;
  const Vec3 away = transform().position() - viewer->transform().position();
  // With the viewer almost at the same point there is no usable direction, so the last rotation is
  // kept.
  if (glm::length(away) > 1e-4f) transform().SetRotation(LookRotation(away));
}

}  // namespace cr::game
