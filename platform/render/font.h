#pragma once
// The text font: a system font found with fontconfig (one that covers Cyrillic), baked
// once into an 8-bit coverage atlas with stb_truetype. Layout of a text into glyph quads
// is CPU work and runs headless as well; only the atlas upload needs the window.

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cr {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The file of the best system font for a family and a language ("ru" asks for Cyrillic).
// Empty when fontconfig knows no such font.
std::string FindSystemFontFile(std::string_view family = "sans-serif",
                               std::string_view language = "ru");

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class TextAlignment { Left, Center, Right };

// One glyph of a laid-out text: a rectangle in text units (1 unit = one line height, +Y up,
// origin at the anchor) and its texture rectangle in the atlas (0..1, v down from the top).
struct GlyphQuad {
  glm::vec2 min, max;
  glm::vec2 uvMin, uvMax;
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  glm::vec2 size{0.0f};  // width and height of the text block, in line heights
  int lines = 0;
};

class Font {
 public:
  struct Glyph {
    glm::vec2 uvMin, uvMax;    // atlas rectangle, 0..1
    glm::vec2 offset, extent;  // quad offset from the pen (y up) and size, in pixels
    float advance = 0;         // pen advance in pixels
  };

  // Loads and bakes a TrueType file; nullptr (logged) when it cannot be read or parsed.
  static std::shared_ptr<const Font> Load(const std::string& path, float pixelHeight = 48.0f);
  // The process font, found and baked on first use; nullptr when no font is found.
  static std::shared_ptr<const Font> Default();

  const std::string& path() const { return path_; }
  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  const std::vector<uint8_t>& atlas() const { return atlas_; }  // rows top-down
  float pixelHeight() const { return pixelHeight_; }
  float lineHeight() const { return lineHeight_; }  // pixels from one baseline to the next

  bool HasGlyph(char32_t codepoint) const { return glyphs_.count(codepoint) != 0; }
  // The glyph of a code point, or of '?' when the atlas lacks it (nullptr if both miss).
  const Glyph* Find(char32_t codepoint) const;

  // The text with line breaks put at spaces so that no line is wider than maxWidth line
  // heights; a word wider than that is broken between letters. Existing "\n" stay.
  std::string Wrap(std::string_view utf8, float maxWidth) const;

  // Lays out a text ("\n" breaks lines) with the anchor at the origin.
  TextLayout Layout(std::string_view utf8, TextAnchor anchor = TextAnchor::UpperLeft,
                    TextAlignment alignment = TextAlignment::Left, float lineSpacing = 1.0f) const;

 private:
  Font() = default;

  std::string path_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  std::vector<uint8_t> atlas_;
  float pixelHeight_ = 0;
  float lineHeight_ = 0;
  float ascent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace cr
