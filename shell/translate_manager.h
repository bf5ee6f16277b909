#pragma once
// The interface language: chosen once from the system language, persisted under "Language",
// and switched at once from the menu.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"

namespace cr {

class TranslateManager : public Behaviour {
  CR_TYPE_NAME(TranslateManager)

 public:
  // The persistent settings key of the chosen language ("en" or "ru").
  static constexpr std::string_view kLanguageKey = "Language";
  static constexpr std::string_view kEnglish = "en";
  static constexpr std::string_view kRussian = "ru";

  bool initOnStart = false;
  std::string lang = std::string(kEnglish);
  // Text nodes of the scene, kept for the scene's builder; nothing reads them.
  std::vector<Ref<Node>> texts;

  // At creation: Init() when initOnStart, then loads lang.
  void Awake() override;

  // Decides the stored language on the first run (Russian systems get "ru", all others "en"),
  // then makes it lang and loads it.
  void Init();
  // Only stores the code; the loaded language changes at the next Init().
  void ChangeLanguage(std::string_view langCode);
  // Flips between English and Russian at once, and stores the new choice.
  void SwitchLanguage();
};

}  // namespace cr
