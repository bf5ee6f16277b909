#pragma once
// Pictures with words on them, for the language-dependent textures (a sign, a button face):
// the text is drawn centred with the interface font, as large as fits inside the margins,
// one texture per language. Headless runs draw the same pixels a window shows.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace cr {

struct CaptionStyle {
  int width = 256;  // pixels
  int height = 64;
  Color background{0.16f, 0.12f, 0.09f, 1.0f};
  Color foreground = Color::white();
  float margin = 0.08f;  // part of the width and of the height kept free on each side
};

// A texture of the style's size with the text ("\n" breaks lines) drawn in its middle.
// Without a font the texture is plain background (logged once).
TexturePtr MakeCaptionTexture(std::string_view text, const CaptionStyle& style = {});

// Makes the caption texture, names it and registers it in the TextureLibrary under name.
TexturePtr RegisterCaptionTexture(std::string name, std::string_view text,
                                  const CaptionStyle& style = {});

// Draws the textures the language tables name: for every language with a table in the
// folder, and every texture key whose words that table also holds as a text under the same
// key, a caption texture registered under the texture's name. Returns how many were made.
// The tables are read on the side: the loaded language and its listeners are left alone.
int RegisterLanguageCaptionTextures(const std::filesystem::path& tablesDirectory,
                                    const CaptionStyle& style = {});
// The same for the shipped tables.
int RegisterLanguageCaptionTextures(const CaptionStyle& style = {});

}  // namespace cr
