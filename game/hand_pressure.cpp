/*
 * Poses finger bones from a grip pressure that is smoothed first and then rescaled to the range
 * met so far. Update only chooses the hands record, none in the editor, and Follow does the work.
 */
#include "game/hand_pressure.h"

#include <algorithm>

#include "platform/engine/app.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "services/velkora_manager.h"

namespace cr::game {
namespace {

// Hand records report pressure in percent.
constexpr float kPercent = 100.0f;

}  // namespace

void HandPressure::Update() {
  Follow(Application::isEditor() ? nullptr : VelkoraManager::СurrentHands().get());
}

float HandPressure::Follow(const velkora::UserHands* hands) {
  if (hands != nullptr) {
    const auto& tracked = rightHand ? hands->RightHand() : hands->LeftHand();
    if (tracked) {
      hand = *tracked;
      const float blend = Clamp01(pressSpeed * Time::deltaTime());
      pressure = Lerp(pressure, static_cast<float>(hand.Pressure()) / kPercent, blend);
    }
  }

  maxPressure = std::max(maxPressure, pressure);
  minPressure = std::min(minPressure, pressure);

  // The range was widened first, so the pressure lies within it. In 0.5-1 a pressure of 0.75 gives
  // 0.5; in 0.3-1 it gives about 0.64.
  const float t = Clamp01(InverseLerp(minPressure, maxPressure, pressure));
  for (const PressureBone& entry : bones) {
    Node* bone = entry.bone.Get();
    if (bone == nullptr) continue;
    bone->transform().SetLocalEulerAngles(LerpUnclamped(entry.minAngle, entry.maxAngle, t));
  }
  return t;
}

}  // namespace cr::game
