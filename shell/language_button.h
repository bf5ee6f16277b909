#pragma once
// The menu's language switch: a hold-to-press button that flips the interface language
// once per hold (the plain menu action repeats every frame while the hold lasts, which
// would flip the language back and forth).

#include "shell/menu_button.h"
#include "shell/translate_manager.h"

namespace cr {

class LanguageButton : public MenuButton {
  CR_TYPE_NAME(LanguageButton)
 public:
  Ref<TranslateManager> translateManager;

  void Update() override;
  void ButtonAction() override;

 private:
  bool switchedThisHold_ = false;
};

}  // namespace cr
