#pragma once
// Textures by name, for the texture names the language tables hold: the scenes register the
// textures they make (a sign drawn in each language, say) and localised textures look them up.

#include <map>
#include <string>
#include <string_view>

#include "platform/render/texture.h"

namespace cr {

class TextureLibrary {
 public:
  static void Register(std::string name, TexturePtr texture);
  // The texture of that name; empty when none is registered.
  static TexturePtr Find(std::string_view name);
  static void Clear();

 private:
  static std::map<std::string, TexturePtr, std::less<>>& Entries();
};

}  // namespace cr
