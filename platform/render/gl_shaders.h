#pragma once
// The GL renderer's programs. The mesh program draws instanced meshes: per vertex a
// position (location 0), normal (1) and texture coordinate (2); per instance the model
// matrix as four columns (3 to 6); the skinned mesh program also four bone indices (7) and
// weights (8) into a palette of up to 64 matrices. It shades lit (ambient, one key light, up to
// four point lights) or unlit, with a tint, an emission and a scaled and offset texture; the key
// light is dimmed by the shadow map (texture unit 1) when uShadow is set, and uFog blends
// with the fog colour by distance from uEye. The depth program is the mesh vertex stage alone
// (with the palette, switched by uSkinned), for the shadow map. The sky program fills the view
// with a vertical gradient (three vertices, no attributes). The sprite program draws coloured,
// textured triangles in a given space: camera-facing quads in the world, or screen quads under an
// orthographic matrix; with uCoverage the texture's red channel is the coverage of a white glyph.

#include <string>

#include "platform/render/gl_objects.h"

namespace cr::gl {

struct RendererPrograms {
  Program mesh;
  Program sprite;
  Program depth;  // made on first use (EnsureDepthProgram)
  Program sky;    // made on first use (EnsureSkyProgram)
  bool depthFailed = false, skyFailed = false;

  // The skinned mesh program, built the first time a skinned mesh is drawn (so a window's
  // first frame does not wait for it); null when it failed to build, which is logged once.
  Program* Skinned();

 private:
  Program skinned_;
  bool skinnedTried_ = false;
};

// Compiles and links the mesh and sprite programs. On failure returns false and *error names
// the program ("mesh shader: ..." or "sprite shader: ...") with the compiler's reason. The
// skinned, depth and sky programs are left for their first use.
bool BuildRendererPrograms(RendererPrograms& out, std::string* error);
// Builds the depth or sky program if it is not built yet; false (logged once) when it
// cannot be built.
bool EnsureDepthProgram(RendererPrograms& programs);
bool EnsureSkyProgram(RendererPrograms& programs);

}  // namespace cr::gl
