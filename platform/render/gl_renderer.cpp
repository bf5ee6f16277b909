#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <numeric>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/gl_objects.h"

namespace cr {
namespace {

// The mesh vertex shader, with the bone palette only in the skinned program (built with
// SKINNED defined): a software renderer compiles every path of a shader, and the palette
// path is most of this one, so plain meshes do not pay for it.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
#ifdef SKINNED
layout(location = 7) in uvec4 aBones;
layout(location = 8) in vec4 aWeights;
uniform mat4 uPalette[64];
#endif
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
#ifdef SKINNED
  m = m * (uPalette[aBones.x] * aWeights.x + uPalette[aBones.y] * aWeights.y +
           uPalette[aBones.z] * aWeights.z + uPalette[aBones.w] * aWeights.w);
#endif
  vec4 w = m * vec4(aPos, 1.0);
  vNormal = mat3(m) * aNormal;
  vWorld = w.xyz;
  vUV = aUV;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
out vec4 frag;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform vec4 uTexST;
uniform int uLit;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform int uPointCount;
uniform vec3 uPointPos[4];
uniform vec3 uPointColor[4];
uniform float uPointRange[4];
void main() {
  vec4 base = uColor * texture(uTex, vUV * uTexST.xy + uTexST.zw);
  vec3 rgb = base.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
      vec3 toLight = uPointPos[i] - vWorld;
      float dist = length(toLight);
      float fade = clamp(1.0 - dist / max(uPointRange[i], 1e-3), 0.0, 1.0);
      light += uPointColor[i] * fade * fade * max(dot(n, toLight / max(dist, 1e-4)), 0.0);
    }
    rgb *= light;
  }
  frag = vec4(min(rgb + uEmission, vec3(1.0)), base.a);
}
)";

const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kSpriteFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
out vec4 frag;
uniform sampler2D uTex;
uniform int uCoverage;
void main() {
  vec4 t = texture(uTex, vUV);
  if (uCoverage == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  frag = vColor * t;
  if (frag.a <= 0.002) discard;
}
)";

const glm::vec3 kLightDir = glm::normalize(glm::vec3(0.35f, -0.8f, 0.45f));
constexpr float kDefaultKey = 0.65f;

struct SpriteVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
};

struct GpuMesh {
  gl::VertexArray vao;
  gl::Buffer vbo, ibo, skin;
  GLsizei count = 0;
  GLenum mode = GL_TRIANGLES;
  uint64_t version = 0;
  std::weak_ptr<const Mesh> source;
};

struct GpuTexture {
  gl::Texture tex;
  uint64_t version = 0;
  std::weak_ptr<const void> source;
};

// Opaque instances of one mesh, material and layer; their matrices sit at `first` in the
// instance buffer.
struct Batch {
  const Mesh* mesh;
  const Material* material;
  int layer;
  size_t first, count;
};

struct Blended {
  size_t item;      // index in RenderList::meshes
  size_t instance;  // slot in the instance buffer
};

// Skinned meshes are drawn one by one with their bone palettes.
struct SkinnedDraw {
  size_t item;
  size_t instance;
};

// Per vertex: four bone indices and four weights.
struct SkinVertex {
  uint16_t bones[4];
  float weights[4];
};

void Quad(std::vector<SpriteVertex>& out, const glm::vec3 p[4], const glm::vec2 uv[4],
          const glm::vec4& c) {
  // p: bottom-left, bottom-right, top-right, top-left
  out.push_back({p[0], uv[0], c});
  out.push_back({p[3], uv[3], c});
  out.push_back({p[2], uv[2], c});
  out.push_back({p[0], uv[0], c});
  out.push_back({p[2], uv[2], c});
  out.push_back({p[1], uv[1], c});
}

}  // namespace

struct GlRenderer::Impl {
  gl::Program meshProg, spriteProg;
  // Built the first time a skinned mesh is drawn; skinnedTried stops a failed build from
  // being retried (and reported) every frame.
  gl::Program skinnedProg;
  bool skinnedTried = false;
  gl::Program* prog = nullptr;  // the mesh program being drawn with
  gl::Texture white;
  gl::Buffer instanceBuffer;
  size_t instanceCapacity = 0;
  gl::VertexArray spriteVao;
  gl::Buffer spriteVbo;
  size_t spriteCapacity = 0;
  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<uint64_t, GpuTexture> textures;
  std::unordered_map<const Font*, GpuTexture> fonts;
  int frame = 0;

  // Per frame
  std::vector<Batch> batches;
  std::vector<Blended> blended;
  std::vector<SkinnedDraw> skinned;
  std::vector<glm::mat4> instances;
  std::vector<SpriteVertex> textVerts;
  struct TextRun {
    const Font* font;
    std::shared_ptr<const Font> keep;
    int layer;
    size_t first, count;
  };
  std::vector<TextRun> textRuns;
  std::vector<SpriteVertex> scratch;
  RenderStats* stats = nullptr;

  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  GLuint TextureFor(const std::shared_ptr<const Texture2D>& tex);
  GLuint FontTexture(const std::shared_ptr<const Font>& font);
  void Evict();
  void PrepareFrame(const RenderList& list);
  void DrawView(const RenderList& list, const CameraItem& cam, const glm::vec3& eyePos,
                const glm::vec4& viewportPx);
  void DrawOverlays(const RenderList& list, int width, int height);
  void DrawSprites(const std::vector<SpriteVertex>& verts, size_t first, size_t count,
                   GLuint texture, bool coverage);
  void BindMaterial(const Material* m);
  void SetInstanceAttribs(size_t first);
  void SetBlend(RenderMode mode);
  void SetLights(const RenderList& list);
  void UseMeshProgram(gl::Program& p, const RenderList& list, const glm::mat4& viewProj);
  gl::Program* SkinnedProgram();
};

// A mesh program from the shared sources: the plain one, or the skinned one.
gl::Program BuildMeshProgram(bool skinned, std::string* why) {
  const std::string vertex =
      std::string("#version 330 core\n") + (skinned ? "#define SKINNED\n" : "") + kMeshVertex;
  return gl::Program::Build(vertex.c_str(), kMeshFragment, why);
}

void GlRenderer::Impl::UseMeshProgram(gl::Program& p, const RenderList& list,
                                      const glm::mat4& viewProj) {
  p.Use();
  prog = &p;
  glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  SetLights(list);
  glUniform1i(p.Uniform("uTex"), 0);
}

gl::Program* GlRenderer::Impl::SkinnedProgram() {
  if (!skinnedTried) {
    skinnedTried = true;
    std::string why;
    skinnedProg = BuildMeshProgram(true, &why);
    if (!skinnedProg) LogError("Skinned mesh shader: {}; skinned meshes are not drawn", why);
  }
  return skinnedProg ? &skinnedProg : nullptr;
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string* error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  Impl& d = *r->impl_;
  std::string why;
  d.meshProg = BuildMeshProgram(false, &why);
  if (!d.meshProg) {
    if (error) *error = "mesh shader: " + why;
    return nullptr;
  }
  d.spriteProg = gl::Program::Build(kSpriteVertex, kSpriteFragment, &why);
  if (!d.spriteProg) {
    if (error) *error = "sprite shader: " + why;
    return nullptr;
  }
  d.white = gl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, d.white.get());
  const uint8_t px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  d.instanceBuffer = gl::MakeBuffer();
  d.spriteVao = gl::MakeVertexArray();
  d.spriteVbo = gl::MakeBuffer();
  glBindVertexArray(d.spriteVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, d.spriteVbo.get());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
  glBindVertexArray(0);
  return r;
}

GpuMesh* GlRenderer::Impl::Upload(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh || mesh->indices().empty()) return nullptr;
  GpuMesh& g = meshes[mesh->id()];
  if (g.vao && g.version == mesh->version()) return &g;
  if (!g.vao) {
    g.vao = gl::MakeVertexArray();
    g.vbo = gl::MakeBuffer();
    g.ibo = gl::MakeBuffer();
  }
  g.version = mesh->version();
  g.source = mesh;
  const size_t n = mesh->vertices().size();
  std::vector<float> data(n * 8, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3& p = mesh->vertices()[i];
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
        skin[i].bones[k] = static_cast<uint16_t>(mesh->boneIndices()[i][k]);
        skin[i].weights[k] = mesh->boneWeights()[i][k];
      }
    }
    if (!g.skin) g.skin = gl::MakeBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, g.skin.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin.size() * sizeof(SkinVertex)),
                 skin.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(7);
    glEnableVertexAttribArray(8);
    glVertexAttribIPointer(7, 4, GL_UNSIGNED_SHORT, sizeof(SkinVertex), nullptr);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex),
                          reinterpret_cast<void*>(offsetof(SkinVertex, weights)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(uint32_t)),
               mesh->indices().data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
  for (GLuint a = 3; a < 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(mesh->indices().size());
  g.mode = mesh->topology() == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES;
  return &g;
}

GLuint GlRenderer::Impl::TextureFor(const std::shared_ptr<const Texture2D>& tex) {
  if (!tex) return white.get();
  GpuTexture& g = textures[tex->id()];
  if (g.tex && g.version == tex->version()) return g.tex.get();
  if (!g.tex) g.tex = gl::MakeTexture();
  g.version = tex->version();
  g.source = tex;
  glBindTexture(GL_TEXTURE_2D, g.tex.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, tex->rgba().data());
  bool point = tex->filterMode == FilterMode::Point;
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

GLuint GlRenderer::Impl::FontTexture(const std::shared_ptr<const Font>& font) {
  if (!font) return white.get();
  GpuTexture& g = fonts[font.get()];
  if (g.tex && !g.source.expired()) return g.tex.get();
  g.tex = gl::MakeTexture();
  g.source = font;
  glBindTexture(GL_TEXTURE_2D, g.tex.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlasWidth(), font->atlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font->atlas().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return g.tex.get();
}

void GlRenderer::Impl::Evict() {
  // Objects whose source is gone free their GPU copies (checked now and then).
  std::erase_if(meshes, [](const auto& kv) { return kv.second.source.expired(); });
  std::erase_if(textures, [](const auto& kv) { return kv.second.source.expired(); });
  std::erase_if(fonts, [](const auto& kv) { return kv.second.source.expired(); });
}

void GlRenderer::Impl::PrepareFrame(const RenderList& list) {
  batches.clear();
  blended.clear();
  skinned.clear();
  instances.clear();
  textVerts.clear();
  textRuns.clear();

  // Opaque items grouped by mesh, material and layer (stable: first-seen order).
  std::vector<size_t> opaque;
  opaque.reserve(list.meshes.size());
  for (size_t i = 0; i < list.meshes.size(); ++i) {
    const MeshItem& m = list.meshes[i];
    if (!m.mesh || m.mesh->indices().empty()) continue;
    if (m.palette && !m.palette->empty()) {
      skinned.push_back({i, 0});
    } else if (m.material && m.material->renderMode != RenderMode::Opaque) {
      blended.push_back({i, 0});
    } else {
      opaque.push_back(i);
    }
  }
  std::stable_sort(opaque.begin(), opaque.end(), [&](size_t a, size_t b) {
    const MeshItem& x = list.meshes[a];
    const MeshItem& y = list.meshes[b];
    auto kx = std::make_tuple(x.mesh->id(), x.material ? x.material->id() : 0, x.layer);
    auto ky = std::make_tuple(y.mesh->id(), y.material ? y.material->id() : 0, y.layer);
    return kx < ky;
  });
  for (size_t i : opaque) {
    const MeshItem& m = list.meshes[i];
    if (batches.empty() || batches.back().mesh != m.mesh.get() ||
        batches.back().material != m.material.get() || batches.back().layer != m.layer) {
      batches.push_back({m.mesh.get(), m.material.get(), m.layer, instances.size(), 0});
    }
    instances.push_back(m.world);
    ++batches.back().count;
  }
  for (auto& b : blended) {
    b.instance = instances.size();
    instances.push_back(list.meshes[b.item].world);
  }
  for (auto& k : skinned) {
    k.instance = instances.size();
    instances.push_back(list.meshes[k.item].world);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
  size_t bytes = std::max<size_t>(instances.size(), 1) * sizeof(glm::mat4);
  if (bytes > instanceCapacity) {
    instanceCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
  }
  if (!instances.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(instances.size() * sizeof(glm::mat4)),
                    instances.data());
  }

  // World texts: their quads do not depend on the camera, so they are built once.
  std::vector<size_t> order(list.texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::make_pair(list.texts[a].font.get(), list.texts[a].layer) <
           std::make_pair(list.texts[b].font.get(), list.texts[b].layer);
  });
  for (size_t i : order) {
    const TextItem& t = list.texts[i];
    if (!t.font || t.layout.quads.empty()) continue;
    if (textRuns.empty() || textRuns.back().font != t.font.get() ||
        textRuns.back().layer != t.layer) {
      textRuns.push_back({t.font.get(), t.font, t.layer, textVerts.size(), 0});
    }
    glm::vec4 c = t.color.vec();
    for (const GlyphQuad& q : t.layout.quads) {
      glm::vec3 p[4] = {glm::vec3(t.world * glm::vec4(q.min.x, q.min.y, 0, 1)),
                        glm::vec3(t.world * glm::vec4(q.max.x, q.min.y, 0, 1)),
                        glm::vec3(t.world * glm::vec4(q.max.x, q.max.y, 0, 1)),
                        glm::vec3(t.world * glm::vec4(q.min.x, q.max.y, 0, 1))};
      glm::vec2 uv[4] = {{q.uvMin.x, q.uvMax.y},
                         {q.uvMax.x, q.uvMax.y},
                         {q.uvMax.x, q.uvMin.y},
                         {q.uvMin.x, q.uvMin.y}};
      Quad(textVerts, p, uv, c);
    }
    textRuns.back().count = textVerts.size() - textRuns.back().first;
  }
}

void GlRenderer::Impl::SetInstanceAttribs(size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
  for (GLuint a = 0; a < 4; ++a) {
    glVertexAttribPointer(
        3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
        reinterpret_cast<void*>(first * sizeof(glm::mat4) + a * sizeof(glm::vec4)));
  }
}

void GlRenderer::Impl::BindMaterial(const Material* m) {
  static const Material kDefault("Default");
  if (!m) m = &kDefault;
  Color c = m->color();
  Color e = m->GetColor(Material::kEmission);
  glUniform4f(prog->Uniform("uColor"), c.r, c.g, c.b,
              m->renderMode == RenderMode::Opaque ? 1.0f : c.a);
  glUniform3f(prog->Uniform("uEmission"), e.r, e.g, e.b);
  glm::vec2 s = m->mainTextureScale(), o = m->mainTextureOffset();
  glUniform4f(prog->Uniform("uTexST"), s.x, s.y, o.x, o.y);
  glUniform1i(prog->Uniform("uLit"), m->shading == Shading::Lit ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureFor(m->mainTexture()));
}

void GlRenderer::Impl::SetLights(const RenderList& list) {
  // The key light: the first directional light; the default one only when the scene has no
  // light at all (a scene of point lights only gets no key light).
  glm::vec3 dir = kLightDir;
  glm::vec3 key = list.lights.empty() ? glm::vec3(kDefaultKey) : glm::vec3(0.0f);
  glm::vec3 pos[kMaxPointLights], col[kMaxPointLights];
  float range[kMaxPointLights];
  int points = 0;
  bool haveKey = false;
  for (const LightItem& l : list.lights) {
    glm::vec3 c(l.color.r, l.color.g, l.color.b);
    if (l.kind == LightKind::Directional) {
      if (haveKey) continue;
      haveKey = true;
      float len = glm::length(l.direction);
      dir = len > 1e-6f ? l.direction / len : kLightDir;
      key = c;
    } else if (points < kMaxPointLights) {
      pos[points] = l.position;
      col[points] = c;
      range[points] = l.range;
      ++points;
    }
  }
  glUniform3f(prog->Uniform("uAmbient"), list.ambient.r, list.ambient.g, list.ambient.b);
  glUniform3f(prog->Uniform("uLightDir"), dir.x, dir.y, dir.z);
  glUniform3f(prog->Uniform("uLightColor"), key.x, key.y, key.z);
  glUniform1i(prog->Uniform("uPointCount"), points);
  if (points > 0) {
    glUniform3fv(prog->Uniform("uPointPos"), points, glm::value_ptr(pos[0]));
    glUniform3fv(prog->Uniform("uPointColor"), points, glm::value_ptr(col[0]));
    glUniform1fv(prog->Uniform("uPointRange"), points, range);
  }
}

void GlRenderer::Impl::SetBlend(RenderMode mode) {
  if (mode == RenderMode::Opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, mode == RenderMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
}

void GlRenderer::Impl::DrawSprites(const std::vector<SpriteVertex>& verts, size_t first,
                                   size_t count, GLuint texture, bool coverage) {
  if (count == 0) return;
  glBindVertexArray(spriteVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo.get());
  size_t bytes = count * sizeof(SpriteVertex);
  if (bytes > spriteCapacity) spriteCapacity = bytes * 2;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteCapacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), &verts[first]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(spriteProg.Uniform("uCoverage"), coverage ? 1 : 0);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  ++stats->drawCalls;
}

void GlRenderer::Impl::DrawView(const RenderList& list, const CameraItem& cam,
                                const glm::vec3& eyePos, const glm::vec4& vp) {
  auto visible = [&](int layer) {
    return layer < 0 || layer > 31 || (cam.cullingMask >> layer) & 1u;
  };
  glm::mat4 view = ViewMatrix(eyePos, cam.pose.rotation);
  glm::mat4 proj = ProjectionMatrix(cam.pose.fieldOfView, vp.z / std::max(vp.w, 1.0f),
                                    cam.pose.nearClip, cam.pose.farClip);
  glm::mat4 viewProj = proj * view;
  ++stats->cameras;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  UseMeshProgram(meshProg, list, viewProj);

  // 1. Opaque batches, one instanced call each.
  SetBlend(RenderMode::Opaque);
  for (const Batch& b : batches) {
    if (!visible(b.layer)) continue;
    auto it = meshes.find(b.mesh->id());
    if (it == meshes.end()) continue;
    GpuMesh& g = it->second;
    BindMaterial(b.material);
    glBindVertexArray(g.vao.get());
    SetInstanceAttribs(b.first);
    glDrawElementsInstanced(g.mode, g.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.count));
    ++stats->drawCalls;
    ++stats->batches;
    stats->instances += static_cast<int>(b.count);
  }

  // Skinned meshes, each with its bone palette, through the skinned program.
  gl::Program* skinning = nullptr;
  for (const SkinnedDraw& k : skinned) {
    const MeshItem& m = list.meshes[k.item];
    if (!visible(m.layer)) continue;
    auto it = meshes.find(m.mesh->id());
    if (it == meshes.end()) continue;
    if (!skinning) {
      skinning = SkinnedProgram();
      if (!skinning) break;
      UseMeshProgram(*skinning, list, viewProj);
    }
    const size_t bones = std::min(m.palette->size(), Mesh::kMaxBones);
    SetBlend(m.material ? m.material->renderMode : RenderMode::Opaque);
    BindMaterial(m.material.get());
    glUniformMatrix4fv(skinning->Uniform("uPalette"), static_cast<GLsizei>(bones), GL_FALSE,
                       glm::value_ptr(m.palette->front()));
    glBindVertexArray(it->second.vao.get());
    SetInstanceAttribs(k.instance);
    glDrawElementsInstanced(it->second.mode, it->second.count, GL_UNSIGNED_INT, nullptr, 1);
    ++stats->drawCalls;
    ++stats->instances;
  }
  if (skinning) UseMeshProgram(meshProg, list, viewProj);
  SetBlend(RenderMode::Opaque);

  // 2. Blended meshes from far to near.
  std::vector<std::pair<float, const Blended*>> sorted;
  for (const Blended& b : blended) {
    if (!visible(list.meshes[b.item].layer)) continue;
    glm::vec3 p(list.meshes[b.item].world[3]);
    sorted.push_back({glm::dot(p - eyePos, p - eyePos), &b});
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Blended shapes show their front faces only, so a closed shape is not blended twice.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const auto& [dist, b] : sorted) {
    const MeshItem& m = list.meshes[b->item];
    auto it = meshes.find(m.mesh->id());
    if (it == meshes.end()) continue;
    SetBlend(m.material->renderMode);
    BindMaterial(m.material.get());
    glBindVertexArray(it->second.vao.get());
    SetInstanceAttribs(b->instance);
    glDrawElementsInstanced(it->second.mode, it->second.count, GL_UNSIGNED_INT, nullptr, 1);
    ++stats->drawCalls;
    ++stats->instances;
  }
  glDisable(GL_CULL_FACE);

  // 3. Camera-facing quads: particles and ribbons, then texts; blended, no depth writes.
  spriteProg.Use();
  glUniformMatrix4fv(spriteProg.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(spriteProg.Uniform("uTex"), 0);
  glm::vec3 right = cam.pose.rotation * glm::vec3(1, 0, 0);
  glm::vec3 up = cam.pose.rotation * glm::vec3(0, 1, 0);
  const glm::vec2 fullUV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const BillboardBatch& bb : list.billboards) {
    if (!visible(bb.layer) || bb.items.empty()) continue;
    scratch.clear();
    for (const BillboardItem& it : bb.items) {
      float h = it.size * 0.5f;
      float ang = glm::radians(it.rotation);
      glm::vec3 r = (right * std::cos(ang) + up * std::sin(ang)) * h;
      glm::vec3 u = (up * std::cos(ang) - right * std::sin(ang)) * h;
      glm::vec3 p[4] = {it.center - r - u, it.center + r - u, it.center + r + u, it.center - r + u};
      Quad(scratch, p, fullUV,
           it.color.vec() * (bb.material ? bb.material->color().vec() : glm::vec4(1)));
    }
    SetBlend(bb.material ? (bb.material->renderMode == RenderMode::Opaque ? RenderMode::Transparent
                                                                          : bb.material->renderMode)
                         : RenderMode::Additive);
    DrawSprites(scratch, 0, scratch.size(),
                TextureFor(bb.material ? bb.material->mainTexture() : nullptr), false);
  }
  for (const RibbonItem& rb : list.ribbons) {
    if (!visible(rb.layer) || rb.points.size() < 2) continue;
    scratch.clear();
    glm::vec4 tint = rb.material ? rb.material->color().vec() : glm::vec4(1);
    for (size_t i = 0; i + 1 < rb.points.size(); ++i) {
      glm::vec3 a = rb.points[i], b = rb.points[i + 1];
      glm::vec3 dir = b - a;
      if (glm::dot(dir, dir) < 1e-12f) continue;
      glm::vec3 toEye = glm::normalize(eyePos - (a + b) * 0.5f);
      glm::vec3 side = glm::cross(glm::normalize(dir), toEye);
      if (glm::dot(side, side) < 1e-12f) side = right;
      side = glm::normalize(side);
      float wa = (i < rb.widths.size() ? rb.widths[i] : 0.1f) * 0.5f;
      float wb = (i + 1 < rb.widths.size() ? rb.widths[i + 1] : 0.1f) * 0.5f;
      glm::vec4 ca = (i < rb.colors.size() ? rb.colors[i].vec() : glm::vec4(1)) * tint;
      glm::vec4 cb = (i + 1 < rb.colors.size() ? rb.colors[i + 1].vec() : glm::vec4(1)) * tint;
      float ua = static_cast<float>(i) / (rb.points.size() - 1);
      float ub = static_cast<float>(i + 1) / (rb.points.size() - 1);
      scratch.push_back({a - side * wa, {ua, 0}, ca});
      scratch.push_back({a + side * wa, {ua, 1}, ca});
      scratch.push_back({b + side * wb, {ub, 1}, cb});
      scratch.push_back({a - side * wa, {ua, 0}, ca});
      scratch.push_back({b + side * wb, {ub, 1}, cb});
      scratch.push_back({b - side * wb, {ub, 0}, cb});
    }
    SetBlend(rb.material && rb.material->renderMode == RenderMode::Additive
                 ? RenderMode::Additive
                 : RenderMode::Transparent);
    DrawSprites(scratch, 0, scratch.size(),
                TextureFor(rb.material ? rb.material->mainTexture() : nullptr), false);
  }
  SetBlend(RenderMode::Transparent);
  for (const TextRun& run : textRuns) {
    if (!visible(run.layer)) continue;
    DrawSprites(textVerts, run.first, run.count, FontTexture(run.keep), true);
  }
  SetBlend(RenderMode::Opaque);
}

void GlRenderer::Impl::DrawOverlays(const RenderList& list, int width, int height) {
  if (list.overlays.empty() && list.overlayTexts.empty()) return;
  glDisable(GL_DEPTH_TEST);
  SetBlend(RenderMode::Transparent);
  spriteProg.Use();
  glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
  glUniformMatrix4fv(spriteProg.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(ortho));
  glUniform1i(spriteProg.Uniform("uTex"), 0);

  // Images and texts in their order; images before texts of the same order.
  struct Entry {
    int order;
    int kind;
    size_t index;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < list.overlays.size(); ++i)
    entries.push_back({list.overlays[i].order, 0, i});
  for (size_t i = 0; i < list.overlayTexts.size(); ++i)
    entries.push_back({list.overlayTexts[i].order, 1, i});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.order, a.kind) < std::tie(b.order, b.kind);
  });

  GLuint currentTex = 0;
  bool currentCoverage = false;
  auto flush = [&] {
    DrawSprites(scratch, 0, scratch.size(), currentTex, currentCoverage);
    scratch.clear();
  };
  scratch.clear();
  for (const Entry& e : entries) {
    GLuint tex;
    bool coverage;
    if (e.kind == 0) {
      tex = TextureFor(list.overlays[e.index].texture);
      coverage = false;
    } else {
      if (!list.overlayTexts[e.index].font) continue;
      tex = FontTexture(list.overlayTexts[e.index].font);
      coverage = true;
    }
    if (!scratch.empty() && (tex != currentTex || coverage != currentCoverage)) flush();
    currentTex = tex;
    currentCoverage = coverage;
    if (e.kind == 0) {
      const OverlayItem& o = list.overlays[e.index];
      float fill = std::clamp(o.fillAmount, 0.0f, 1.0f);
      if (fill <= 0.0f || o.rect.z <= 0 || o.rect.w <= 0) continue;
      glm::vec4 c = o.color.vec();
      auto at = [&](float fx, float fy) {
        return SpriteVertex{{o.rect.x + fx * o.rect.z, o.rect.y + fy * o.rect.w, 0},
                            {o.uvRect.x + fx * o.uvRect.z, o.uvRect.y + fy * o.uvRect.w},
                            c};
      };
      if (o.fillMethod == FillMethod::Radial360 && fill < 1.0f) {
        // A fan from the centre, clockwise from the top, over fill x 360 degrees.
        const int steps = std::max(2, static_cast<int>(std::ceil(fill * 48)));
        for (int s = 0; s < steps; ++s) {
          float a0 = fill * glm::two_pi<float>() * s / steps;
          float a1 = fill * glm::two_pi<float>() * (s + 1) / steps;
          scratch.push_back(at(0.5f, 0.5f));
          scratch.push_back(at(0.5f + 0.5f * std::sin(a0), 0.5f + 0.5f * std::cos(a0)));
          scratch.push_back(at(0.5f + 0.5f * std::sin(a1), 0.5f + 0.5f * std::cos(a1)));
        }
      } else {
        float fx = o.fillMethod == FillMethod::Horizontal ? fill : 1.0f;
        float fy = o.fillMethod == FillMethod::Vertical ? fill : 1.0f;
        SpriteVertex v0 = at(0, 0), v1 = at(fx, 0), v2 = at(fx, fy), v3 = at(0, fy);
        scratch.insert(scratch.end(), {v0, v3, v2, v0, v2, v1});
      }
    } else {
      const OverlayText& t = list.overlayTexts[e.index];
      glm::vec4 c = t.color.vec();
      for (const GlyphQuad& q : t.layout.quads) {
        glm::vec3 p[4] = {glm::vec3(t.position + q.min * t.lineHeight, 0),
                          glm::vec3(t.position + glm::vec2(q.max.x, q.min.y) * t.lineHeight, 0),
                          glm::vec3(t.position + q.max * t.lineHeight, 0),
                          glm::vec3(t.position + glm::vec2(q.min.x, q.max.y) * t.lineHeight, 0)};
        glm::vec2 uv[4] = {{q.uvMin.x, q.uvMax.y},
                           {q.uvMax.x, q.uvMax.y},
                           {q.uvMax.x, q.uvMin.y},
                           {q.uvMin.x, q.uvMin.y}};
        Quad(scratch, p, uv, c);
      }
    }
  }
  if (!scratch.empty()) flush();
  SetBlend(RenderMode::Opaque);
}

void GlRenderer::Render(const RenderList& list, int width, int height) {
  Render(list, width, height, glm::ivec4(0, 0, width, height));
}

void GlRenderer::Render(const RenderList& list, int windowWidth, int windowHeight,
                        glm::ivec4 target) {
  Impl& d = *impl_;
  stats_ = {};
  d.stats = &stats_;
  if (++d.frame % 120 == 0) d.Evict();
  const int ox = target.x, oy = target.y;
  const int width = std::max(target.z, 1);
  const int height = std::max(target.w, 1);
  if (ox != 0 || oy != 0 || width != windowWidth || height != windowHeight) {
    // The bars around the game's part of the window.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, std::max(windowWidth, 1), std::max(windowHeight, 1));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // front faces are clockwise in a left-handed scene
  glViewport(ox, oy, width, height);
  glScissor(ox, oy, width, height);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (const MeshItem& m : list.meshes) d.Upload(m.mesh);
  d.PrepareFrame(list);

  std::vector<const CameraItem*> cams;
  for (const auto& c : list.cameras) cams.push_back(&c);
  std::stable_sort(cams.begin(), cams.end(),
                   [](const CameraItem* a, const CameraItem* b) { return a->depth < b->depth; });
  bool anyBoth = std::any_of(cams.begin(), cams.end(),
                             [](const CameraItem* c) { return c->eye == StereoEye::Both; });

  const int eyes = list.stereo ? 2 : 1;
  for (int e = 0; e < eyes; ++e) {
    glm::ivec4 eyeRect = !list.stereo ? glm::ivec4(ox, oy, width, height)
                         : e == 0     ? glm::ivec4(ox, oy, width / 2, height)
                                      : glm::ivec4(ox + width / 2, oy, width - width / 2, height);
    StereoEye eye = !list.stereo ? StereoEye::Both : e == 0 ? StereoEye::Left : StereoEye::Right;
    bool firstEyeCam = true;
    for (const CameraItem* c : cams) {
      if (list.stereo) {
        if (c->eye != StereoEye::Both && c->eye != eye) continue;
      } else if (c->eye != StereoEye::Both) {
        // A mono view shows eye cameras only when no camera serves both eyes, and then
        // only the first of them.
        if (anyBoth || !firstEyeCam) continue;
        firstEyeCam = false;
      }
      glm::vec4 vp(eyeRect.x + c->viewport.x * eyeRect.z, eyeRect.y + c->viewport.y * eyeRect.w,
                   c->viewport.z * eyeRect.z, c->viewport.w * eyeRect.w);
      if (vp.z < 1 || vp.w < 1) continue;
      glm::ivec4 ivp(static_cast<int>(std::floor(vp.x)), static_cast<int>(std::floor(vp.y)),
                     static_cast<int>(std::lround(vp.z)), static_cast<int>(std::lround(vp.w)));
      glViewport(ivp.x, ivp.y, ivp.z, ivp.w);
      glScissor(ivp.x, ivp.y, ivp.z, ivp.w);
      glEnable(GL_SCISSOR_TEST);
      glDepthMask(GL_TRUE);
      if (c->clear) {
        glClearColor(c->background.r, c->background.g, c->background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      } else {
        glClear(GL_DEPTH_BUFFER_BIT);
      }
      glm::vec3 eyePos = c->pose.position;
      if (list.stereo && c->eye == StereoEye::Both) {
        eyePos += c->pose.rotation * (e == 0 ? c->leftEyeOffset : c->rightEyeOffset);
      }
      d.DrawView(list, *c, eyePos, glm::vec4(ivp));
    }
    glViewport(eyeRect.x, eyeRect.y, eyeRect.z, eyeRect.w);
    glScissor(eyeRect.x, eyeRect.y, eyeRect.z, eyeRect.w);
    d.DrawOverlays(list, width, height);
  }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

RgbaImage GlRenderer::ReadPixels(int width, int height) const {
  RgbaImage img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
  // GL rows run bottom-up; pictures top-down.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &img.pixels[y * row];
    uint8_t* b = &img.pixels[(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  return img;
}

}  // namespace cr
