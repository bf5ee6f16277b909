/*
 * Compiles and links shader programs and looks up their uniforms. Build compiles both stages,
 * links them, and gives the program to its owning handle only on success, so each failure path
 * deletes what it made.
 */
#include "platform/render/gl_objects.h"

#include <vector>

namespace cr::gl {
namespace {

GLuint Compile(GLenum kind, const char* source, std::string* error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an empty log still reads as an empty string.
    std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
    glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

Program Program::Build(const char* vertex, const char* fragment, std::string* error) {
  Program p;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return p;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return p;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // Attached shaders are only marked for deletion here and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
    glGetProgramInfoLog(prog, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = log.data();
    glDeleteProgram(prog);
    return p;
  }
  p.id_ = Handle<DeleteProgram>(prog);
  return p;
}

// Names that are not found are cached too, as -1, which glUniform calls silently ignore.
GLint Program::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint loc = glGetUniformLocation(id_.get(), name);
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace cr::gl
