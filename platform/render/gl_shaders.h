#pragma once
// The GL renderer's two programs. The mesh program draws instanced meshes: per vertex a
// position (location 0), normal (1) and texture coordinate (2); per instance the model
// matrix as four columns (3 to 6); the skinned mesh program also four bone indices (7) and
// weights (8) into a palette of up to 64 matrices. It shades lit (ambient, one key light, up to
// four point lights) or unlit, with a tint, an emission and a scaled and offset texture. The sprite
// program draws coloured, textured triangles in a given space: camera-facing quads in the world, or
// screen quads under an orthographic matrix; with uCoverage the texture's red channel is the
// coverage of a white glyph.

#include <string>

#include "platform/render/gl_objects.h"

namespace cr::gl {

struct RendererPrograms {
  Program mesh;
  Program sprite;

  // The skinned mesh program, built the first time a skinned mesh is drawn (so a window's
  // first frame does not wait for it); null when it failed to build, which is logged once.
  Program* Skinned();

 private:
  Program skinned_;
  bool skinnedTried_ = false;
};

// Compiles and links the mesh and sprite programs. On failure returns false and *error names the
// program
// ("mesh shader: ..." or "sprite shader: ...") with the compiler's reason.
bool BuildRendererPrograms(RendererPrograms& out, std::string* error);

}  // namespace cr::gl
