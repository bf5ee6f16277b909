/*
 * Applies the class-wide mode to three optional nodes; Awake acts only in one-camera mode, so
 * otherwise the scene's own active states stand.
 */
#include "shell/camera_switcher.h"

namespace cr {

namespace {
void SetActive(const Ref<Node>& node, bool active) {
  if (Node* n = node.Get()) n->SetActive(active);
}
}  // namespace

void CameraSwitcher::Awake() {
  if (oneCameraMode) SwitchEnvOneCam(true);
}

void CameraSwitcher::SwitchEnvOneCam(bool oneCamMode) {
  SetActive(twoCamera1, !oneCamMode);
  SetActive(twoCamera2, !oneCamMode);
  SetActive(oneCamera, oneCamMode);
  oneCameraMode = oneCamMode;
}

void CameraSwitcher::FastSwitchEnvOneCam() { SwitchEnvOneCam(!oneCameraMode); }

}  // namespace cr
