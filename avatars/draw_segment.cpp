/*
 * Turns each user-label frame into a texture and shows it as a sprite. Start subscribes and sizes
 * the buffers; ColorizeUser then rewrites the byte buffer, uploads it and hands the image a new
 * sprite. The subscription comes before the checks that can fail, so ready_ keeps the handler idle
 * until the buffers exist.
 */
#include "avatars/draw_segment.h"

#include "platform/core/log.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"

namespace cr {
namespace {

using UserHandler = Delegate<void(const std::shared_ptr<velkora::UserFrame>&)>;
constexpr float kPixelsPerUnit = 100.0f;

}  // namespace

void DrawSegment::Start() {
  VelkoraManager::onUserTrackerUpdate += UserHandler::Bind<&DrawSegment::ColorizeUser>(this);
  const auto sensor = VelkoraManager::DepthSensor();
  if (!sensor) {
    LogError("DrawSegment: no depth sensor to size the silhouette by");
    return;
  }
  if (renderStep < 1) {
    LogError("DrawSegment: renderStep must be at least 1, is {}", renderStep);
    return;
  }
  const velkora::OutputMode mode = sensor->GetOutputMode();
  // Integer division drops the remainder: 640 pixels at step 2 give 320 columns, and 641 give 320
  // too.
  cols = mode.XRes() / renderStep;
  rows = mode.YRes() / renderStep;
  Log("{}", cols);
  if (cols <= 0 || rows <= 0) return;
  imageRect = {0, 0, static_cast<float>(cols), static_cast<float>(rows)};
  segmentTexture = std::make_shared<Texture2D>(cols, rows, TextureFormat::ARGB32, false);
  outSegment.assign(static_cast<size_t>(cols) * rows * 4, 0);
  ready_ = true;
}

void DrawSegment::OnDestroy() {
  VelkoraManager::onUserTrackerUpdate -= UserHandler::Bind<&DrawSegment::ColorizeUser>(this);
}

void DrawSegment::ColorizeUser(const std::shared_ptr<velkora::UserFrame>& frame) {
  if (!ready_ || !frame) return;
  userId = CurrentUserTracker::CurrentUser();
  // Sampled row rr is the image's rr-th row from the top (the texture keeps its rows bottom
  // up); a frame larger than the image is cut at the image's edge.
  for (int rr = 0; rr < rows; ++rr) {
    const int r = rr * renderStep;
    // When a frame is smaller than the image, the pixels beyond it keep their earlier bytes, which
    // start as zero.
    if (r >= frame->Rows()) break;
    // Flips the rows: with 240 rows, sampled row 0 is written to buffer row 239.
    size_t out = static_cast<size_t>(rows - 1 - rr) * static_cast<size_t>(cols) * 4;
    for (int cc = 0; cc < cols; ++cc) {
      const int c = cc * renderStep;
      if (c >= frame->Cols()) break;
      const uint16_t label = frame->GetValue(r, c);
      Color32 colour{0, 0, 0, 0};
      if (label == userId && label < colorsList.size()) colour = colorsList[label];
      // The byte order must match the texture's ARGB32 format.
      outSegment[out++] = colour.a;
      outSegment[out++] = colour.r;
      outSegment[out++] = colour.g;
      outSegment[out++] = colour.b;
    }
  }
  segmentTexture->LoadRawTextureData(outSegment);
  segmentTexture->Apply();
  segmentSprite = Sprite::Create(segmentTexture, imageRect, {0.5f, 0.5f}, kPixelsPerUnit);
  if (UIImage* image = segmentOut.Get()) image->sprite = segmentSprite;
}

}  // namespace cr
