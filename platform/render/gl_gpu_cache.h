#pragma once
// The GL renderer's copies of meshes, textures and font atlases on the GPU. A copy is made
// the first time its source is drawn and made again when the source's version changes;
// copies whose source has gone are freed by Evict. Sources are watched through weak
// references, so the cache never keeps a mesh, texture or font alive. Needs a current
// context for its whole life.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/font.h"
#include "platform/render/gl_objects.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace cr::gl {

// A mesh on the GPU: its vertex array holds positions, normals, texture coordinates, the
// bone weights of a skinned mesh, the indices, and the instance-matrix attributes (3 to 6,
// one per instance), whose buffer offset each draw sets.
struct GpuMesh {
  VertexArray vao;
  Buffer vbo, ibo, skin;
  GLsizei count = 0;
  GLenum mode = GL_TRIANGLES;
  uint64_t version = 0;
  std::weak_ptr<const Mesh> source;
};

class GpuCache {
 public:
  GpuCache();  // makes the white texture that stands in for a missing one
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;

  // The mesh's GPU copy, made or refreshed as needed; nullptr for a mesh without indices.
  // The instance attributes read `instanceBuffer`.
  const GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh, GLuint instanceBuffer);
  // A copy made by an earlier Upload, or nullptr.
  const GpuMesh* Find(uint64_t meshId) const;
  // The texture's GPU copy, made or refreshed as needed; the white texture for nullptr.
  GLuint TextureFor(const std::shared_ptr<const Texture2D>& tex);
  // The font's atlas as a one-channel texture; the white texture for nullptr.
  GLuint FontTexture(const std::shared_ptr<const Font>& font);
  // Frees the copies whose source is gone.
  void Evict();

 private:
  struct GpuTexture {
    Texture tex;
    uint64_t version = 0;
    std::weak_ptr<const void> source;
  };

  Texture white_;
  std::unordered_map<uint64_t, GpuMesh> meshes_;
  std::unordered_map<uint64_t, GpuTexture> textures_;
  std::unordered_map<const Font*, GpuTexture> fonts_;
};

}  // namespace cr::gl
