/*
 * Turns an asset name into JSON read from the config folder under the assets folder; a failure
 * becomes an error line and an empty optional.
 */
#include "platform/engine/config_assets.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace cr {
namespace fs = std::filesystem;

namespace {
// Judges whole path parts: "a/../b" is refused although it would end up inside the folder, while
// "a..b" passes. An empty name is refused as well.
bool SafeRelative(std::string_view name) {
  if (name.empty()) return false;
  fs::path p{std::string(name)};
  if (p.is_absolute()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}
}  // namespace

fs::path ConfigAssets::Path(std::string_view relative) const {
  return dir_ / std::string(relative);
}

std::optional<nlohmann::json> ConfigAssets::Load(std::string_view name) const {
  if (!SafeRelative(name)) {
    LogError("Config asset name '{}' is not a plain name", name);
    return std::nullopt;
  }
  const fs::path file = dir_ / "config" / (std::string(name) + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    LogError("Config asset {} not found ({})", name, file.string());
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off, so bad text, an empty file included, comes back as a
  // discarded value that must be tested before use.
  auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) {
    ReportBadAsset(name, "not valid JSON");
    return std::nullopt;
  }
  return json;
}

void ConfigAssets::ReportBadAsset(std::string_view name, std::string_view what) const {
  LogError("Config asset {} cannot be read: {}", name, what);
}

}  // namespace cr
