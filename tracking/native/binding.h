#pragma once
// The binding to the native tracking engine, "libvelkora", and the marker library,
// "middleware": the loading of the libraries and every entry point of engine_api.h,
// resolved by name on its first call and cached.
//
// The library is looked for next to the executable, then in the folder given by
// SetEngineLibraryDir() (the command line), else by the environment variable
// VELKORA_LIBRARY_DIR, else by CR_LIB_DIR (where the program's libraries are), then through
// the system loader's own search. A missing library or
// entry point fails at the first call of that entry point with a velkora::Exception that
// names what is missing.
//
// Everything here is called from the one thread that pumps the runtime; resolution itself
// is also safe from other threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/dynlib.h"
#include "tracking/native/engine_api.h"

namespace velkora::native {

// Boolean conventions: 32-bit results are true when non-zero; one-byte results and flags
// test the low 8 bits only.
inline bool FromBool32(int32_t value) { return value != 0; }
inline bool FromBool8(uint32_t value) { return (value & 0xFFu) != 0; }
inline int32_t ToBool32(bool value) { return value ? 1 : 0; }

// ---------------------------------------------------------------------------------------
// Libraries.

// Where the engine library is looked for after the executable's folder; empty clears it.
void SetEngineLibraryDir(const std::filesystem::path& dir);

// One native library, loaded on first use and kept loaded for the life of the process
// (callbacks registered with it may fire until the very end).
class NativeLibrary {
 public:
  // Looks up a symbol by name: the test hook, or the loaded library.
  using Resolver = std::function<void*(std::string_view name)>;

  explicit NativeLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  const std::string& FileName() const { return fileName_; }

  // The address of an entry point; throws velkora::Exception naming the library or the
  // entry point when either is missing.
  void* Resolve(std::string_view name);
  // Whether the library can be loaded (loads it if it was not yet).
  bool Available();
  // Forgets a failed load so that the next use looks again (after the search folder
  // changed, say). A loaded library stays loaded.
  void Retry();

  // Tests: answer every look-up from resolver instead of the library (null: back to the
  // library). Cached entry points are resolved again afterwards.
  void SetResolverForTesting(Resolver resolver);

  // Bumped whenever cached addresses must be looked up again.
  uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  bool LoadLocked(std::string* error);

  std::string fileName_;
  std::mutex mutex_;
  cr::DynamicLibrary library_;
  bool triedAndFailed_ = false;
  std::string loadError_;
  Resolver resolver_;
  std::atomic<uint64_t> generation_{1};
};

// "libvelkora": the engine and the controller operations.
NativeLibrary& EngineLibrary();
// "middleware": the marker callback.
NativeLibrary& MiddlewareLibrary();

// One entry point of a library, resolved on its first call and cached.
template <class Signature>
class EntryPoint;

template <class R, class... Args>
class EntryPoint<R(Args...)> {
 public:
  using Function = R (*)(Args...);

  constexpr EntryPoint(NativeLibrary& (*library)(), const char* name)
      : library_(library), name_(name) {}

  R operator()(Args... args) const { return Get()(args...); }

  Function Get() const {
    NativeLibrary& lib = library_();
    const uint64_t generation = lib.Generation();
    if (generation_.load(std::memory_order_acquire) != generation) {
      address_.store(lib.Resolve(name_), std::memory_order_relaxed);
      generation_.store(generation, std::memory_order_release);
    }
    return reinterpret_cast<Function>(address_.load(std::memory_order_relaxed));
  }
  const char* Name() const { return name_; }

 private:
  NativeLibrary& (*library_)();
  const char* name_;
  mutable std::atomic<void*> address_{nullptr};
  mutable std::atomic<uint64_t> generation_{0};
};

// ---------------------------------------------------------------------------------------
// Every entry point of engine_api.h, named as the engine names it without the "velkora_"
// prefix: api::Update() calls velkora_Update, api::OnMarkerUpdate the marker library's.

namespace api {

#define VELKORA_BIND_ENGINE(Name, Signature) \
  inline EntryPoint<Signature> Name{&EngineLibrary, "velkora_" #Name};
#define VELKORA_BIND_MIDDLEWARE(Name, Signature) \
  inline EntryPoint<Signature> Name{&MiddlewareLibrary, "velkora_" #Name};
VELKORA_ENGINE_ENTRY_POINTS(VELKORA_BIND_ENGINE)
VELKORA_MIDDLEWARE_ENTRY_POINTS(VELKORA_BIND_MIDDLEWARE)
#undef VELKORA_BIND_ENGINE
#undef VELKORA_BIND_MIDDLEWARE

}  // namespace api

// Raises the error class of an engine result code (code 0 returns normally).
void Check(int32_t code);

// Text written by the engine into a buffer of the given capacity, up to its first NUL.
std::string BufferText(const char* buffer, size_t capacity);

}  // namespace velkora::native
