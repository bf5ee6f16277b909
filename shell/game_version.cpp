/*
 * Loads the platform from a JSON asset into process-wide state, once. GetData checks the document,
 * the helpers convert its entries, and each parsing failure leaves as a PlatformDataError that
 * names the file.
 */
#include "shell/game_version.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

namespace {

constexpr std::string_view kAssetName = "PlatformChangerData";

// A platform is written by name ("GearVR") or by its number (1).
Platform PlatformFromJson(const nlohmann::json& j) {
  if (j.is_number_integer()) {
    const int value = j.get<int>();
    // These bounds mirror the enum and must grow with it, as must the list of names below.
    if (value >= 0 && value <= 2) return static_cast<Platform>(value);
    throw PlatformDataError(fmt::format("unknown platform number {}", value));
  }
  // Any other JSON type, such as 1.0, makes get throw, which GetData rewraps.
  const std::string name = j.get<std::string>();
  for (Platform p : {Platform::Default, Platform::GearVR, Platform::IOS}) {
    if (PlatformName(p) == name) return p;
  }
  throw PlatformDataError(fmt::format("unknown platform '{}'", name));
}

PlatformSets SetsFromJson(const nlohmann::json& j) {
  PlatformSets sets;
  // A missing key keeps the struct's default, but a present key of the wrong type throws and fails
  // the whole load.
  sets.name = j.value("name", sets.name);
  if (j.contains("platformName")) sets.platformName = PlatformFromJson(j.at("platformName"));
  sets.VRSupported = j.value("VRSupported", sets.VRSupported);
  sets.nameProduct = j.value("nameProduct", sets.nameProduct);
  sets.bundleID = j.value("bundleID", sets.bundleID);
  sets.manifest = j.value("manifest", sets.manifest);
  sets.AntiAliasing = j.value("AntiAliasing", sets.AntiAliasing);
  sets.vrSDK = j.value("vrSDK", sets.vrSDK);
  return sets;
}

}  // namespace

std::string_view PlatformName(Platform platform) {
  switch (platform) {
    case Platform::Default:
      return "Default";
    case Platform::GearVR:
      return "GearVR";
    case Platform::IOS:
      return "IOS";
  }
  // Reached only by a value outside the enum, made by a cast.
  return "Default";
}

void GameVersion::GetData() {
  // A known platform makes later calls free, so several behaviours can each call this in Awake.
  if (currentPlatform) return;
  const ConfigAssets& assets = Engine::Current().configAssets();
  const std::string file = assets.Path("config").append(std::string(kAssetName) + ".json").string();
  auto json = assets.Load(kAssetName);
  if (!json) throw PlatformDataError(fmt::format("cannot read the platform data {}", file));
  PlatformSetsData data;
  try {
    if (!json->is_object() || !json->contains("currentPlatform")) {
      // Caught by the handler below, which adds the file name to this short text.
      throw PlatformDataError("no currentPlatform");
    }
    if (json->contains("platformSets")) {
      for (const auto& entry : json->at("platformSets"))
        data.platformSets.push_back(SetsFromJson(entry));
    }
    data.currentPlatform = PlatformFromJson(json->at("currentPlatform"));
  } catch (const std::exception& e) {
    throw PlatformDataError(fmt::format("the platform data {} is malformed: {}", file, e.what()));
  }
  // Set only after everything has parsed, so a failed load leaves it empty and the next call tries
  // again.
  currentPlatform = data.currentPlatform;
  Log("Current Platform {}", PlatformName(*currentPlatform));
}

void GameVersion::ResetForTests() {
  currentPlatform.reset();
  usedSensaro = false;
}

}  // namespace cr
