// The platform and sensor-mode facts: read once from the stored platform data, and a clear
// error naming the file when that data is missing or broken.

#include "shell/game_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

// GameVersion keeps its facts in static members that outlive an engine. Resetting on both sides of
// a test stops an earlier result from leaking in and this one from leaking out.
class GameVersionTest : public ::testing::Test {
 protected:
  void SetUp() override { GameVersion::ResetForTests(); }
  void TearDown() override { GameVersion::ResetForTests(); }

  // An assets folder holding only config/PlatformChangerData.json with the given text.
  fs::path AssetsWith(const std::string& text) {
    fs::path dir =
        fs::path(::testing::TempDir()) /
        ("game_version_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "config");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. A second call in the same test reuses the folder and overwrites the file.
    std::ofstream(dir / "config" / "PlatformChangerData.json") << text;
    return dir;
  }
};

TEST_F(GameVersionTest, TheShippedAssetNamesTheDefaultPlatformAndLogsItOnce) {
  LogCapture capture;
  Engine engine;
  GameVersion::GetData();
  GameVersion::GetData();
  ASSERT_TRUE(GameVersion::currentPlatform.has_value());
  EXPECT_EQ(*GameVersion::currentPlatform, Platform::Default);
  EXPECT_EQ(capture.Count("Current Platform Default"), 1u);
  EXPECT_FALSE(GameVersion::usedSensaro);
}

TEST_F(GameVersionTest, PlatformByNameOrNumber) {
  // The last case gives its platform set the number 1 but asks for 0, which shows that the answer
  // comes from currentPlatform and not from the sets.
  const std::pair<const char*, Platform> cases[] = {
      {R"({"currentPlatform": "GearVR"})", Platform::GearVR},
      {R"({"currentPlatform": 2})", Platform::IOS},
      {R"({"platformSets": [{"name": "x", "platformName": 1}], "currentPlatform": 0})",
       Platform::Default},
  };
  for (const auto& [text, expected] : cases) {
    // The data is read once and kept, so without this reset the second case would still see GearVR
    // from the first.
    GameVersion::ResetForTests();
    Engine engine(EngineOptions{.assetsDir = AssetsWith(text)});
    GameVersion::GetData();
    EXPECT_EQ(GameVersion::currentPlatform, expected) << text;
  }
}

TEST_F(GameVersionTest, MissingOrBrokenDataIsAnErrorNamingTheFile) {
  const char* broken[] = {"",
                          "{",
                          R"({"platformSets": []})",
                          R"({"currentPlatform": "Phone"})",
                          R"({"currentPlatform": 7})",
                          "[1, 2]"};
  // In order: empty text, cut-off JSON, no currentPlatform, an unknown name, a number out of
  // range, and an array where an object is expected.
  for (const char* text : broken) {
    GameVersion::ResetForTests();
    Engine engine(EngineOptions{.assetsDir = AssetsWith(text)});
    try {
      GameVersion::GetData();
      ADD_FAILURE() << "accepted: " << text;
    } catch (const PlatformDataError& e) {
      EXPECT_NE(std::string(e.what()).find("PlatformChangerData.json"), std::string::npos)
          << e.what();
    }
    // A failed read must leave the platform unset, not at a default that callers could take for a
    // real answer.
    EXPECT_FALSE(GameVersion::currentPlatform.has_value());
  }
  // Here the folder itself does not exist, so this covers a file that cannot be opened, as opposed
  // to one that cannot be understood.
  Engine engine(EngineOptions{.assetsDir = fs::path(::testing::TempDir()) / "no_such_assets"});
  EXPECT_THROW(GameVersion::GetData(), PlatformDataError);
}

}  // namespace
}  // namespace cr
