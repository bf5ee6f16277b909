/*
 * Keeps one map from names to textures for the whole process, shared by the static methods.
 */
#include "shell/texture_library.h"

namespace cr {

std::map<std::string, TexturePtr, std::less<>>& TextureLibrary::Entries() {
  // Built on the first call, so it exists before any method uses it.
  static std::map<std::string, TexturePtr, std::less<>> entries;
  return entries;
}

void TextureLibrary::Register(std::string name, TexturePtr texture) {
  // Registering a name again replaces its earlier texture.
  Entries()[std::move(name)] = std::move(texture);
}

TexturePtr TextureLibrary::Find(std::string_view name) {
  auto& entries = Entries();
  auto it = entries.find(name);
  return it == entries.end() ? TexturePtr() : it->second;
}

void TextureLibrary::Clear() { Entries().clear(); }

}  // namespace cr
