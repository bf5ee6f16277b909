#pragma once
// Coloured, textured triangles that the GL renderer builds on the CPU each frame: particles,
// trails and texts in the world, images and texts on the screen. SpriteStream streams them
// to the GPU and draws them with the sprite program.

#include <cstddef>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/render/gl_objects.h"
#include "platform/render/render_stats.h"

namespace cr::gl {

struct SpriteVertex {
  glm::vec3 pos;
  glm::vec2 uv;
  glm::vec4 color;
};

// Appends the two triangles of the quad p (bottom-left, bottom-right, top-right, top-left)
// with the texture coordinates uv and the colour c.
void AppendQuad(std::vector<SpriteVertex>& out, const glm::vec3 p[4], const glm::vec2 uv[4],
                const glm::vec4& c);

class SpriteStream {
 public:
  // `program` is the sprite program; it must outlive the stream.
  explicit SpriteStream(Program& program);
  SpriteStream(const SpriteStream&) = delete;
  SpriteStream& operator=(const SpriteStream&) = delete;

  // Draws verts[first, first + count) as triangles with `texture` on unit 0, `coverage`
  // telling the program to read the texture as glyph coverage. The sprite program must be
  // in use with its matrix set; counts one draw call (none for no vertices).
  void Draw(const std::vector<SpriteVertex>& verts, size_t first, size_t count, GLuint texture,
            bool coverage, RenderStats& stats);

 private:
  Program& program_;
  VertexArray vao_;
  Buffer vbo_;
  size_t capacity_ = 0;
};

}  // namespace cr::gl
