/*
 * The first action of a hold sets a latch, which Update clears before the base class runs if the
 * button is not pressed.
 */
#include "shell/language_button.h"

namespace cr {

void LanguageButton::Update() {
  if (!pressed) switchedThisHold_ = false;
  MenuButton::Update();
}

void LanguageButton::ButtonAction() {
  if (switchedThisHold_) return;
  switchedThisHold_ = true;
  if (TranslateManager* manager = translateManager.Get()) manager->SwitchLanguage();
}

}  // namespace cr
