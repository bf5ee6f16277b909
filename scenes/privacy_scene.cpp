/*
 * Builds the consent screen in code for either level scene: a camera, a hidden window with its
 * texts and controls, and the gate that the controls call. At run time the captions fill in the
 * texts, and the layout notices a changed text or screen size, places the parts and shrinks what
 * does not fit. The builder passes the gate the index of the level it guards; the button clicks
 * reach the gate through handlers that check it still exists.
 */
#include "scenes/privacy_scene.h"

#include <algorithm>
#include <string>

#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/camera.h"
#include "platform/render/ui.h"
#include "scenes/scene_order.h"
#include "shell/privacy_policy_controller.h"

namespace scenes {

namespace {

using cr::Color;
using cr::Node;
using cr::Ref;
using cr::UIButton;
using cr::UIImage;
using cr::UIText;
using cr::Vec4;

const Color kPanel(0.1f, 0.12f, 0.18f);
const Color kLink(0.55f, 0.75f, 1.0f);
const Color kBox(0.85f, 0.85f, 0.9f);
const Color kCheck(0.2f, 0.65f, 0.3f);
const Color kAccept(0.25f, 0.55f, 0.3f);
// A screen 1920 pixels high gives a base size of 1920 / 32 = 60 pixels.
constexpr float kLinesPerScreen = 32.0f;  // the text size: the screen's height in lines
constexpr float kSmallestText = 10.0f;    // pixels

// A screen text that shows the loaded language's text of `key`.
class ConsentCaption : public cr::Behaviour {
  CR_TYPE_NAME(ConsentCaption)
 public:
  std::string key;

  // Polls the language each frame, so a switch shows without any event. A key changed after the
  // first run shows only at the next language change.
  void Update() override {
    const auto& language = cr::LanguageManager::Instance();
    // The flag makes the first run write the text whatever the language code is.
    if (shown_ && shownLanguage_ == language.CurrentLanguageCode()) return;
    if (auto* text = GetComponent<UIText>()) text->text = language.GetText(key);
    shownLanguage_ = language.CurrentLanguageCode();
    shown_ = true;
  }

 private:
  std::string shownLanguage_;
  bool shown_ = false;
};

// Places the window's parts for the screen's size, every frame before the controls read
// their rectangles: the screen turns to portrait when the window shows.
class ConsentLayout : public cr::Behaviour {
  CR_TYPE_NAME(ConsentLayout)
 public:
  Ref<UIImage> panel;
  Ref<UIText> title, body, link, agree, accept;
  Ref<UIImage> linkArea, agreeArea, box, check, acceptButton;

  // Rectangles are x, y, width, height in pixels, with y growing upward: the accept button sits at
  // the bottom margin, the title under the top one. On a 1080 by 1920 screen f is 60, m is 64.8
  // and inner is 950.4.
  void Update() override {
    const float w = static_cast<float>(cr::Screen::width());
    const float h = static_cast<float>(cr::Screen::height());
    // Laid out again only when the screen or a text changed.
    std::string key = std::to_string(w) + "x" + std::to_string(h);
    // The texts belong in the key because their lengths decide the font sizes. The captions may
    // write theirs after this has run; the changed key then brings a new layout on the next frame.
    for (const Ref<UIText>* text : {&title, &body, &link, &agree, &accept}) {
      if (const UIText* t = text->Get()) key += "\n" + t->text;
    }
    if (key == laidOut_) return;
    laidOut_ = std::move(key);
    const float f = std::max(12.0f, h / kLinesPerScreen);
    const float m = std::max(8.0f, w * 0.06f);
    const float inner = w - 2 * m;
    Place(panel, {0, 0, w, h});
    // Place must come before Fit: it restores the full font size, so a text shrunk for one
    // language or screen can be large again for the next.
    Place(title, {m, h - m - 2 * f, inner, 2 * f}, 1.4f * f);
    Fit(title);
    // The body fills the space between the link row and the title. At 1080 by 1920 it runs from
    // 691.2 to 1699.2, which leaves 0.6 * f = 36 pixels under the title's lower edge at 1735.2.
    Place(body, {m, h * 0.36f, inner, h * 0.64f - m - 2.6f * f}, f);
    Fit(body);
    const Vec4 linkRect{m, h * 0.28f, inner, 1.6f * f};
    Place(linkArea, linkRect);
    Place(link, linkRect, f);
    Fit(link);
    const Vec4 agreeRect{m, h * 0.17f, inner, 2.4f * f};
    Place(agreeArea, agreeRect);
    // The box is centred in the row: 0.5 + 1.4 + 0.5 makes the row's 2.4 lines. The check mark is
    // inset by 0.3 lines on each side of the box.
    Place(box, {m, agreeRect.y + 0.5f * f, 1.4f * f, 1.4f * f});
    Place(check, {m + 0.3f * f, agreeRect.y + 0.8f * f, 0.8f * f, 0.8f * f});
    // The label starts 2 lines in, 0.6 past the box, and its width is cut by the same 2 lines to
    // keep the right margin.
    Place(agree, {m + 2 * f, agreeRect.y, inner - 2 * f, agreeRect.w}, 0.9f * f);
    Fit(agree);
    const Vec4 acceptRect{w * 0.25f, m, w * 0.5f, 2.4f * f};
    Place(acceptButton, acceptRect);
    Place(accept, acceptRect, 1.2f * f);
  }

 private:
  std::string laidOut_;

  // A text shrinks until it fits its box (the Russian texts are longer).
  static void Fit(const Ref<UIText>& element) {
    UIText* text = element.Get();
    // Without a font there is nothing to measure with, so the size stays as placed.
    if (!text || !text->font()) return;
    // The layout's size is in units of the font size, hence the multiplication; it is asked for
    // again on each pass, since a wrapped text can break differently once smaller. From 60 the
    // steps are 55.2, then about 50.8. The limit is tested before shrinking, so the last step may
    // end slightly under 10.
    while (text->fontSize > kSmallestText &&
           (text->layout().size.x * text->fontSize > text->rect.z ||
            text->layout().size.y * text->fontSize > text->rect.w)) {
      text->fontSize *= 0.92f;
    }
  }

  // The font size matters for texts only. A text must be given one, because the default of 0 would
  // be applied to it.
  template <class T>
  static void Place(const Ref<T>& element, Vec4 rect, float fontSize = 0) {
    T* e = element.Get();
    if (!e) return;
    e->rect = rect;
    if constexpr (std::is_same_v<T, UIText>) e->fontSize = fontSize;
  }
};

// The text stays unset here; the ConsentCaption beside it fills it in on its first update.
UIText& Caption(Node& node, const std::string& key, Color color, cr::TextAnchor anchor,
                bool wrap = false) {
  auto& text = node.AddComponent<UIText>();
  text.color = color;
  text.alignment = anchor;
  text.wrap = wrap;
  node.AddComponent<ConsentCaption>().key = key;
  return text;
}

UIImage& Image(Node& node, Color color, int order = 0) {
  auto& image = node.AddComponent<UIImage>();
  image.color = color;
  image.order = order;
  return image;
}

void BuildGate(cr::Scene& scene, int levelId) {
  Node& eyes = scene.CreateNode("Main Camera");
  eyes.SetTag(cr::Camera::kMainCameraTag);
  eyes.AddComponent<cr::Camera>().backgroundColor = kPanel;

  // The layout has a root node of its own, outside the window, so hiding the window does not
  // switch it off.
  Node& layoutNode = scene.CreateNode("ConsentLayout");
  auto& layout = layoutNode.AddComponent<ConsentLayout>();

  Node& canvas = scene.CreateNode("PrivacyCanvas");
  canvas.AddComponent<cr::Canvas>();
  Node& window = canvas.CreateChild("PrivacyWindow");
  window.SetActive(false);  // shown by the gate when consent is missing
  layout.panel = &Image(window, kPanel);

  layout.title = &Caption(window.CreateChild("Title"), "PrivacyTitle", Color::white(),
                          cr::TextAnchor::UpperCenter);
  layout.body = &Caption(window.CreateChild("Text"), "PrivacyText", Color(0.9f, 0.9f, 0.9f),
                         cr::TextAnchor::UpperLeft, true);

  Node& link = window.CreateChild("PolicyLink");
  // The clear image is invisible but covers the whole link row, giving the button a larger area
  // than the words alone.
  layout.linkArea = &Image(link, Color::clear());
  auto& linkButton = link.AddComponent<UIButton>();
  layout.link =
      &Caption(link.CreateChild("Caption"), "PrivacyPolicy", kLink, cr::TextAnchor::MiddleLeft);

  Node& agree = window.CreateChild("AgreeToggle");
  layout.agreeArea = &Image(agree, Color::clear());
  auto& agreeButton = agree.AddComponent<UIButton>();
  // The switch shows the state; the gate flips it (the row's button is what is clicked).
  auto& toggle = agree.AddComponent<cr::UIToggle>();
  toggle.interactable = false;
  // The higher orders draw the box over the row's image and the check mark over the box.
  layout.box = &Image(agree.CreateChild("Box"), kBox, 1);
  UIImage& check = Image(agree.CreateChild("Checkmark"), kCheck, 2);
  layout.check = &check;
  toggle.graphic = Ref<cr::Component>(&check);
  layout.agree = &Caption(agree.CreateChild("Label"), "PrivacyAgree", Color::white(),
                          cr::TextAnchor::MiddleLeft, true);

  Node& accept = window.CreateChild("AcceptButton");
  layout.acceptButton = &Image(accept, kAccept);
  auto& acceptButton = accept.AddComponent<UIButton>();
  acceptButton.interactable = false;  // until the toggle is on
  layout.accept = &Caption(accept.CreateChild("Caption"), "PrivacyAccept", Color::white(),
                           cr::TextAnchor::MiddleCenter);

  auto& gate = scene.CreateNode("PrivacyPolicy").AddComponent<cr::PrivacyPolicyController>();
  gate.privacyWindow = &window;
  gate.levelId = levelId;
  gate.toggleAccept = &toggle;
  gate.acceptBtn = &acceptButton;
  // Each control calls the gate while it lives.
  const Ref<cr::PrivacyPolicyController> gateRef(&gate);
  // Wraps a gate method as a click handler tied to the gate. The reference is tested again at each
  // click, so a click after the gate is gone does nothing.
  auto call = [gateRef](void (cr::PrivacyPolicyController::*operation)()) {
    return cr::Event<>::Handler::FromCallable(gateRef.Get(), [gateRef, operation] {
      if (auto* g = gateRef.Get()) (g->*operation)();
    });
  };
  // The row's button flips the agreement and the accept button applies it, so all state stays with
  // the gate and the controls keep none of their own logic.
  linkButton.onClick.Add(call(&cr::PrivacyPolicyController::ShowPrivacyPolicy));
  agreeButton.onClick.Add(call(&cr::PrivacyPolicyController::FlipAgreement));
  acceptButton.onClick.Add(call(&cr::PrivacyPolicyController::Apply));
}

}  // namespace

// This scene and the one below differ only in the level index given to the gate.
void BuildPrivacyScene(cr::Scene& scene) { BuildGate(scene, SceneIndex(kLevelSceneName)); }

void BuildCardboardPrivacyScene(cr::Scene& scene) {
  BuildGate(scene, SceneIndex(kCardboardLevelSceneName));
}

}  // namespace scenes
