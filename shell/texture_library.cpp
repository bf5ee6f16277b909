#include "shell/texture_library.h"

namespace cr {

std::map<std::string, TextureRef, std::less<>>& TextureLibrary::Entries() {
  static std::map<std::string, TextureRef, std::less<>> entries;
  return entries;
}

void TextureLibrary::Register(std::string name, TextureRef texture) {
  Entries()[std::move(name)] = std::move(texture);
}

TextureRef TextureLibrary::Find(std::string_view name) {
  auto& entries = Entries();
  auto it = entries.find(name);
  return it == entries.end() ? TextureRef() : it->second;
}

void TextureLibrary::Clear() { Entries().clear(); }

}  // namespace cr
