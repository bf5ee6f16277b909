#pragma once
// Small owners of OpenGL objects (buffers, vertex arrays, textures, programs). Each one
// deletes its object once; moves hand the object over. Only used with a current context.

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace cr::gl {

template <void (*Delete)(GLuint)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(GLuint id) : id_(id) {}
  ~Handle() { Reset(); }
  Handle(Handle&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      Reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  GLuint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

inline void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
inline void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
inline void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
inline void DeleteProgram(GLuint id) { glDeleteProgram(id); }
inline void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }

using Buffer = Handle<DeleteBuffer>;
using VertexArray = Handle<DeleteVertexArray>;
using Texture = Handle<DeleteTexture>;
using Framebuffer = Handle<DeleteFramebuffer>;

inline Buffer MakeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return Buffer(id);
}
inline VertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return VertexArray(id);
}
inline Framebuffer MakeFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return Framebuffer(id);
}
inline Texture MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return Texture(id);
}

// A linked vertex + fragment program with cached uniform locations.
class Program {
 public:
  Program() = default;
  // Compiles and links; on failure the program is empty and *error says why.
  static Program Build(const char* vertex, const char* fragment, std::string* error);

  GLuint get() const { return id_.get(); }
  explicit operator bool() const { return static_cast<bool>(id_); }
  void Use() const { glUseProgram(id_.get()); }
  GLint Uniform(const char* name);

 private:
  Handle<DeleteProgram> id_;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace cr::gl
