/*
 * Checks text handling from raw bytes to placed glyphs: UTF-8 decoding, layout of lines around an
 * anchor, and wrapping to a width. The tests share no state; those that need a font fetch the
 * default one and stop there if it is missing. Wrapping is judged through layout: the wrapped
 * string is laid out again and its measured size compared with the width asked for.
 */
#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/common.hpp>

namespace cr {
namespace {

TEST(Font, SystemFontCoversLatinAndCyrillic) {
  auto font = Font::Default();
  ASSERT_TRUE(font) << "no system font (fonts-dejavu-core provides one)";
  // A failure prints the code point as a number, for example 1046 for Ж.
  for (char32_t c : std::u32string(U"Aaz09?Жжёщ№—")) {
    EXPECT_TRUE(font->HasGlyph(c)) << static_cast<uint32_t>(c);
  }
  EXPECT_FALSE(font->atlas().empty());
}

TEST(Font, Utf8DecodingReplacesMalformedBytes) {
  EXPECT_EQ(DecodeUtf8("Aж€"), std::u32string(U"Aж€"));
  EXPECT_EQ(DecodeUtf8("\xD0"), std::u32string(U"\uFFFD"));            // cut short
  // Each rejected byte gives its own replacement character, so two bytes yield two.
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));  // overlong
  EXPECT_EQ(DecodeUtf8("a\xFFz"), std::u32string(U"a\uFFFDz"));
}

TEST(Font, LayoutPlacesTheAnchorAndBreaksLines) {
  auto font = Font::Default();
  ASSERT_TRUE(font);
  TextLayout one = font->Layout("Привет", TextAnchor::MiddleCenter, TextAlignment::Center);
  EXPECT_EQ(one.lines, 1);
  ASSERT_EQ(one.quads.size(), 6u);
  // The bounds start inside out, so the first quad replaces both.
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& q : one.quads) {
    lo = glm::min(lo, q.min);
    hi = glm::max(hi, q.max);
  }
  // Centred on the origin, within the block.
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, 0.0f, 0.05f);
  EXPECT_LT(hi.y, one.size.y * 0.5f + 1e-3f);
  EXPECT_GT(lo.y, -one.size.y * 0.5f - 1e-3f);

  TextLayout two = font->Layout("A\nB", TextAnchor::UpperLeft);
  EXPECT_EQ(two.lines, 2);
  ASSERT_EQ(two.quads.size(), 2u);
  EXPECT_LT(two.quads[1].max.y, two.quads[0].min.y);  // B sits below A
  EXPECT_GE(two.quads[0].min.x, 0.0f);
  EXPECT_LE(two.quads[0].max.y, 0.0f + 1e-4f);
}

TEST(Font, WrapBreaksAtSpacesWithinTheWidthAndSplitsOverlongWords) {
  auto font = Font::Default();
  ASSERT_TRUE(font);
  const std::string text = "Игра использует изображения сенсора only while it runs";
  for (float width : {3.0f, 6.0f, 12.0f}) {
    const std::string wrapped = font->Wrap(text, width);
    const TextLayout layout = font->Layout(wrapped);
    EXPECT_LE(layout.size.x, width + 1e-3f) << width;
    EXPECT_GT(layout.lines, 1) << width;
    auto letters = [](std::string t) {
      // Removing single bytes cannot damage Cyrillic letters: every byte of a multi-byte UTF-8
      // character is 0x80 or above, never a space or newline.
      std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
      return t;
    };
    EXPECT_EQ(letters(wrapped), letters(text)) << width;  // nothing lost or added
  }
  // Where every word fits, only spaces become breaks.
  std::string joined = font->Wrap(text, 12.0f);
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  EXPECT_EQ(joined, text);
  // With no space to break at, any newline here must come from splitting the word itself.
  const std::string word = font->Wrap("Ааааааааааааааааааааааааааа", 2.0f);
  EXPECT_NE(word.find('\n'), std::string::npos);
  EXPECT_LE(font->Layout(word).size.x, 2.0f + 1e-3f);
  EXPECT_EQ(font->Wrap("two\nlines", 50.0f), "two\nlines");
  EXPECT_EQ(font->Wrap("", 2.0f), "");
}

}  // namespace
}  // namespace cr
