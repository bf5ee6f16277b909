/*
 * Keeps one interface language in memory and swaps it as a whole. LoadLanguage checks the code,
 * reads the file and fills two local tables through ReadStrings, and moves them into the members
 * once the checks have passed; onLanguageChanged comes last. The lookups read those members and go
 * through WarnMissing when a key is absent, which remembers what it has reported until the next
 * successful load. Instance shares one manager across the process, while other code can construct
 * its own over another folder.
 */
#include "platform/localisation/language_manager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace cr {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

std::unique_ptr<LanguageManager>& InstanceSlot() {
  static std::unique_ptr<LanguageManager> instance;
  return instance;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Reads an object of strings into the table; false when it is not one.
bool ReadStrings(const nlohmann::json& section, Table& out, std::string& error) {
  // A section left out of the file arrives here as null, through the default in LoadLanguage, and
  // counts as an empty table.
  if (section.is_null()) return true;
  if (!section.is_object()) {
    error = "is not an object";
    return false;
  }
  for (const auto& [key, value] : section.items()) {
    if (!value.is_string()) {
      error = "entry \"" + key + "\" is not a string";
      return false;
    }
    out.emplace(key, value.get<std::string>());
  }
  return true;
}

}  // namespace

LanguageManager::LanguageManager(std::filesystem::path tablesDirectory)
    : directory_(std::move(tablesDirectory)) {}

LanguageManager& LanguageManager::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot = std::make_unique<LanguageManager>(DefaultTablesDirectory());
  return *slot;
}

bool LanguageManager::HasInstance() { return static_cast<bool>(InstanceSlot()); }

std::filesystem::path LanguageManager::DefaultTablesDirectory() { return FindAssetsDir() / "lang"; }

bool LanguageManager::IsValidCode(std::string_view code) {
  size_t i = 0;
  while (i < code.size() && IsLower(code[i])) ++i;
  // i is now the number of leading lower-case letters: "pt-br" stops at 2 and goes on with "br",
  // while "e" (1) and "engl" (4) are refused.
  if (i < 2 || i > 3) return false;
  if (i == code.size()) return true;
  if (code[i] != '-') return false;
  std::string_view rest = code.substr(i + 1);
  return !rest.empty() && rest.size() <= 8 && std::all_of(rest.begin(), rest.end(), IsAlnum);
}

bool LanguageManager::LoadLanguage(std::string_view code) {
  if (!IsValidCode(code)) {
    LogError("Language \"{}\" is not a language code; keeping \"{}\"", code, code_);
    return false;
  }
  // The code has passed IsValidCode, so it holds no dot or path separator and the name stays
  // directly inside directory_.
  const std::filesystem::path file = directory_ / (std::string(code) + ".json");
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    LogError("Language \"{}\" has no table ({}); keeping \"{}\"", code, file.string(), code_);
    return false;
  }
  if (size > kMaxTableBytes) {
    LogError("Language table {} is {} bytes, more than {}; keeping \"{}\"", file.string(), size,
             kMaxTableBytes, code_);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) {
    LogError("Language table {} cannot be read; keeping \"{}\"", file.string(), code_);
    return false;
  }

  const nlohmann::json doc = nlohmann::json::parse(content.str(), nullptr, false);
  std::string error;
  Table texts;
  Table textures;
  // The parser was told not to throw, so bad syntax shows up as a discarded value. The object test
  // must come first, because value() throws on a JSON value that is not an object.
  if (doc.is_discarded() || !doc.is_object()) {
    error = "is not a JSON object";
  } else if (doc.contains("code") && doc["code"] != std::string(code)) {
    error = "names another language code";
  } else if (doc.contains("name") && !doc["name"].is_string()) {
    error = "has a name that is not a string";
  } else if (!ReadStrings(doc.value("texts", nlohmann::json()), texts, error)) {
    error = "texts: " + error;
  } else if (!ReadStrings(doc.value("textures", nlohmann::json()), textures, error)) {
    error = "textures: " + error;
  }
  if (!error.empty()) {
    LogError("Language table {} {}; keeping \"{}\"", file.string(), error, code_);
    return false;
  }

  // Nothing before this line touches the members, so each failure above leaves the old language
  // whole. The copy is made before the assignment, which lets a caller pass CurrentLanguageCode()
  // to reload.
  code_ = std::string(code);
  name_ = doc.value("name", code_);
  texts_ = std::move(texts);
  textures_ = std::move(textures);
  warned_.clear();
  onLanguageChanged(*this);
  return true;
}

std::vector<std::string> LanguageManager::AvailableLanguages() const {
  std::vector<std::string> codes;
  std::error_code ec;
  // A folder that is missing or cannot be read ends the loop through ec, giving the codes found so
  // far, or none, rather than an exception.
  for (std::filesystem::directory_iterator it(directory_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto& path = it->path();
    if (path.extension() == ".json" && IsValidCode(path.stem().string())) {
      codes.push_back(path.stem().string());
    }
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

bool LanguageManager::HasText(std::string_view key) const { return texts_.contains(key); }

std::string LanguageManager::GetText(std::string_view key) const {
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  WarnMissing("text", key);
  return std::string(key);
}

std::optional<std::string> LanguageManager::GetTexture(std::string_view key) const {
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  WarnMissing("texture", key);
  return std::nullopt;
}

std::vector<std::string> LanguageManager::TextureKeys() const {
  std::vector<std::string> keys;
  keys.reserve(textures_.size());
  for (const auto& [key, name] : textures_) keys.push_back(key);
  return keys;
}

void LanguageManager::WarnMissing(std::string_view kind, std::string_view key) const {
  std::string id = std::string(kind) + ":" + std::string(key);
  // insert reports whether the id is new, and the kind prefix keeps text:Wave and texture:Wave
  // apart.
  if (warned_.insert(std::move(id)).second) {
    LogWarning("Language \"{}\" has no {} for key \"{}\"", code_, kind, key);
  }
}

}  // namespace cr
