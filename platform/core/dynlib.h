#pragma once
// A shared library loaded at run time (dlopen), owned by exactly one object: moving
// transfers it, destruction unloads it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cr {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library (RTLD_NOW | RTLD_LOCAL). On failure returns an empty object and
  // puts the loader's message into *error when given.
  static DynamicLibrary Open(const std::filesystem::path& path, std::string* error = nullptr);

  bool loaded() const { return handle_ != nullptr; }
  explicit operator bool() const { return loaded(); }
  const std::filesystem::path& path() const { return path_; }

  // The address of a symbol, or nullptr (with the loader's message in *error).
  void* Symbol(std::string_view name, std::string* error = nullptr) const;
  // A function pointer of the given type: lib.Function<int(int)>("velkora_init").
  template <class Signature>
  Signature* Function(std::string_view name, std::string* error = nullptr) const {
    return reinterpret_cast<Signature*>(Symbol(name, error));
  }

  void Close();

 private:
  void* handle_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace cr
