#pragma once
// Where the player sees the sensor-mode level from. The level is built with an overview
// camera behind the castle that shows the whole diorama, the player's figure and hands; V
// switches the main camera to the player's own eyes (the tracked head, a little in front of the
// head joint so the body model's head does not fill the view) and back. The orientation stays the
// fused head's; only the camera's place changes. From the eyes the figure's joints and bones
// are hidden (they would stand right before the eyes) and the player sees their hands.
//
// The humanoid is drawn on its own layer (kBodyLayer), which the overview leaves out: from
// behind the castle its solid body would stand between the camera and the diorama. The eyes
// draw every layer, so from there the player sees its arms.
//
// The humanoid body stands over the figure (its waist pinned at the play spot like the
// figure's, half-turned so that it faces the diorama, and at the player's own size so that
// its hands are on the figure's wrists): from the eyes the player looks down at their own
// arms, and its fingers curl with the grip of the hand node of their side, as the hand
// model's do. Without a usable model file the figure stands alone.

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace cr {
class Scene;
class SkeletonAvatar;
}  // namespace cr

namespace scenes {

class PlayerEyes : public cr::Behaviour {
  CR_TYPE_NAME(PlayerEyes)
 public:
  // The layer of the player's humanoid body, drawn from the eyes only.
  static constexpr int kBodyLayer = 8;

  cr::Ref<cr::SkeletonAvatar> avatar;
  bool atHead = false;
  float forward = 0.12f;  // metres ahead of the head joint, along the view's heading

  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void ShowFigure(bool shown);
  // The camera draws the body's layer from the eyes and leaves it out of the overview.
  void CullBodyInOverview();

  cr::Vec3 overview_{0, 0, 0};
};

// The humanoid over the level's figure and the eyes switch on the main camera, following
// the figure.
void AddPlayerEyes(cr::Scene& scene);

}  // namespace scenes
