// Caption textures: words drawn into a picture with the interface font.

#include "shell/caption_texture.h"

#include <gtest/gtest.h>

#include "platform/localisation/language_manager.h"
#include "platform/render/font.h"
#include "shell/texture_library.h"

namespace cr {
namespace {

// Pixels that differ from the background.
int InkedPixels(const Texture2D& texture, const Color& background) {
  const Color32 plain(background);
  int inked = 0;
  // The comparison is exact, so a pixel that a glyph covers only in part counts as ink too.
  for (const Color32& p : texture.rgba()) inked += (p == plain) ? 0 : 1;
  return inked;
}

TEST(CaptionTexture, DrawsTheWordsInTheMiddleInsideTheMargins) {
  if (!Font::Default()) GTEST_SKIP() << "no system font";
  const CaptionStyle style;
  for (const char* words : {"Monster", "Монстр", "Two\nlines"}) {
    TexturePtr texture = MakeCaptionTexture(words, style);
    ASSERT_EQ(texture->width(), style.width);
    ASSERT_EQ(texture->height(), style.height);
    EXPECT_GT(InkedPixels(*texture, style.background), 100) << words;
    // The margins stay background: the corners and the outer columns.
    const int marginX = static_cast<int>(style.width * style.margin) - 1;
    // Columns are checked in mirrored pairs, the outermost ones and the last ones inside each
    // margin. A width of 200 with a margin of 0.1 would give columns 0, 19, 180 and 199.
    for (int y = 0; y < style.height; ++y) {
      for (int x : {0, marginX, style.width - 1 - marginX, style.width - 1}) {
        EXPECT_EQ(texture->GetPixel32(x, y), Color32(style.background)) << words << " " << x;
      }
    }
  }
  // The Russian and the English words make different pictures.
  EXPECT_NE(MakeCaptionTexture("Monster")->GetPixels32(),
            MakeCaptionTexture("Монстр")->GetPixels32());
}

TEST(CaptionTexture, EmptyTextOrOddSizesGivePlainBackground) {
  CaptionStyle style;
  style.width = 0;  // clamped to one pixel
  style.height = 3;
  TexturePtr empty = MakeCaptionTexture("", style);
  EXPECT_EQ(empty->width(), 1);
  EXPECT_EQ(InkedPixels(*empty, style.background), 0);
  // One pixel leaves no room for the word, so just the size is checked; the call has to cope with
  // a text area that has shrunk to nothing.
  TexturePtr tiny = MakeCaptionTexture("Wave", style);
  EXPECT_EQ(tiny->width(), 1);
}

TEST(CaptionTexture, RegisteredUnderItsName) {
  TexturePtr texture = RegisterCaptionTexture("sign_wave_ru", "Волна");
  EXPECT_EQ(texture->name(), "sign_wave_ru");
  EXPECT_EQ(TextureLibrary::Find("sign_wave_ru"), texture);
  // The local pointer still holds the picture, so the null result below means that the library
  // dropped its entry. Clearing also keeps the name from reaching later tests, since the library
  // is shared by the whole process.
  TextureLibrary::Clear();
  EXPECT_EQ(TextureLibrary::Find("sign_wave_ru"), nullptr);
}

TEST(CaptionTexture, EveryTextureTheShippedTablesNameIsDrawnInItsLanguage) {
  TextureLibrary::Clear();
  LanguageManager& loaded = LanguageManager::Instance();
  ASSERT_TRUE(loaded.LoadLanguage("en"));
  // Taken before the call, so that a listener left behind by the registration would show as a
  // higher count.
  const size_t listeners = loaded.onLanguageChanged.Count();
  const int made = RegisterLanguageCaptionTextures();
  EXPECT_EQ(loaded.CurrentLanguageCode(), "en");  // the loaded language is left alone
  EXPECT_EQ(loaded.onLanguageChanged.Count(), listeners);
  // A second manager walks the tables, which leaves the shared instance on the language loaded
  // above.
  LanguageManager tables(LanguageManager::DefaultTablesDirectory());
  int named = 0;
  for (const char* code : {"en", "ru"}) {
    ASSERT_TRUE(tables.LoadLanguage(code));
    for (const std::string& key : tables.TextureKeys()) {
      const auto name = tables.GetTexture(key);
      ASSERT_TRUE(name);
      EXPECT_TRUE(TextureLibrary::Find(*name)) << code << " " << key;
      // Counts once per key and language without removing repeated names, so the returned number
      // must be counted the same way to match.
      ++named;
    }
  }
  EXPECT_EQ(made, named);
  // The pictures differ through their glyphs, so the comparison needs a font; the lookups above do
  // not.
  if (Font::Default()) {
    EXPECT_NE(TextureLibrary::Find("sign_monster_en")->GetPixels32(),
              TextureLibrary::Find("sign_monster_ru")->GetPixels32());
  }
  TextureLibrary::Clear();
}

}  // namespace
}  // namespace cr
