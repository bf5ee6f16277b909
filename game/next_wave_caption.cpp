/*
 * Fades a 3D text by moving its alpha a little each frame and writing the colour back to the mesh.
 * The flags `appear` and `dissapear` each request a fade and are cleared the frame after alpha
 * reaches its end. Both fades share `animPlayed`, which keeps an animation from restarting on
 * every frame.
 */
#include "game/next_wave_caption.h"

#include "game/game_logic.h"
#include "platform/animation/animation.h"
#include "platform/engine/time.h"
#include "platform/render/renderers.h"

namespace cr::game {

namespace {

void PlayFromStart(const Ref<Node>& node, std::string_view state) {
  if (auto* controller = node ? node->GetComponent<AnimationController>() : nullptr) {
    controller->Play(state, 0.0f);
  }
}

}  // namespace

void NextWaveText::Start() {
  if (!anim) anim = &node();
  auto* mesh = GetComponent<TextMesh>();
  color = mesh ? mesh->color : Color::white();
  color.a = 0;
  if (mesh) mesh->color = color;
}

void NextWaveText::Update() {
  const float dt = Time::deltaTime();
  auto* mesh = GetComponent<TextMesh>();
  color = mesh ? mesh->color : Color::white();
  // Repeated each frame while the game is over, so a later `appear` can't bring the caption back.
  if (GameLogic::GameOver) {
    appear = false;
    dissapear = true;
  } else if (appear && !dissapear) {
    if (color.a < 1) {
      if (!animPlayed) {
        PlayFromStart(anim, "NextWaveTextAnimation");
        animPlayed = true;
      }
      // Alpha may overshoot: 0.99 with a 0.02 s frame gives 1.01, and the next frame ends the
      // fade.
      color.a += dt;
    } else {
      animPlayed = false;
      appear = false;
    }
  }
  if (dissapear) {
    if (color.a > 0) {
      if (!animPlayed) {
        PlayFromStart(anim, "ExitAnimation");
        animPlayed = true;
      }
      color.a -= dt;
    } else {
      animPlayed = false;
      dissapear = false;
    }
  }
  if (mesh) mesh->color = color;
}

}  // namespace cr::game
