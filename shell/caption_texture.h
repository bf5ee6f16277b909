#pragma once
// Pictures with words on them, for the language-dependent textures (a sign, a button face):
// the text is drawn centred with the interface font, as large as fits inside the margins,
// one texture per language. Headless runs draw the same pixels a window shows.

#include <string>
#include <string_view>

#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace cr {

struct CaptionStyle {
  int width = 256;   // pixels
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

}  // namespace cr
