#pragma once
// Config assets: JSON files loaded by name from the assets folder, as
// <assets>/config/<Name>.json (for example "PlatformChangerData" ->
// assets/config/PlatformChangerData.json). The assets folder is found with
// cr::FindAssetsDir (platform/core/paths.h): next to the executable, in the install
// prefix, or in the source tree; a test may point the engine at any folder.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace cr {

class ConfigAssets {
 public:
  ConfigAssets() = default;
  explicit ConfigAssets(std::filesystem::path assetsDir) : dir_(std::move(assetsDir)) {}

  const std::filesystem::path& assetsDir() const { return dir_; }
  void SetAssetsDir(std::filesystem::path dir) { dir_ = std::move(dir); }

  // The path of any asset file relative to the assets folder (not checked for existence).
  std::filesystem::path Path(std::string_view relative) const;

  // The parsed JSON of config/<name>.json; nullopt (and an error log line) when missing
  // or not valid JSON. Names must not leave the folder ("..", absolute paths).
  std::optional<nlohmann::json> Load(std::string_view name) const;

  // As Load, converted with nlohmann's from_json for T; nullopt when conversion fails.
  template <class T>
  std::optional<T> LoadAs(std::string_view name) const {
    auto json = Load(name);
    if (!json) return std::nullopt;
    try {
      return json->get<T>();
    } catch (const std::exception& e) {
      ReportBadAsset(name, e.what());
      return std::nullopt;
    }
  }

 private:
  void ReportBadAsset(std::string_view name, std::string_view what) const;
  std::filesystem::path dir_;
};

}  // namespace cr
