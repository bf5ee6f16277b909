/*
 * Owns a dlopen handle: Open fills it, Symbol looks names up in it, and moving transfers it so
 * that one object closes it. Pointers obtained from Symbol must not be used after the library is
 * unloaded.
 */
#include "platform/core/dynlib.h"

#include <dlfcn.h>

#include <utility>

namespace cr {

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

DynamicLibrary DynamicLibrary::Open(const std::filesystem::path& path, std::string* error) {
  DynamicLibrary lib;
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the symbols from libraries loaded later.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    if (error) {
      const char* msg = dlerror();
      *error = msg ? msg : "cannot load " + path.string();
    }
    return lib;
  }
  lib.handle_ = h;
  lib.path_ = path;
  return lib;
}

void* DynamicLibrary::Symbol(std::string_view name, std::string* error) const {
  if (!handle_) {
    if (error) *error = "library not loaded";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(handle_, std::string(name).c_str());
  if (!p && error) {
    const char* msg = dlerror();
    *error = msg ? msg : "symbol not found: " + std::string(name);
  }
  return p;
}

void DynamicLibrary::Close() {
  if (handle_) dlclose(handle_);
  // Cleared so that a second Close does nothing.
  handle_ = nullptr;
  path_.clear();
}

}  // namespace cr
