#pragma once
// The few render and audio pieces the shell's behaviours touch, in one place: the text a
// display writes, the mesh holder and renderer of a node, a camera's field of view, sound
// sources and clips. Until the render and audio layers provide their components these are
// plain stand-in components with the same roles.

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

class TextControl : public Component {
  CR_TYPE_NAME(TextControl)
 public:
  std::string text;
};

class MeshHolder : public Component {
  CR_TYPE_NAME(MeshHolder)
 public:
  MeshRef mesh;
};

class MeshRendererLink : public Component {
  CR_TYPE_NAME(MeshRendererLink)
 public:
  MaterialRef material = std::make_shared<Material>();
};

class CameraLink : public Component {
  CR_TYPE_NAME(CameraLink)
 public:
  float fieldOfView = 60.0f;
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

class SoundListener : public Component {
  CR_TYPE_NAME(SoundListener)
};

// ---- operations
inline void SetText(TextControl& control, std::string text) { control.text = std::move(text); }
inline const std::string& GetText(const TextControl& control) { return control.text; }
inline void SetMesh(MeshHolder& holder, MeshRef mesh) { holder.mesh = std::move(mesh); }
// The renderer's own material (made its own on first use).
inline MaterialRef OwnMaterial(MeshRendererLink& renderer) { return renderer.material; }
inline void SetMainTexture(Material& material, TextureRef texture) {
  material.SetMainTexture(std::move(texture));
}
inline void SetVerticalFov(CameraLink& camera, float degrees) { camera.fieldOfView = degrees; }
inline void PlayOnce(SoundSource& source, const SoundClip& clip, float volume) {
  source.shots.push_back({clip, volume});
}
inline void Play(SoundSource& source) { source.playing = true; }

}  // namespace cr
