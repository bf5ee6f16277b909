#pragma once
// The language manager: one table of keyed texts and texture names per interface language,
// loaded by language code from JSON files ("<code>.json" in the tables folder).
//
// A table file looks like
//   { "code": "ru", "name": "Русский",
//     "texts":    { "Wave": "Волна", ... },
//     "textures": { "SignMonster": "sign_monster_ru", ... } }
// Texture entries name a texture asset; the render side resolves the name to pixels.
//
// Loading replaces the whole table at once: a language without a table, or a table that does
// not parse, leaves the loaded language as it was and reports false. Lookups of a key the
// loaded table lacks log a warning once per key and answer the key itself (texts) or nothing
// (textures), so a missing entry is visible on screen instead of blank.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"

namespace cr {

class LanguageManager {
 public:
  // Largest table file read; anything bigger is refused as not a language table.
  static constexpr std::size_t kMaxTableBytes = 1 << 20;

  explicit LanguageManager(std::filesystem::path tablesDirectory);
  LanguageManager(const LanguageManager&) = delete;
  LanguageManager& operator=(const LanguageManager&) = delete;

  // The process-wide manager, created on first use over DefaultTablesDirectory().
  static LanguageManager& Instance();
  // Whether Instance() has been created (for owners that unsubscribe on the way out).
  static bool HasInstance();
  // The folder of the shipped tables: "lang" in the program's assets folder.
  static std::filesystem::path DefaultTablesDirectory();

  // True when the code has the form of a language code: 2 or 3 lower-case letters,
  // optionally followed by "-" and up to 8 letters or digits ("en", "ru", "pt-br").
  static bool IsValidCode(std::string_view code);

  // Loads the table of the language; raises onLanguageChanged when it loaded (also when the
  // same language is loaded again). On failure logs an error, keeps the loaded language and
  // returns false.
  bool LoadLanguage(std::string_view code);

  // The code of the loaded language ("en", "ru"); empty before the first successful load.
  const std::string& CurrentLanguageCode() const { return code_; }
  // The loaded language's own name ("English", "Русский"); empty before the first load.
  const std::string& CurrentLanguageName() const { return name_; }

  // The codes that have a table file in the tables folder, sorted.
  std::vector<std::string> AvailableLanguages() const;

  bool HasText(std::string_view key) const;
  // The text of the key in the loaded language; the key itself when it has none.
  std::string GetText(std::string_view key) const;
  // The texture name of the key in the loaded language; empty when it has none.
  std::optional<std::string> GetTexture(std::string_view key) const;
  // The keys of the loaded language's textures, sorted.
  std::vector<std::string> TextureKeys() const;

  const std::filesystem::path& TablesDirectory() const { return directory_; }
  void SetTablesDirectory(std::filesystem::path directory) { directory_ = std::move(directory); }

  // Raised after a language has loaded, with the manager itself.
  Event<LanguageManager&> onLanguageChanged;

 private:
  void WarnMissing(std::string_view kind, std::string_view key) const;

  std::filesystem::path directory_;
  std::string code_;
  std::string name_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, std::string, std::less<>> textures_;
  mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace cr
