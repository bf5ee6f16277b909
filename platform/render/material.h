#pragma once
// Materials: named colour, texture and number properties read by the renderer. The main
// colour is "_Color", the emission colour "_EmisColor", the main texture "_MainTex" with
// its offset and scale. A material is shared by every renderer that holds it; a renderer's
// material() makes that renderer its own copy first, sharedMaterial() does not.

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>

#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace cr {

enum class RenderMode {
  Opaque,       // depth-written, drawn first, batched by mesh and material
  Transparent,  // alpha-blended, drawn after the opaque ones from far to near
  Additive,     // added on top (glows, fire), drawn with the transparent ones
};

enum class Shading { Lit, Unlit };

class Material {
 public:
  static constexpr const char* kColor = "_Color";
  static constexpr const char* kEmission = "_EmisColor";
  static constexpr const char* kMainTex = "_MainTex";

  explicit Material(std::string name = "Material", Color color = Color::white());
  // A copy with its own identity (renderers batch by identity).
  Material(const Material& other);
  Material& operator=(const Material& other);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  RenderMode renderMode = RenderMode::Opaque;
  Shading shading = Shading::Lit;

  // Named colours; an unset name reads as black (the main colour as white).
  Color GetColor(const std::string& property) const;
  void SetColor(const std::string& property, const Color& c);
  bool HasProperty(const std::string& property) const;

  Color color() const { return GetColor(kColor); }
  void SetColor(const Color& c) { SetColor(kColor, c); }

  float GetFloat(const std::string& property) const;
  void SetFloat(const std::string& property, float value);

  TexturePtr GetTexture(const std::string& property) const;
  void SetTexture(const std::string& property, TexturePtr texture);
  glm::vec2 GetTextureOffset(const std::string& property) const;
  void SetTextureOffset(const std::string& property, glm::vec2 offset);
  glm::vec2 GetTextureScale(const std::string& property) const;
  void SetTextureScale(const std::string& property, glm::vec2 scale);

  TexturePtr mainTexture() const { return GetTexture(kMainTex); }
  void SetMainTexture(TexturePtr texture) { SetTexture(kMainTex, std::move(texture)); }
  glm::vec2 mainTextureOffset() const { return GetTextureOffset(kMainTex); }
  void SetMainTextureOffset(glm::vec2 offset) { SetTextureOffset(kMainTex, offset); }
  glm::vec2 mainTextureScale() const { return GetTextureScale(kMainTex); }
  void SetMainTextureScale(glm::vec2 scale) { SetTextureScale(kMainTex, scale); }

  uint64_t id() const { return id_; }

 private:
  std::string name_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, TexturePtr, std::less<>> textures_;
  std::map<std::string, glm::vec2, std::less<>> offsets_;
  std::map<std::string, glm::vec2, std::less<>> scales_;
  uint64_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace cr
