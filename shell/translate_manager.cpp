/*
 * Carries the language code between the stored setting, lang and the language manager. Init reads
 * the setting into lang and loads it, while SwitchLanguage goes the other way, from lang to the
 * setting.
 */
#include "shell/translate_manager.h"

#include "platform/core/log.h"
#include "platform/engine/app.h"
#include "platform/engine/settings.h"
#include "platform/localisation/language_manager.h"

namespace cr {

void TranslateManager::Awake() {
  if (initOnStart) Init();
  LanguageManager::Instance().LoadLanguage(lang);
}

void TranslateManager::Init() {
  // Only an empty setting consults the system language, so a stored choice survives later runs.
  if (Prefs::GetString(kLanguageKey).empty()) {
    Prefs::SetString(kLanguageKey, kEnglish);
    if (Application::systemLanguage() == SystemLanguage::Russian) {
      Prefs::SetString(kLanguageKey, kRussian);
      Log("На русский");
    }
  }
  lang = Prefs::GetString(kLanguageKey);
  LanguageManager::Instance().LoadLanguage(lang);
}

void TranslateManager::ChangeLanguage(std::string_view langCode) {
  Prefs::SetString(kLanguageKey, langCode);
}

void TranslateManager::SwitchLanguage() {
  // Any code other than "ru" becomes "ru", so "en" goes to "ru" and then back to "en".
  lang = lang == kRussian ? std::string(kEnglish) : std::string(kRussian);
  Log("Язык сменён на {}", lang);
  LanguageManager::Instance().LoadLanguage(lang);
  Prefs::SetString(kLanguageKey, lang);
}

}  // namespace cr
