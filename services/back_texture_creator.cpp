/*
 * Converts colour frames and user-label frames into two textures. Both handlers take the same
 * path: reject a missing frame or an unusable size, let Fit prepare texture and buffer, fill the
 * buffer pixel by pixel through PictureIndex, then upload it. Start hooks the handlers to the
 * manager's static events and OnDestroy unhooks them. The user handler asks CurrentUserTracker for
 * the current id when the frame arrives, so the painted label can change from one frame to the
 * next.
 */
#include "services/back_texture_creator.h"

#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/render/renderers.h"
#include "services/current_user_tracker.h"
#include "services/velkora_manager.h"

namespace cr {
namespace {

constexpr Color kTransparent{0, 0, 0, 0};
constexpr int kColourLabels = 5;  // user labels 1..5 are painted

TexturePtr NewPicture(int w, int h) {
  auto texture = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, /*mipmap=*/false);
  texture->wrapMode = WrapMode::Clamp;
  return texture;
}

// A frame size a picture can take; logged when not.
bool PictureSizeFits(int w, int h) {
  // Zero and negative sizes must stop here: Fit casts both to size_t, where a negative value would
  // become a huge count. A side of exactly kMaxSize still passes.
  if (w > 0 && h > 0 && w <= Texture2D::kMaxSize && h <= Texture2D::kMaxSize) return true;
  LogError("index out of frame{} {}", w, h);
  return false;
}

}  // namespace

void BackTextureCreator::Start() {
  // Entries 0 to 5 are overwritten here, so values given to them before Start are lost; entries
  // above 5 are kept.
  UsersColor[0] = kTransparent;
  for (uint16_t label = 1; label <= kColourLabels; ++label) UsersColor[label] = kUserColor;
  VelkoraManager::onColorUpdate += Delegate<void(
      const std::shared_ptr<velkora::ColorFrame>&)>::Bind<&BackTextureCreator::OnColorFrame>(this);
  // The flag is read just this once. listeningToUsers_ records the outcome, so OnDestroy undoes
  // the subscription that was really made even if the setting has changed since.
  if (userColorizeEnable) {
    VelkoraManager::onUserTrackerUpdate += Delegate<void(
        const std::shared_ptr<velkora::UserFrame>&)>::Bind<&BackTextureCreator::OnUserFrame>(this);
    listeningToUsers_ = true;
  }
}

void BackTextureCreator::OnDestroy() {
  VelkoraManager::onColorUpdate.RemoveTarget(this);
  if (listeningToUsers_) VelkoraManager::onUserTrackerUpdate.RemoveTarget(this);
  listeningToUsers_ = false;
}

// Does nothing while the buffer already has w * h pixels and the texture exists, which is the
// usual case from the second frame on. Otherwise the buffer is refilled with default pixels.
// created is true just for the call that made the texture, so the caller can hand it out once.
template <class Pixel>
void BackTextureCreator::Fit(TexturePtr& texture, std::vector<Pixel>& buffer, int w, int h,
                             bool& created) {
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  created = false;
  if (buffer.size() == count && texture) return;
  buffer.assign(count, Pixel{});
  if (!texture) {
    texture = NewPicture(w, h);
    created = true;
  } else if (texture->width() != w || texture->height() != h) {
    texture->Resize(w, h, TextureFormat::RGBA32);
  }
}

void BackTextureCreator::OnColorFrame(const std::shared_ptr<velkora::ColorFrame>& frame) {
  if (!frame) return;
  const int w = frame->Cols();
  const int h = frame->Rows();
  if (!PictureSizeFits(w, h)) return;
  bool created = false;
  Fit(tex_, newTexture32_, w, h, created);
  // The material needs the texture only when it is first made, because later frames write into the
  // same object.
  if (created) {
    if (Node* node = wall.Get()) {
      if (auto* renderer = node->GetComponent<MeshRenderer>()) {
        renderer->material().SetMainTexture(tex_);
      }
    }
  }
  try {
    const velkora::Color3* pixels = frame->Data();
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const velkora::Color3 p =
            pixels ? pixels[static_cast<size_t>(r) * w + c] : frame->GetValue(r, c);
        // In a 4 x 3 frame, pixel (0, 0) goes to index (3-1-0)*4 + (4-1-0) = 11, the last one, and
        // pixel (2, 3) goes to index 0.
        newTexture32_[PictureIndex(r, c, w, h)] = Color32(p.red, p.green, p.blue, 255);
      }
    }
  } catch (const std::exception&) {
    // Leaving before the upload keeps the last complete picture in the texture; the half-filled
    // buffer is overwritten by the next frame.
    LogError("index out of frame{} {}", w, h);
    return;
  }
  tex_->SetPixels32(newTexture32_);
  tex_->Apply();
  if (!newTextureEvent.Empty()) newTextureEvent.Invoke(tex_, userTex_);
}

void BackTextureCreator::OnUserFrame(const std::shared_ptr<velkora::UserFrame>& frame) {
  if (!frame) return;
  const int w = frame->Cols();
  const int h = frame->Rows();
  if (!PictureSizeFits(w, h)) return;
  bool created = false;
  Fit(userTex_, newTexture_, w, h, created);
  const int current = CurrentUserTracker::CurrentUser();
  // The current user's colour: from the table, else the user colour (labels past the
  // table's end are still the player).
  Color userColour = kUserColor;
  if (auto it = UsersColor.find(static_cast<uint16_t>(current)); it != UsersColor.end()) {
    userColour = it->second;
  }
  const Color32 paint(userColour);
  const Color32 background(UsersColor.count(0) ? UsersColor.at(0) : kTransparent);
  try {
    const uint16_t* labels = frame->Data();
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const uint16_t label =
            labels ? labels[static_cast<size_t>(r) * w + c] : frame->GetValue(r, c);
        // Id 0 means nobody is tracked, so label 0 must not match it. With current user 2, labels
        // 0, 2 and 3 become background, paint and background.
        const bool isCurrent = current != 0 && label == current;
        newTexture_[PictureIndex(r, c, w, h)] = isCurrent ? paint : background;
      }
    }
  } catch (const std::exception&) {
    LogError("index out of frame{} {}", w, h);
    return;
  }
  userTex_->SetPixels32(newTexture_);
  userTex_->Apply();
}

}  // namespace cr
