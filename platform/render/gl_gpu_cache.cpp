/*
 * Creates GPU copies of meshes, textures and font atlases on demand and hands out the existing
 * copy while it is still current. Meshes and textures are keyed by id and compared by version;
 * fonts are keyed by address and checked through their weak reference. Upload records a mesh's
 * whole attribute setup in its vertex array, except the instance pointers, which must be set
 * before drawing. Evict drops entries whose source has expired, and their handles delete the GL
 * objects.
 */
#include "platform/render/gl_gpu_cache.h"

#include <cstddef>
#include <vector>

namespace cr::gl {
namespace {

// Per vertex: four bone indices and four weights.
struct SkinVertex {
  uint16_t bones[4];
  float weights[4];
};

}  // namespace

GpuCache::GpuCache() {
  white_ = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, white_.get());
  const uint8_t px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The returned pointer stays valid while other meshes are added, since the map does not move its
// elements, but not after an Evict that removes this entry.
const GpuMesh* GpuCache::Upload(const std::shared_ptr<const Mesh>& mesh, GLuint instanceBuffer) {
  if (!mesh || mesh->indices().empty()) return nullptr;
  GpuMesh& g = meshes_[mesh->id()];
  if (g.vao && g.version == mesh->version()) return &g;
  // A refresh reuses the same GL objects and only replaces their contents.
  if (!g.vao) {
    g.vao = MakeVertexArray();
    g.vbo = MakeBuffer();
    g.ibo = MakeBuffer();
  }
  g.version = mesh->version();
  g.source = mesh;
  const size_t n = mesh->vertices().size();
  // Position, normal and texture coordinate are interleaved as 8 floats, a stride of 32 bytes,
  // with the normal at byte 12 and the coordinate at byte 24.
  std::vector<float> data(n * 8, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3& p = mesh->vertices()[i];
    // A mesh with too few normals or coordinates gets an up normal and (0, 0) for the rest, so
    // every vertex is complete.
    glm::vec3 nr = i < mesh->normals().size() ? mesh->normals()[i] : glm::vec3(0, 1, 0);
    glm::vec2 uv = i < mesh->uv().size() ? mesh->uv()[i] : glm::vec2(0);
    float* o = &data[i * 8];
    o[0] = p.x, o[1] = p.y, o[2] = p.z, o[3] = nr.x, o[4] = nr.y, o[5] = nr.z, o[6] = uv.x,
    o[7] = uv.y;
  }
  glBindVertexArray(g.vao.get());
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                        reinterpret_cast<void*>(6 * sizeof(float)));
  if (mesh->skinned()) {
    std::vector<SkinVertex> skin(n);
    for (size_t i = 0; i < n; ++i) {
      for (int k = 0; k < 4; ++k) {
        // Bone indices are narrowed to 16 bits, so they must not exceed 65535.
        skin[i].bones[k] = static_cast<uint16_t>(mesh->boneIndices()[i][k]);
        skin[i].weights[k] = mesh->boneWeights()[i][k];
      }
    }
    if (!g.skin) g.skin = MakeBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, g.skin.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin.size() * sizeof(SkinVertex)),
                 skin.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(7);
    glEnableVertexAttribArray(8);
    // The integer variant hands the indices to the shader unconverted; glVertexAttribPointer would
    // turn them into floats.
    glVertexAttribIPointer(7, 4, GL_UNSIGNED_SHORT, sizeof(SkinVertex), nullptr);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex),
                          reinterpret_cast<void*>(offsetof(SkinVertex, weights)));
  }
  // The vertex array remembers the index buffer binding, so this must come before the array is
  // unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(uint32_t)),
               mesh->indices().data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // Divisor 1 advances the matrix columns once per instance instead of once per vertex.
  for (GLuint a = 3; a < 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(mesh->indices().size());
  g.mode = mesh->topology() == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES;
  return &g;
}

// Does not compare versions, so a mesh changed since its last Upload still yields the older copy.
const GpuMesh* GpuCache::Find(uint64_t meshId) const {
  auto it = meshes_.find(meshId);
  return it == meshes_.end() ? nullptr : &it->second;
}

GLuint GpuCache::TextureFor(const std::shared_ptr<const Texture2D>& tex) {
  if (!tex) return white_.get();
  GpuTexture& g = textures_[tex->id()];
  if (g.tex && g.version == tex->version()) return g.tex.get();
  if (!g.tex) g.tex = MakeTexture();
  g.version = tex->version();
  g.source = tex;
  glBindTexture(GL_TEXTURE_2D, g.tex.get());
  // RGBA rows are always a multiple of four bytes, so this alignment fits any width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, tex->rgba().data());
  bool point = tex->filterMode == FilterMode::Point;
  // The smaller levels derive from the level just uploaded and must be rebuilt after each upload.
  // Point filtering reads only the full-size level.
  if (tex->mipmap()) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  point           ? GL_NEAREST
                  : tex->mipmap() ? GL_LINEAR_MIPMAP_LINEAR
                                  : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  GLint wrap = tex->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return g.tex.get();
}

GLuint GpuCache::FontTexture(const std::shared_ptr<const Font>& font) {
  if (!font) return white_.get();
  GpuTexture& g = fonts_[font.get()];
  // A new font may reuse the address of a freed one; the expired source reveals this, and the
  // atlas is uploaded again. There is no version check, as fonts are shared as const.
  if (g.tex && !g.source.expired()) return g.tex.get();
  g.tex = MakeTexture();
  g.source = font;
  glBindTexture(GL_TEXTURE_2D, g.tex.get());
  // One-byte pixels make rows of any length. With alignment 4, a 510-pixel row would be read as
  // 512 bytes and the image would skew.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlasWidth(), font->atlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font->atlas().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The default minifying filter expects mipmaps, and the atlas has only one level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return g.tex.get();
}

// Needs the current context, as erasing an entry deletes its GL objects. Mesh pointers and texture
// names taken earlier from erased entries become invalid.
void GpuCache::Evict() {
  // Objects whose source is gone free their GPU copies (checked now and then).
  std::erase_if(meshes_, [](const auto& kv) { return kv.second.source.expired(); });
  std::erase_if(textures_, [](const auto& kv) { return kv.second.source.expired(); });
  std::erase_if(fonts_, [](const auto& kv) { return kv.second.source.expired(); });
}

}  // namespace cr::gl
