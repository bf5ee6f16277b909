// The interface language switched while the game level runs headless with real physics,
// navigation and animation: the wave and enemy captions change at once, the game goes on,
// and the choice survives the level's reload.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/font.h"
#include "platform/render/renderers.h"
#include "shell/translate_manager.h"
#include "tests/scenario/level/level_run.h"

namespace cr {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::string Caption(Engine& engine, const char* node) {
  Node* found = engine.Find(node);
  TextMesh* text = found ? found->GetComponent<TextMesh>() : nullptr;
  return text ? text->text : std::string("<no ") + node + ">";
}

void RunFor(Engine& engine, double seconds) {
  for (double t = 0; t < seconds; t += kFrame) engine.RunFrame(kFrame);
}

// The level's own language manager.
TranslateManager& LevelsTranslateManager(Engine& engine) {
  TranslateManager* translate = engine.FindObjectOfType<TranslateManager>();
  if (translate == nullptr) {
    ADD_FAILURE() << "the level has no TranslateManager";
    translate = &engine.CreateNode("TranslateManager").AddComponent<TranslateManager>();
  }
  return *translate;
}

TEST(LevelLanguage, SwitchingInTheRunningLevelRewritesTheCaptionsAtOnce) {
  scenes::testing::LevelRun run(11);
  Engine& engine = *run.engine;
  LogCapture log;
  // The first run chose from the system language; this run starts in English.
  TranslateManager* translate = &LevelsTranslateManager(engine);
  if (translate->lang != "en") translate->SwitchLanguage();
  RunFor(engine, 1.0);
  EXPECT_EQ(Caption(engine, "WaveText"), "Wave: ");
  EXPECT_EQ(Caption(engine, "EnemysText"), "Enemies");

  translate->SwitchLanguage();
  engine.RunFrame(kFrame);
  EXPECT_EQ(Caption(engine, "WaveText"), "Волна: ");
  EXPECT_EQ(Caption(engine, "EnemysText"), "Враги");
  EXPECT_EQ(engine.settings().GetString("Language"), "ru");
  // Every letter of the Russian captions is in the font, none falls back to '?'.
  if (auto font = Font::Default()) {
    for (char32_t letter : DecodeUtf8("ВолнаВраги")) EXPECT_TRUE(font->HasGlyph(letter));
  }

  // The game goes on in Russian: the wave's enemies march and the captions stay Russian.
  int waves = 0;
  for (const std::string& line : log.Texts()) waves += line.starts_with("wave ") ? 1 : 0;
  EXPECT_EQ(waves, 1) << "the development driver starts the first wave";
  RunFor(engine, 20.0);
  EXPECT_FALSE(engine.FindNodesWithTag("Enemy").empty());
  EXPECT_EQ(Caption(engine, "WaveText"), "Волна: ");
  EXPECT_EQ(Caption(engine, "EnemysText"), "Враги");

  // Escape reloads the level; its new language manager reads the stored choice.
  engine.input().QueueKey(Key::Escape, true);
  engine.RunFrame(kFrame);
  engine.input().QueueKey(Key::Escape, false);
  engine.RunFrame(kFrame);
  RunFor(engine, 0.5);
  translate = &LevelsTranslateManager(engine);
  EXPECT_EQ(translate->lang, "ru");
  EXPECT_EQ(Caption(engine, "WaveText"), "Волна: ");
  translate->SwitchLanguage();
  engine.RunFrame(kFrame);
  EXPECT_EQ(Caption(engine, "WaveText"), "Wave: ");
  EXPECT_EQ(engine.errorCount(), 0);
}

}  // namespace
}  // namespace cr
