#pragma once
// Screen overlays and UI controls, as plain scene data.
//
// Placement: every UI element has a pixel rectangle `rect` (x, y, width, height). Under a
// Canvas in world space the rectangle is in the canvas node's plane (pixelsPerUnit pixels
// per metre, origin at the element's own node); otherwise (no canvas, or a screen-space
// canvas) it is on the screen, origin at the bottom-left corner. Elements draw in `order`,
// then in scene order.
//
//  - OverlayImage: a picture placed on the screen by a pixel rectangle (pixelInset).
//  - UIImage: a picture (a sprite, or a plain colour) that can be partly filled.
//  - UIText: a text in its rectangle; with wrap, broken into lines at the rectangle's width.
//  - UIButton: clickable while interactable; onClick fires on a primary-button press
//    inside its rectangle (screen space) or through Click().
//  - UIToggle: a switch; isOn flips on a click; its check-mark graphic shows while on.

#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/font.h"
#include "platform/render/render_list.h"
#include "platform/render/texture.h"

namespace cr {

// A picture cut from a texture: a pixel rectangle of it, a pivot (0..1 of the rectangle)
// and a scale of pixels per scene unit.
struct Sprite {
  TexturePtr texture;
  Vec4 rect{0, 0, 0, 0};
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;

  // A sprite of the given part of a texture; the rectangle is clipped to the texture.
  static std::shared_ptr<Sprite> Create(TexturePtr texture, Vec4 rect, Vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.0f);
  // The texture coordinates of the rectangle (x, y, width, height in 0..1).
  Vec4 uvRect() const;
};
using SpritePtr = std::shared_ptr<Sprite>;

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
  CR_TYPE_NAME(Canvas)
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  float pixelsPerUnit = 100.0f;  // world space: pixels per metre
  int sortingOrder = 0;
};

class UIElement : public Component {
 public:
  Vec4 rect{0, 0, 100, 100};
  int order = 0;
  // The canvas above this element (nullptr: on the screen).
  Canvas* canvas() const { return GetComponentInParent<Canvas>(); }
  bool worldSpace() const {
    Canvas* c = canvas();
    return c && c->renderMode == CanvasRenderMode::WorldSpace;
  }
  // Screen space: is the pixel inside the rectangle?
  bool Contains(Vec2 pixel) const;
};

class OverlayImage : public Component {
  CR_TYPE_NAME(OverlayImage)
 public:
  TexturePtr texture;
  Vec4 pixelInset{0, 0, 64, 64};  // x, y, width, height in screen pixels
  Color color = Color::white();
  int order = 0;
};

enum class ImageType { Simple, Filled };

class UIImage : public UIElement {
  CR_TYPE_NAME(UIImage)
 public:
  SpritePtr sprite;  // null: a plain rectangle of `color`
  Color color = Color::white();
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Part shown when Filled, kept in 0..1.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;
};

class UIText : public UIElement {
  CR_TYPE_NAME(UIText)
 public:
  std::string text;
  Color color = Color::white();
  float fontSize = 24.0f;                        // pixels per line
  TextAnchor alignment = TextAnchor::UpperLeft;  // where in the rectangle the text sits
  bool wrap = false;  // break lines at spaces to fit the rectangle's width

  const TextLayout& layout() const;
  const std::shared_ptr<const Font>& font() const;

 private:
  mutable TextLayout layout_;
  mutable std::string laidText_;
  mutable TextAnchor laidAnchor_ = TextAnchor::UpperLeft;
  mutable float laidWidth_ = -1;  // the wrap width laid out for; -1: not wrapped
  mutable bool laid_ = false;
  mutable std::shared_ptr<const Font> font_;
};

class UIButton : public Behaviour {
  CR_TYPE_NAME(UIButton)
 public:
  bool interactable = true;
  Color normalColor = Color::white();
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Event<> onClick;

  // Clicks the button as a player would: nothing while not interactable.
  void Click();
  void Update() override;
};

class UIToggle : public Behaviour {
  CR_TYPE_NAME(UIToggle)
 public:
  bool interactable = true;
  Ref<Component> graphic;  // the check mark: enabled exactly while isOn
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Changes the state; onValueChanged fires when it changed.
  void SetIsOn(bool on);
  void Click();  // flips isOn while interactable
  void Start() override;
  void Update() override;

 private:
  void ShowGraphic();
  bool isOn_ = false;
};

}  // namespace cr
