/*
 * Holds the working parts of the UI: cutting sprites, laying out text and reacting to clicks.
 * Buttons and toggles poll the mouse in Update, test it against the UIElement on their own node
 * and then go through the same Click() that code can call. Text layout is done on demand and kept
 * until an input to it changes.
 */
#include "platform/render/ui.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace cr {

std::shared_ptr<Sprite> Sprite::Create(TexturePtr texture, Vec4 rect, Vec2 pivot, float ppu) {
  auto s = std::make_shared<Sprite>();
  if (texture) {
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    float x0 = std::clamp(rect.x, 0.0f, w), y0 = std::clamp(rect.y, 0.0f, h);
    // The far edges are clamped from x0 and y0 up, so a size is never negative. In a 64 x 64
    // texture, (50, -10, 30, 30) is cut to (50, 0, 14, 20).
    float x1 = std::clamp(rect.x + rect.z, x0, w), y1 = std::clamp(rect.y + rect.w, y0, h);
    rect = {x0, y0, x1 - x0, y1 - y0};
  }
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = ppu > 0 ? ppu : 100.0f;
  return s;
}

Vec4 Sprite::uvRect() const {
  if (!texture) return {0, 0, 1, 1};
  float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  return {rect.x / w, rect.y / h, rect.z / w, rect.w / h};
}

bool UIElement::Contains(Vec2 p) const {
  // The right and top edges are left out, so two rectangles that touch do not both claim the pixel
  // between them.
  return p.x >= rect.x && p.y >= rect.y && p.x < rect.x + rect.z && p.y < rect.y + rect.w;
}

void UIImage::SetFillAmount(float amount) {
  fillAmount_ = amount >= 0.0f ? std::min(amount, 1.0f) : 0.0f;  // NaN reads as empty
}

const std::shared_ptr<const Font>& UIText::font() const {
  if (!font_) font_ = Font::Default();
  return font_;
}

const TextLayout& UIText::layout() const {
  // Widths in line heights: the rectangle's width over the font size.
  const float width = wrap && fontSize > 0 ? rect.z / fontSize : -1.0f;
  // Without wrapping, a new font size keeps the layout, because layouts are measured in line
  // heights.
  if (!laid_ || laidText_ != text || laidAnchor_ != alignment || laidWidth_ != width) {
    laid_ = true;
    laidText_ = text;
    laidAnchor_ = alignment;
    laidWidth_ = width;
    int a = static_cast<int>(alignment);
    // The column of the anchor also sets how lines align with each other.
    TextAlignment align = a % 3 == 0   ? TextAlignment::Left
                          : a % 3 == 1 ? TextAlignment::Center
                                       : TextAlignment::Right;
    if (!font()) {
      layout_ = TextLayout{};
    } else if (width > 0) {
      layout_ = font()->Layout(font()->Wrap(text, width), alignment, align);
    } else {
      layout_ = font()->Layout(text, alignment, align);
    }
  }
  return layout_;
}

namespace {
// The UI element on the same node, for the pointer test.
const UIElement* ElementOf(const Component& c) { return c.GetComponent<UIElement>(); }

bool ClickedThisFrame(const Component& c) {
  const UIElement* e = ElementOf(c);
  // The mouse position is in screen pixels, so it cannot be compared with a rectangle in a
  // world-space canvas.
  if (!e || e->worldSpace()) return false;
  InputState& in = c.engine().input();
  return in.GetMouseButtonDown(0) && e->Contains(in.mousePosition());
}
}  // namespace

void UIButton::Click() {
  if (interactable) onClick.Invoke();
}

void UIButton::Update() {
  if (ClickedThisFrame(*this)) Click();
}

void UIToggle::SetIsOn(bool on) {
  // Setting the same value again ends here, so a listener that writes the value back does not
  // start a loop.
  if (on == isOn_) return;
  isOn_ = on;
  // State and graphic are updated before the event, so listeners see the new state.
  ShowGraphic();
  onValueChanged.Invoke(isOn_);
}

void UIToggle::Click() {
  // Only clicks respect interactable; SetIsOn works on a locked toggle too.
  if (interactable) SetIsOn(!isOn_);
}

void UIToggle::ShowGraphic() {
  if (Component* g = graphic.Get()) g->SetEnabled(isOn_);
}

// Brings the graphic in line with the state before any change has happened.
void UIToggle::Start() { ShowGraphic(); }

void UIToggle::Update() {
  if (ClickedThisFrame(*this)) Click();
}

}  // namespace cr
