/*
 * Stores material properties in separate maps by kind, keyed by name, and gives each constructed
 * material a fresh number. Setters create or overwrite an entry, while getters look it up and fall
 * back to a neutral default, so reading an unset name adds nothing. Copy construction takes a new
 * number; assignment copies the contents and leaves the target's number alone.
 */
#include "platform/render/material.h"

#include <atomic>

namespace cr {
namespace {
// Atomic, so materials made on different threads still get different ids; the first one is 1.
std::atomic<uint64_t> g_nextMaterialId{1};
}

Material::Material(std::string name, Color color)
    : name_(std::move(name)), id_(g_nextMaterialId++) {
  colors_[kColor] = color;
}

Material::Material(const Material& o)
    : renderMode(o.renderMode),
      shading(o.shading),
      name_(o.name_),
      colors_(o.colors_),
      floats_(o.floats_),
      textures_(o.textures_),
      offsets_(o.offsets_),
      scales_(o.scales_),
      id_(g_nextMaterialId++) {}

Material& Material::operator=(const Material& o) {
  if (this == &o) return *this;
  renderMode = o.renderMode;
  shading = o.shading;
  name_ = o.name_;
  colors_ = o.colors_;
  floats_ = o.floats_;
  textures_ = o.textures_;
  offsets_ = o.offsets_;
  scales_ = o.scales_;
  return *this;  // keeps its own identity
}

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  if (it != colors_.end()) return it->second;
  // The fallback has zero alpha as well as zero colour; only the main colour falls back to opaque
  // white.
  return property == kColor ? Color::white() : Color(0, 0, 0, 0);
}

void Material::SetColor(const std::string& property, const Color& c) { colors_[property] = c; }

// Offsets and scales do not count: a name with only those set reads as absent.
bool Material::HasProperty(const std::string& p) const {
  return colors_.count(p) || floats_.count(p) || textures_.count(p);
}

float Material::GetFloat(const std::string& property) const {
  auto it = floats_.find(property);
  return it != floats_.end() ? it->second : 0.0f;
}

void Material::SetFloat(const std::string& property, float value) { floats_[property] = value; }

TexturePtr Material::GetTexture(const std::string& property) const {
  auto it = textures_.find(property);
  return it != textures_.end() ? it->second : nullptr;
}

void Material::SetTexture(const std::string& property, TexturePtr texture) {
  textures_[property] = std::move(texture);
}

glm::vec2 Material::GetTextureOffset(const std::string& property) const {
  auto it = offsets_.find(property);
  return it != offsets_.end() ? it->second : glm::vec2(0.0f);
}

void Material::SetTextureOffset(const std::string& property, glm::vec2 offset) {
  offsets_[property] = offset;
}

glm::vec2 Material::GetTextureScale(const std::string& property) const {
  auto it = scales_.find(property);
  // One is the neutral factor, as zero is for offsets; a zero scale would collapse the picture to
  // a single texel.
  return it != scales_.end() ? it->second : glm::vec2(1.0f);
}

void Material::SetTextureScale(const std::string& property, glm::vec2 scale) {
  scales_[property] = scale;
}

}  // namespace cr
