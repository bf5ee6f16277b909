#pragma once
// The visual components of a scene node, as plain data: nothing here needs a window or
// OpenGL, so headless runs and tests read and change the same state a window shows.
//
//  - Renderer: the base of what is drawn in the world; enabled() is "shown". Holds a shared
//    material; material() gives this renderer its own copy first (the shared one stays
//    as it is for the other renderers), sharedMaterial() does not copy.
//  - MeshRenderer: a mesh (a primitive or any Mesh) with a material.
//  - SkinnedMeshRenderer: a mesh renderer of a character model part. With a skinned mesh
//    and its bone nodes, the vertices follow the bones (see below); otherwise the part is
//    drawn rigidly with its node.
//  - TextMesh: a 3D text (see the size rule below).
//  - LineRenderer: a camera-facing strip through points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/font.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace cr {

class Renderer : public Component {
 public:
  // The material this renderer shares with others (may be null: plain white).
  const MaterialPtr& sharedMaterial() const { return material_; }
  void SetSharedMaterial(MaterialPtr material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
  }
  // This renderer's own material: copied from the shared one on first use (a new white
  // one when there is none), so changing it changes this renderer only.
  Material& material();
  void SetMaterial(MaterialPtr material) { SetSharedMaterial(std::move(material)); }
  bool hasOwnMaterial() const { return ownsMaterial_; }
  // Drawn into the key light's shadow map. Off for wide surfaces that only receive shadows
  // (a floor, a table top), which would cost the map's whole area for nothing.
  bool castShadows = true;

  // Shown: enabled, and the node active in the hierarchy.
  bool isVisible() const { return isActiveAndEnabled(); }

 private:
  MaterialPtr material_;
  bool ownsMaterial_ = false;
};

class MeshRenderer : public Renderer {
  CR_TYPE_NAME(MeshRenderer)
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(PrimitiveType primitive, MaterialPtr material = nullptr);
  MeshRenderer(std::shared_ptr<const Mesh> mesh, MaterialPtr material);

  const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
  void SetMesh(PrimitiveType primitive) { mesh_ = Mesh::Primitive(primitive); }

 private:
  std::shared_ptr<const Mesh> mesh_;
};

// Skinning: bones[i] is the node of the mesh's bind pose i. Each vertex goes straight into
// the world through the palette of its bones, palette[i] = world matrix of bones[i] times
// bind pose i, blended by its weights (on the GPU); the renderer's own node does not move
// it. A bone that is missing or destroyed holds its vertices where the renderer's node
// puts them unskinned.
class SkinnedMeshRenderer : public MeshRenderer {
  CR_TYPE_NAME(SkinnedMeshRenderer)
 public:
  using MeshRenderer::MeshRenderer;

  std::vector<Ref<Node>> bones;

  // Whether the mesh is skinned and has a bone node per bind pose.
  bool Skins() const;
  // The palette of the present pose (empty when not skinning).
  void ComputePalette(std::vector<glm::mat4>& out) const;
  // World bounds of the present pose: each bone's box of the vertices it moves, carried by
  // the bone. Unskinned: the mesh bounds under the node's transform.
  Bounds PoseBounds(const std::vector<glm::mat4>& palette) const;
  Bounds PoseBounds() const;

 private:
  // Per bone, the box of its vertices in the bone's bind space; rebuilt when the mesh changes.
  mutable std::vector<Bounds> boneBoxes_;
  mutable uint64_t boxesFor_ = 0;
  mutable uint64_t boxesVersion_ = 0;
};

// A 3D text in the node's XY plane, read from -Z (facing a camera that looks along +Z).
// One line is characterSize x fontSize / 100 metres tall: the defaults (1, 10) give 0.1 m.
class TextMesh : public Renderer {
  CR_TYPE_NAME(TextMesh)
 public:
  TextMesh() = default;
  explicit TextMesh(std::string text) : text(std::move(text)) {}

  std::string text;
  Color color = Color::white();
  float characterSize = 1.0f;
  int fontSize = 10;
  TextAnchor anchor = TextAnchor::UpperLeft;
  TextAlignment alignment = TextAlignment::Left;
  float lineSpacing = 1.0f;

  float lineHeight() const;  // metres, in the node's local space
  // The laid-out glyphs (in line heights), rebuilt when text, anchor, alignment or
  // spacing changed; empty without a system font.
  const TextLayout& layout() const;
  const std::shared_ptr<const Font>& font() const;

 private:
  mutable TextLayout layout_;
  mutable std::string laidText_;
  mutable TextAnchor laidAnchor_ = TextAnchor::UpperLeft;
  mutable TextAlignment laidAlignment_ = TextAlignment::Left;
  mutable float laidSpacing_ = -1;
  mutable std::shared_ptr<const Font> font_;
};

class LineRenderer : public Renderer {
  CR_TYPE_NAME(LineRenderer)
 public:
  std::vector<Vec3> positions;
  bool useWorldSpace = true;  // false: positions are in the node's local space
  float startWidth = 0.05f;
  float endWidth = 0.05f;
  Color startColor = Color::white();
  Color endColor = Color::white();

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int count);            // negative counts as 0
  void SetPosition(int index, Vec3 position);  // out of range: ignored
  Vec3 GetPosition(int index) const;           // out of range: zero
};

}  // namespace cr
