/*
 * Draws text into a pixel buffer in memory and hands it to a texture. MakeCaptionTexture lays the
 * text out, scales it to fit, and maps each pixel centre under a glyph back to the font atlas,
 * where SampleAtlas gives the coverage that blends foreground over background.
 * RegisterCaptionTexture adds the name and the library entry, and the table functions repeat that
 * for each language and drawable key.
 */
#include "shell/caption_texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/localisation/language_manager.h"
#include "platform/render/font.h"
#include "platform/render/texture.h"
#include "shell/texture_library.h"

namespace cr {
namespace {

// Coverage of the font atlas at (u, v), v counted down from the top, read bilinearly.
float SampleAtlas(const Font& font, float u, float v) {
  const int w = font.atlasWidth();
  const int h = font.atlasHeight();
  // Texel centres lie at half steps, so taking off 0.5 puts them on whole numbers: with w = 256, u
  // = 0.25 gives x = 63.5, halfway between texels 63 and 64.
  const float x = u * static_cast<float>(w) - 0.5f;
  const float y = v * static_cast<float>(h) - 0.5f;
  // Floor, not a plain cast: x = -0.5 must give -1 with fx = 0.5, where truncation would give 0
  // and a negative weight.
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0);
  const float fy = y - static_cast<float>(y0);
  auto at = [&](int px, int py) -> float {
    // Neighbours beyond the edge count as no coverage, which also keeps the index inside the
    // atlas.
    if (px < 0 || py < 0 || px >= w || py >= h) return 0.0f;
    return static_cast<float>(font.atlas()[static_cast<size_t>(py) * static_cast<size_t>(w) +
                                           static_cast<size_t>(px)]) /
           255.0f;
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

}  // namespace

TexturePtr MakeCaptionTexture(std::string_view text, const CaptionStyle& style) {
  // Sizes out of range are clamped, not refused, so a zero or negative width still gives a texture
  // one pixel wide.
  const int width = std::clamp(style.width, 1, Texture2D::kMaxSize);
  const int height = std::clamp(style.height, 1, Texture2D::kMaxSize);
  auto texture = std::make_shared<Texture2D>(width, height);
  std::vector<Color> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                            style.background);

  const std::shared_ptr<const Font> font = Font::Default();
  if (!font) {
    static bool warned = false;
    if (!warned) LogError("Caption textures: no font, the captions stay blank");
    warned = true;
  }
  const TextLayout layout =
      font ? font->Layout(text, TextAnchor::MiddleCenter, TextAlignment::Center) : TextLayout{};
  if (!layout.quads.empty() && layout.size.x > 0 && layout.size.y > 0) {
    // Pixels per line height: as large as fits inside the margins, both ways.
    const float margin = std::clamp(style.margin, 0.0f, 0.45f);
    // The margin cap of 0.45 leaves at least a tenth of each side. With the default style the room
    // is 215.04 by 53.76 pixels; a layout of 8 by 1 then gets the scale min(26.88, 53.76) = 26.88.
    const float roomX = static_cast<float>(width) * (1.0f - 2.0f * margin);
    const float roomY = static_cast<float>(height) * (1.0f - 2.0f * margin);
    const float scale = std::min(roomX / layout.size.x, roomY / layout.size.y);
    const float cx = static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(height) * 0.5f;
    for (const GlyphQuad& quad : layout.quads) {
      // The glyph's pixel rectangle; texture rows count up from the bottom, as the layout's Y.
      const float left = cx + quad.min.x * scale;
      const float right = cx + quad.max.x * scale;
      const float bottom = cy + quad.min.y * scale;
      const float top = cy + quad.max.y * scale;
      // Quads without area draw nothing and would divide by zero below.
      if (right <= left || top <= bottom) continue;
      // Rounding outwards takes in partly covered pixels, and the clamp to the texture keeps the
      // buffer index in range.
      const int x0 = std::max(0, static_cast<int>(std::floor(left)));
      const int x1 = std::min(width, static_cast<int>(std::ceil(right)));
      const int y0 = std::max(0, static_cast<int>(std::floor(bottom)));
      const int y1 = std::min(height, static_cast<int>(std::ceil(top)));
      for (int py = y0; py < y1; ++py) {
        // The pixel centre as a fraction of the glyph's height: with bottom 10.2 and top 20.2, row
        // 10 gives 0.03. With bottom 10.7 the centre of row 10 lies below the glyph, so the row is
        // skipped.
        const float fy = (static_cast<float>(py) + 0.5f - bottom) / (top - bottom);
        if (fy < 0.0f || fy > 1.0f) continue;
        // The atlas counts v down from the glyph's top.
        const float v = quad.uvMax.y + (quad.uvMin.y - quad.uvMax.y) * fy;
        for (int px = x0; px < x1; ++px) {
          const float fx = (static_cast<float>(px) + 0.5f - left) / (right - left);
          if (fx < 0.0f || fx > 1.0f) continue;
          const float u = quad.uvMin.x + (quad.uvMax.x - quad.uvMin.x) * fx;
          const float coverage = SampleAtlas(*font, u, v);
          Color& pixel = pixels[static_cast<size_t>(py) * static_cast<size_t>(width) +
                                static_cast<size_t>(px)];
          // Blends over what is already there, so overlapping glyph quads do not erase each other.
          pixel = Color::Lerp(pixel, style.foreground, coverage);
        }
      }
    }
  }
  texture->SetPixels(pixels);
  texture->Apply();
  return texture;
}

TexturePtr RegisterCaptionTexture(std::string name, std::string_view text,
                                  const CaptionStyle& style) {
  TexturePtr texture = MakeCaptionTexture(text, style);
  // The name is used here first, because the next line moves it away.
  texture->SetName(name);
  TextureLibrary::Register(std::move(name), texture);
  return texture;
}

int RegisterLanguageCaptionTextures(const std::filesystem::path& tablesDirectory,
                                    const CaptionStyle& style) {
  LanguageManager tables(tablesDirectory);
  int made = 0;
  for (const std::string& code : tables.AvailableLanguages()) {
    if (!tables.LoadLanguage(code)) continue;  // logged by the manager
    for (const std::string& key : tables.TextureKeys()) {
      if (!tables.HasText(key)) continue;
      if (const auto name = tables.GetTexture(key)) {
        RegisterCaptionTexture(*name, tables.GetText(key), style);
        // Counts registrations, so a texture name that comes up twice counts twice.
        ++made;
      }
    }
  }
  return made;
}

int RegisterLanguageCaptionTextures(const CaptionStyle& style) {
  return RegisterLanguageCaptionTextures(LanguageManager::DefaultTablesDirectory(), style);
}

}  // namespace cr
