#pragma once
// Turns the sensor's colour frames, and optionally its user-label frames, into two pictures
// for the calibration screen: the colour picture, and a picture in which only the current
// user is painted (red) on a transparent background. Both are mirrored left to right, as a
// mirror shows the player, and upright: the frame's top row is the picture's top row (the
// textures keep their rows bottom up).
//
// Each new colour picture is announced with the pair (colour, user) on newTextureEvent;
// the user picture may still be missing then. A user picture goes out with the next
// colour picture. Each picture is one texture for the creator's lifetime: a frame of a new
// size resizes it in place, so holders of the texture keep seeing the live picture.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/engine.h"
#include "platform/render/color.h"
#include "platform/render/texture.h"
#include "tracking/model/containers.h"

namespace cr {

class BackTextureCreator : public Behaviour {
  CR_TYPE_NAME(BackTextureCreator)

 public:
  using NewBackGroundCreate = Delegate<void(const TexturePtr& txtr, const TexturePtr& userTxtr)>;
  static inline Event<const TexturePtr&, const TexturePtr&> newTextureEvent;

  // ---- settings
  bool userColorizeEnable = false;
  // Optional: its mesh renderer's material shows the colour picture.
  Ref<Node> wall;

  // Colour by user label; labels without an entry are transparent, except the current
  // user, who is always painted in kUserColor.
  std::map<uint16_t, Color> UsersColor;
  static constexpr Color kUserColor{1, 0, 0, 1};

  TexturePtr GetRGBTexture() const { return tex_; }
  TexturePtr GetUserTexture() const { return userTex_; }

  void Start() override;
  void OnDestroy() override;

  // The frame handlers (the manager's colour and user events).
  void OnColorFrame(const std::shared_ptr<velkora::ColorFrame>& frame);
  void OnUserFrame(const std::shared_ptr<velkora::UserFrame>& frame);

  // Where frame pixel (row, col) of a w x h frame lands in a picture's pixel buffer: the
  // column mirrored, the row flipped to the picture's bottom-up order.
  static size_t PictureIndex(int row, int col, int w, int h) {
    return static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w) +
           static_cast<size_t>(w - 1 - col);
  }

 private:
  // The picture exists and has the frame's size (created at the first frame, resized in
  // place after); the buffer follows it.
  template <class Pixel>
  static void Fit(TexturePtr& texture, std::vector<Pixel>& buffer, int w, int h, bool& created);

  TexturePtr tex_;
  TexturePtr userTex_;
  std::vector<Color32> newTexture32_;
  std::vector<Color32> newTexture_;
  bool listeningToUsers_ = false;
};

}  // namespace cr
