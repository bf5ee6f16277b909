/*
 * Animates set dressing from per-frame updates scaled by the frame time: a road mesh that blinks
 * while a request runs, nodes that rotate about their own axes, and a water texture whose offset
 * keeps growing by its speed.
 */
#include "game/scenery.h"

#include <cmath>

#include "platform/engine/time.h"
#include "platform/render/renderers.h"

namespace cr::game {

// ---------------------------------------------------------------- RoadShow

void RoadShow::Show(bool shown) {
  if (!MeshRendererObj) return;
  if (auto* mesh = MeshRendererObj->GetComponentInChildren<MeshRenderer>(true)) {
    mesh->SetEnabled(shown);
  }
}

void RoadShow::Update() {
  if (!showRoad) {
    timeToWink = winkTime;
    // Saved while idle because the countdown uses timeToShow up; the end of the show restores it
    // from here.
    timeToShowReset = timeToShow;
    return;
  }
  const float dt = Time::deltaTime();
  timeToShow -= dt;
  Show(timeToWink > 0);
  timeToWink -= dt;
  // With winkTime 0.5 the timer runs from 0.5 to -0.5: shown above 0, hidden below.
  if (timeToWink < -std::abs(winkTime)) timeToWink = winkTime;
  if (timeToShow <= 0) {
    Show(false);
    showRoad = false;
    timeToShow = timeToShowReset;
  }
}

// ---------------------------------------------------------------- spinners

void Rotatee::Update() {
  if (rotate) transform().Rotate(Vec3(0, 0, rotatepower * Time::deltaTime()), Space::Self);
}

void SecondSpin::Update() {
  transform().Rotate(Vec3(0, kSpinSpeed * Time::deltaTime(), 0), Space::Self);
}

void Spining::Update() {
  transform().Rotate(Vec3(0, kSpinSpeed * Time::deltaTime(), 0), Space::Self);
}

// ---------------------------------------------------------------- WaterMovement

void WaterMovement::Start() {
  if (!waterRenderer) return;
  // Needed before sharedMaterial(), which would otherwise hand back the material shared with other
  // renderers.
  waterRenderer->material();  // the renderer's own copy from now on
  mat = waterRenderer->sharedMaterial();
}

void WaterMovement::Update() {
  if (!mat) return;
  mat->SetMainTextureOffset(mat->mainTextureOffset() + waterSpeed * Time::deltaTime());
}

}  // namespace cr::game
