#pragma once
// Paints the current user's silhouette from the user-label frames into a 2D image control:
// every renderStep-th pixel of every renderStep-th row, in the colour of its label when it
// is the current user's, transparent otherwise. The image size is fixed at start from the
// depth sensor's output mode.
//
// Failures are refused, not guessed around: without a depth sensor at start, or with a
// renderStep below 1, nothing is painted (an error is logged); a label with no colour in
// colorsList is painted transparent.

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/color.h"
#include "platform/render/texture.h"
#include "platform/render/ui.h"
#include "tracking/model/containers.h"

namespace cr {

class DrawSegment : public Behaviour {
  CR_TYPE_NAME(DrawSegment)

 public:
  // ---- settings
  std::vector<Color32> colorsList;  // by user label
  Ref<UIImage> segmentOut;
  int renderStep = 2;

  // ---- state
  int cols = 0;
  int rows = 0;
  Vec4 imageRect{0, 0, 0, 0};
  TexturePtr segmentTexture;  // alpha, red, green, blue bytes
  std::vector<uint8_t> outSegment;
  SpritePtr segmentSprite;
  int userId = 0;

  void Start() override;
  void OnDestroy() override;

  void ColorizeUser(const std::shared_ptr<velkora::UserFrame>& frame);

 private:
  bool ready_ = false;
};

}  // namespace cr
