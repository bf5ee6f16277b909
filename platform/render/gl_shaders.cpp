#include "platform/render/gl_shaders.h"

#include "platform/core/log.h"

namespace cr::gl {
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

// A mesh program from the shared sources: the plain one, or the skinned one.
Program BuildMeshProgram(bool skinned, std::string* why) {
  const std::string vertex =
      std::string("#version 330 core\n") + (skinned ? "#define SKINNED\n" : "") + kMeshVertex;
  return Program::Build(vertex.c_str(), kMeshFragment, why);
}

}  // namespace

Program* RendererPrograms::Skinned() {
  if (!skinnedTried_) {
    skinnedTried_ = true;
    std::string why;
    skinned_ = BuildMeshProgram(true, &why);
    if (!skinned_) LogError("Skinned mesh shader: {}; skinned meshes are not drawn", why);
  }
  return skinned_ ? &skinned_ : nullptr;
}

bool BuildRendererPrograms(RendererPrograms& out, std::string* error) {
  std::string why;
  out.mesh = BuildMeshProgram(false, &why);
  if (!out.mesh) {
    if (error) *error = "mesh shader: " + why;
    return false;
  }
  out.sprite = Program::Build(kSpriteVertex, kSpriteFragment, &why);
  if (!out.sprite) {
    if (error) *error = "sprite shader: " + why;
    return false;
  }
  return true;
}

}  // namespace cr::gl
