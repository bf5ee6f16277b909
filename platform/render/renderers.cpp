/*
 * Holds the parts of the visual components that do more than store a value: a material copied on
 * first use, a text layout cached until its inputs change, and line points guarded against bad
 * indices.
 */
#include "platform/render/renderers.h"

#include <algorithm>

namespace cr {

// Later calls return the same copy until SetSharedMaterial clears the flag.
Material& Renderer::material() {
  if (!ownsMaterial_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    ownsMaterial_ = true;
  }
  return *material_;
}

MeshRenderer::MeshRenderer(PrimitiveType primitive, MaterialPtr material)
    : mesh_(Mesh::Primitive(primitive)) {
  SetSharedMaterial(std::move(material));
}

MeshRenderer::MeshRenderer(std::shared_ptr<const Mesh> mesh, MaterialPtr material)
    : mesh_(std::move(mesh)) {
  SetSharedMaterial(std::move(material));
}

float TextMesh::lineHeight() const { return characterSize * static_cast<float>(fontSize) / 100.0f; }

// While no default font is found, each call asks again.
const std::shared_ptr<const Font>& TextMesh::font() const {
  if (!font_) font_ = Font::Default();
  return font_;
}

// Character and font size are not compared, because the layout is in line heights. The stored
// spacing starts at -1, so the default spacing of 1 forces the first layout.
const TextLayout& TextMesh::layout() const {
  if (laidText_ != text || laidAnchor_ != anchor || laidAlignment_ != alignment ||
      laidSpacing_ != lineSpacing) {
    laidText_ = text;
    laidAnchor_ = anchor;
    laidAlignment_ = alignment;
    laidSpacing_ = lineSpacing;
    layout_ = font() ? font()->Layout(text, anchor, alignment, lineSpacing) : TextLayout{};
  }
  return layout_;
}

void LineRenderer::SetPositionCount(int count) {
  positions.resize(static_cast<size_t>(std::max(count, 0)), Vec3(0.0f));
}

void LineRenderer::SetPosition(int index, Vec3 position) {
  if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[static_cast<size_t>(index)] : Vec3(0.0f);
}

}  // namespace cr
