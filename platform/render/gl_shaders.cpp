/*
 * Holds the GLSL sources of the renderer and builds programs from them, some at start and the rest
 * on first use. The mesh and sprite programs are required, so their failure is handed back to the
 * caller. The skinned, depth and sky programs are optional: a failure is logged once and
 * remembered, and the renderer goes on without that feature. One mesh vertex source serves the
 * plain, skinned and depth programs, told apart by the defines put in front of it.
 */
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
#ifdef SKIN_SWITCH
uniform int uSkinned;
#endif
#endif
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
#ifdef SKINNED
#ifdef SKIN_SWITCH
  if (uSkinned == 1)
#endif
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

// Normals of back faces are flipped, so both sides of a thin mesh are lit. The shadow reference is
// pulled towards the light by 0.6 texels on a face square to it, up to 2.6 on a grazing one;
// points outside the map count as lit. A point light fades by the square of the distance left: at
// 5 of a range of 10 it gives 0.5 * 0.5 = 0.25. Emission is added after the light, so it shows in
// the dark, and fog comes last: with a range of 10 to 30, a point 20 away is half fog.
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
uniform int uShadow;
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform float uShadowTexel;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uEye;
// How much of the key light reaches this point: 1 lit, 0 in shadow. Four comparisons half a
// texel apart, each filtered over four texels, soften the edge over about three texels.
float KeyLightReach(vec3 n) {
  if (uShadow == 0) return 1.0;
  vec4 s = uLightViewProj * vec4(vWorld, 1.0);
  vec3 p = s.xyz / s.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - abs(dot(n, uLightDir));
  float ref = p.z - uShadowTexel * (0.6 + 2.0 * slope);
  float h = 0.5 * uShadowTexel;
  float sum = textureLod(uShadowMap, vec3(p.xy + vec2(-h, -h), ref), 0.0) +
              textureLod(uShadowMap, vec3(p.xy + vec2(h, -h), ref), 0.0) +
              textureLod(uShadowMap, vec3(p.xy + vec2(-h, h), ref), 0.0) +
              textureLod(uShadowMap, vec3(p.xy + vec2(h, h), ref), 0.0);
  return sum * 0.25;
}
void main() {
  vec4 base = uColor * texture(uTex, vUV * uTexST.xy + uTexST.zw);
  vec3 rgb = base.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float facing = max(dot(n, -uLightDir), 0.0);
    vec3 light = uAmbient + uLightColor * (facing > 0.0 ? facing * KeyLightReach(n) : 0.0);
    for (int i = 0; i < uPointCount; ++i) {
      vec3 toLight = uPointPos[i] - vWorld;
      float dist = length(toLight);
      float fade = clamp(1.0 - dist / max(uPointRange[i], 1e-3), 0.0, 1.0);
      light += uPointColor[i] * fade * fade * max(dot(n, toLight / max(dist, 1e-4)), 0.0);
    }
    rgb *= light;
  }
  rgb = min(rgb + uEmission, vec3(1.0));
  if (uFog == 1) {
    float f = clamp((length(vWorld - uEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3),
                    0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  frag = vec4(rgb, base.a);
}
)";

// The shadow map takes only depth.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky: one triangle over the whole view at the far plane, coloured by the direction
// through each pixel.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view direction of a pixel is the line between its near and far plane points, taken back to
// world space. Exponents below 1 make the colour leave the horizon quickly: at d.y = 0.5 the sky
// is already about 66% zenith, since 0.5 to the power 0.6 is 0.66.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
out vec4 frag;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 rgb = d.y >= 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.6))
                        : mix(uHorizon, uGround, pow(-d.y, 0.4));
  frag = vec4(rgb, 1.0);
}
)";

// Corners arrive already placed by the CPU, so there is no model matrix; uViewProj alone decides
// whether they lie in the world or on the screen.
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

// With uCoverage the red channel becomes the alpha of a white texel, so the vertex colour sets the
// text colour. Fragments with alpha up to 0.002, about half a step of an 8-bit channel, are
// dropped as invisible.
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
  // GLSL wants #version ahead of everything but comments and white space, so the shared source
  // leaves it out and the defines go in between.
  const std::string vertex =
      std::string("#version 330 core\n") + (skinned ? "#define SKINNED\n" : "") + kMeshVertex;
  return Program::Build(vertex.c_str(), kMeshFragment, why);
}

}  // namespace

Program* RendererPrograms::Skinned() {
  if (!skinnedTried_) {
    // Set before the build, so a failed program is not compiled again, and logged again, for each
    // skinned mesh.
    skinnedTried_ = true;
    std::string why;
    skinned_ = BuildMeshProgram(true, &why);
    if (!skinned_) LogError("Skinned mesh shader: {}; skinned meshes are not drawn", why);
  }
  return skinned_ ? &skinned_ : nullptr;
}

// Stops at the first failure, which may leave the mesh program built in `out`; it is then up to
// the caller to drop it. `error` may be null.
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

bool EnsureDepthProgram(RendererPrograms& programs) {
  // Either outcome of the first try is final: a built program is reused, a failed one is not
  // retried on later frames.
  if (programs.depth || programs.depthFailed) return static_cast<bool>(programs.depth);
  std::string why;
  // One depth program for plain and skinned casters, the palette switched by uSkinned.
  const std::string vertex =
      std::string("#version 330 core\n#define SKINNED\n#define SKIN_SWITCH\n") + kMeshVertex;
  // The empty fragment stage ignores the normal, world position and texture coordinate that the
  // vertex stage still writes. Using the same vertex source keeps shadows in step with the meshes
  // as drawn.
  programs.depth = Program::Build(vertex.c_str(), kDepthFragment, &why);
  if (!programs.depth) {
    programs.depthFailed = true;
    LogError("depth shader: {}; no shadows", why);
  }
  return static_cast<bool>(programs.depth);
}

// Works as EnsureDepthProgram does, with its own failure flag, so losing the sky does not cost the
// shadows or the other way round.
bool EnsureSkyProgram(RendererPrograms& programs) {
  if (programs.sky || programs.skyFailed) return static_cast<bool>(programs.sky);
  std::string why;
  programs.sky = Program::Build(kSkyVertex, kSkyFragment, &why);
  if (!programs.sky) {
    programs.skyFailed = true;
    LogError("sky shader: {}; the sky is the background colour", why);
  }
  return static_cast<bool>(programs.sky);
}

}  // namespace cr::gl
