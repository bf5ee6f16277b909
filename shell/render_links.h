#pragma once
// The few render and audio pieces the shell's behaviours touch, in one place: the text a
// display writes, the mesh holder and renderer of a node, a camera's field of view, sound
// sources and clips. The behaviours use only the names and operations below, so the
// components behind them can change without touching the behaviours. Until the render and
// audio layers provide their components these are plain stand-in components with the same
// roles.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace cr {

using MeshRef = std::shared_ptr<const Mesh>;
using TextureRef = TexturePtr;
using MaterialRef = MaterialPtr;

// ---- render stand-ins

// A text control (a line of interface text).
class TextControl : public Component {
  CR_TYPE_NAME(TextControl)
 public:
  std::string text;
};

// What draws a node's mesh with a material.
class MeshRendererLink : public Component {
  CR_TYPE_NAME(MeshRendererLink)
 public:
  MeshRef mesh;
  MaterialRef material;  // shared with others until OwnMaterial gives the renderer its own
  bool ownsMaterial = false;
};
// The node's mesh holder is its renderer.
using MeshHolder = MeshRendererLink;

class CameraLink : public Component {
  CR_TYPE_NAME(CameraLink)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
};

// ---- audio stand-ins
struct SoundClipData {
  std::string name;
};
using SoundClip = std::shared_ptr<const SoundClipData>;

class SoundSource : public Component {
  CR_TYPE_NAME(SoundSource)
 public:
  struct Shot {
    SoundClip clip;
    float volume;
  };
  std::vector<Shot> shots;
  bool playing = false;
};

// ---- operations
inline void SetText(TextControl& control, std::string text) { control.text = std::move(text); }
inline const std::string& GetText(const TextControl& control) { return control.text; }
inline void SetMesh(MeshHolder& holder, MeshRef mesh) { holder.mesh = std::move(mesh); }
inline const MeshRef& GetMesh(const MeshHolder& holder) { return holder.mesh; }
// The renderer's own material: a copy of the shared one made on first use (a plain new one
// when there is none), so a change shows on this renderer only.
inline Material& OwnMaterial(MeshRendererLink& renderer) {
  if (!renderer.ownsMaterial) {
    renderer.material = renderer.material ? std::make_shared<Material>(*renderer.material)
                                          : std::make_shared<Material>();
    renderer.ownsMaterial = true;
  }
  return *renderer.material;
}
inline void SetSharedMaterial(MeshRendererLink& renderer, MaterialRef material) {
  renderer.material = std::move(material);
  renderer.ownsMaterial = false;
}
inline void SetMainTexture(Material& material, TextureRef texture) {
  material.SetMainTexture(std::move(texture));
}
inline void SetVerticalFov(CameraLink& camera, float degrees) { camera.fieldOfView = degrees; }
inline float VerticalFov(const CameraLink& camera) { return camera.fieldOfView; }
inline void PlayOnce(SoundSource& source, const SoundClip& clip, float volume) {
  source.shots.push_back({clip, volume});
}
inline void Play(SoundSource& source) { source.playing = true; }

}  // namespace cr
