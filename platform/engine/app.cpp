/*
 * Turns host kinds and languages into names, works out the system language from locale settings,
 * and checks web addresses. The language functions share one table, read by code in one direction
 * and by language in the other.
 */
#include "platform/engine/app.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace cr {

std::string_view HostKindName(HostKind kind) {
  switch (kind) {
    case HostKind::Desktop:
      return "Desktop";
    case HostKind::Editor:
      return "Editor";
    case HostKind::Android:
      return "Android";
    case HostKind::IPhone:
      return "IPhone";
  }
  return "Desktop";
}

namespace {
struct LanguageCode {
  std::string_view code;
  SystemLanguage language;
  std::string_view name;
};
// A language without a row here is never detected and is named "Unknown".
constexpr LanguageCode kLanguages[] = {
    {"en", SystemLanguage::English, "English"},
    {"ru", SystemLanguage::Russian, "Russian"},
    {"de", SystemLanguage::German, "German"},
    {"fr", SystemLanguage::French, "French"},
    {"es", SystemLanguage::Spanish, "Spanish"},
    {"it", SystemLanguage::Italian, "Italian"},
    {"pt", SystemLanguage::Portuguese, "Portuguese"},
    {"zh", SystemLanguage::Chinese, "Chinese"},
    {"ja", SystemLanguage::Japanese, "Japanese"},
    {"ko", SystemLanguage::Korean, "Korean"},
    {"pl", SystemLanguage::Polish, "Polish"},
    {"uk", SystemLanguage::Ukrainian, "Ukrainian"},
    {"tr", SystemLanguage::Turkish, "Turkish"},
    {"nl", SystemLanguage::Dutch, "Dutch"},
};
}  // namespace

// Takes the leading letters in lower case: "ru_RU.UTF-8" stops at the underscore and gives "ru",
// while "C" gives "c", which matches no row.
SystemLanguage LanguageFromLocale(std::string_view locale) {
  std::string code;
  for (char c : locale) {
    // isalpha is undefined for negative values, which a plain char may hold, hence the cast.
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  for (const auto& l : kLanguages) {
    if (l.code == code) return l.language;
  }
  return SystemLanguage::Unknown;
}

SystemLanguage LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // The first non-empty variable decides, even if its language is Unknown: LC_ALL=C hides
    // LANG=ru_RU.
    if (v && *v) return LanguageFromLocale(v);
  }
  return SystemLanguage::Unknown;
}

std::string_view LanguageName(SystemLanguage language) {
  for (const auto& l : kLanguages) {
    if (l.language == language) return l.name;
  }
  return "Unknown";
}

bool IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;
  for (char c : rest) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so unescaped UTF-8 text is accepted.
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace cr
