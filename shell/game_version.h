#pragma once
// Process-wide facts that the game's behaviours read: which platform build this is and
// whether the app runs with the depth sensor. The platform comes from the stored
// configuration asset "PlatformChangerData"; the sensor decision is made by the start scene.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

enum class Platform : int { Default = 0, GearVR = 1, IOS = 2 };

// The platform's name as the log and the asset write it ("Default", "GearVR", "IOS").
std::string_view PlatformName(Platform platform);

// Whether a switch needs the sensor, no sensor, or does not care.
enum class NeedSensaro : int { NotNecessary = 0, Yes = 1, No = 2 };

// One target platform's build description; only read by build tooling, kept so that the
// asset round-trips whole.
struct PlatformSets {
  std::string name;
  Platform platformName = Platform::Default;
  bool VRSupported = false;
  std::string nameProduct = "Product Name";
  std::string bundleID = "Com.CompanyName.ProductName";
  std::string manifest;
  int AntiAliasing = 0;
  std::vector<std::string> vrSDK;
};

// The stored configuration asset "PlatformChangerData".
struct PlatformSetsData {
  std::vector<PlatformSets> platformSets;
  Platform currentPlatform = Platform::Default;
};

// Thrown by GameVersion::GetData when the asset is missing or malformed: the app cannot
// tell which platform it is on, which is a start-up error, not something to guess.
class PlatformDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameVersion {
 public:
  static inline std::optional<Platform> currentPlatform;
  static inline bool usedSensaro = false;

  // Fills currentPlatform once from "PlatformChangerData" through the current engine's
  // configuration assets and logs "Current Platform <name>". Throws
  // PlatformDataError naming the file when the asset cannot be read.
  static void GetData();

  // Forgets both facts (tests, and a fresh program run in the same process).
  static void ResetForTests();
};

}  // namespace cr
