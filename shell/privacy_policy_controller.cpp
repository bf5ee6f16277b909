/*
 * Decides at start, from one stored integer, whether to load the next scene or show the consent
 * window. Start saves the stereo state that Apply later puts back, so Apply relies on Start having
 * run. The toggle governs whether the accept button can be clicked.
 */
#include "shell/privacy_policy_controller.h"

#include "platform/engine/engine.h"
#include "platform/render/camera.h"

namespace cr {

namespace {
constexpr int kAccepted = 1;
constexpr int kNotAccepted = 0;
}  // namespace

bool PrivacyPolicyController::accepted() const {
  return Prefs::GetInt(privacyPrefString, kNotAccepted) == kAccepted;
}

void PrivacyPolicyController::Start() {
  // Has to be read before stereo is switched off below; otherwise Apply would always restore it as
  // off.
  stereoBefore_ = Stereo::enabled();
  if (accepted()) {
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    SceneManager::LoadScene(levelId);
    return;
  }
  if (Node* window = privacyWindow.Get()) window->SetActive(true);
  Stereo::SetEnabled(false);
  Screen::SetOrientation(ScreenOrientation::Portrait);
}

void PrivacyPolicyController::Apply() {
  Stereo::SetEnabled(stereoBefore_);
  Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
  Prefs::SetInt(privacyPrefString, kAccepted);
  if (Node* window = privacyWindow.Get()) window->SetActive(false);
  SceneManager::LoadScene(levelId);
}

void PrivacyPolicyController::WithdrawConsent() {
  Prefs::SetInt(privacyPrefString, kNotAccepted);
  if (Node* window = privacyWindow.Get()) window->SetActive(true);
}

void PrivacyPolicyController::SwitchToogleAccept(bool /*accepted*/) {
  UIToggle* toggle = toggleAccept.Get();
  if (!toggle) return;
  toggle->SetIsOn(!toggle->isOn());
  // Reads the state back after the flip: a toggle that was off is now on, so the button becomes
  // clickable.
  if (UIButton* button = acceptBtn.Get()) button->interactable = toggle->isOn();
}

void PrivacyPolicyController::ShowPrivacyPolicy() { Application::OpenURL(privacyPolicyURL); }

}  // namespace cr
