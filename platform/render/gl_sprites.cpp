/*
 * Turns quads into triangles and sends runs of sprite vertices to the GPU, one draw call per run.
 * One vertex array and one buffer are reused for every run, with the buffer's storage renewed each
 * time. The caller puts the sprite program in use and sets its matrix and blend mode first.
 */
#include "platform/render/gl_sprites.h"

namespace cr::gl {

void AppendQuad(std::vector<SpriteVertex>& out, const glm::vec3 p[4], const glm::vec2 uv[4],
                const glm::vec4& c) {
  // Both triangles run clockwise (0, 3, 2 and 0, 2, 1), which is the renderer's front face.
  out.push_back({p[0], uv[0], c});
  out.push_back({p[3], uv[3], c});
  out.push_back({p[2], uv[2], c});
  out.push_back({p[0], uv[0], c});
  out.push_back({p[2], uv[2], c});
  out.push_back({p[1], uv[1], c});
}

SpriteStream::SpriteStream(Program& program)
    : program_(program), vao_(MakeVertexArray()), vbo_(MakeBuffer()) {
  glBindVertexArray(vao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.get());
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
}

void SpriteStream::Draw(const std::vector<SpriteVertex>& verts, size_t first, size_t count,
                        GLuint texture, bool coverage, RenderStats& stats) {
  if (count == 0) return;
  glBindVertexArray(vao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.get());
  size_t bytes = count * sizeof(SpriteVertex);
  // Grows to twice the need, so slowly rising counts do not resize it each time: 100 vertices of
  // 36 bytes need 3600 and reserve 7200.
  if (bytes > capacity_) capacity_ = bytes * 2;
  // Passing null asks for fresh storage, so the driver need not wait for earlier draws that still
  // read the old data.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), &verts[first]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(program_.Uniform("uCoverage"), coverage ? 1 : 0);
  // Starts at 0, not `first`, because the run was copied to the start of the buffer.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  ++stats.drawCalls;
}

}  // namespace cr::gl
