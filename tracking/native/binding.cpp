/*
 * Loads the two native libraries on demand and turns entry point names into addresses. Resolve()
 * takes the library's mutex, prefers a test resolver if one is set, and otherwise goes through
 * LoadLocked(), which tries the candidate paths in order and remembers a failure. That failure is
 * repeated without touching the disk until Retry() clears it, which SetEngineLibraryDir() does for
 * both libraries.
 */
#include "tracking/native/binding.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/paths.h"
#include "tracking/model/exceptions.h"

namespace velkora::native {
namespace {

std::mutex gDirMutex;
std::filesystem::path gEngineDir;

std::filesystem::path ConfiguredDir() {
  {
    std::lock_guard lock(gDirMutex);
    if (!gEngineDir.empty()) return gEngineDir;
  }
  // A variable that is set but empty counts as unset, so the search moves on to the next one.
  if (const char* dir = std::getenv("VELKORA_LIBRARY_DIR"); dir && *dir) return dir;
  if (const char* dir = std::getenv("CR_LIB_DIR"); dir && *dir)
    return dir;  // every program library
  return {};
}

[[noreturn]] void Fail(const std::string& text) { throw Exception(ExceptionMessage(1, text)); }

}  // namespace

void SetEngineLibraryDir(const std::filesystem::path& dir) {
  {
    // The lock ends before Retry() is called. A load holds the library's mutex and then takes
    // gDirMutex, so holding them here in the opposite order could deadlock.
    std::lock_guard lock(gDirMutex);
    gEngineDir = dir;
  }
  EngineLibrary().Retry();
  MiddlewareLibrary().Retry();
}

NativeLibrary& EngineLibrary() {
  static NativeLibrary* library = new NativeLibrary("libvelkora.so");  // lives until exit
  return *library;
}

NativeLibrary& MiddlewareLibrary() {
  static NativeLibrary* library = new NativeLibrary("libmiddleware.so");
  return *library;
}

// The caller must hold mutex_.
bool NativeLibrary::LoadLocked(std::string* error) {
  if (library_.loaded()) return true;
  if (triedAndFailed_) {
    if (error) *error = loadError_;
    return false;
  }
  std::string messages;
  auto attempt = [&](const std::filesystem::path& path) {
    std::string why;
    library_ = cr::DynamicLibrary::Open(path, &why);
    if (!library_.loaded()) messages += (messages.empty() ? "" : "; ") + why;
    return library_.loaded();
  };
  const std::filesystem::path beside = cr::ExecutableDir() / fileName_;
  const std::filesystem::path configured = ConfiguredDir();
  // Files that do not exist are skipped without a message. With neither present, the error holds
  // only the system loader's reason for the bare file name.
  bool loaded = (std::filesystem::exists(beside) && attempt(beside)) ||
                (!configured.empty() && std::filesystem::exists(configured / fileName_) &&
                 attempt(configured / fileName_)) ||
                attempt(fileName_);
  if (!loaded) {
    triedAndFailed_ = true;
    loadError_ = "cannot load " + fileName_ + ": " + messages;
    if (error) *error = loadError_;
  }
  return loaded;
}

void* NativeLibrary::Resolve(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (resolver_) {
    void* address = resolver_(name);
    if (!address) Fail("entry point " + std::string(name) + " not found in " + fileName_);
    return address;
  }
  std::string error;
  if (!LoadLocked(&error)) Fail(error);
  void* address = library_.Symbol(name, &error);
  if (!address) Fail("entry point " + std::string(name) + " not found in " + fileName_);
  return address;
}

bool NativeLibrary::Available() {
  std::lock_guard lock(mutex_);
  if (resolver_) return true;
  return LoadLocked(nullptr);
}

void NativeLibrary::Retry() {
  std::lock_guard lock(mutex_);
  triedAndFailed_ = false;
  loadError_.clear();
}

void NativeLibrary::SetResolverForTesting(Resolver resolver) {
  std::lock_guard lock(mutex_);
  resolver_ = std::move(resolver);
  // Entry points cache an address with the generation it came from, so a new number makes each
  // look its address up again on its next call.
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

void Check(int32_t code) { ThrowIfError(code); }

std::string BufferText(const char* buffer, size_t capacity) {
  const void* end = std::memchr(buffer, '\0', capacity);
  // Without a NUL the whole capacity is taken, and nothing past the buffer is read.
  return std::string(buffer, end ? static_cast<const char*>(end) - buffer : capacity);
}

}  // namespace velkora::native
