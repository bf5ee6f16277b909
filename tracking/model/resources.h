#pragma once
// Owners of one engine data handle each. The handle is released exactly once: by Dispose()
// or, if nobody disposed the owner, by its destructor.

#include <cstdint>
#include <string>
#include <utility>

namespace velkora {

// An opaque pointer-sized engine handle; 0 is none.
using NativeHandle = std::uintptr_t;

namespace NativeResources {

// Releases one engine reference on the handle it is given: a plain function, like the
// engine's own release entry points, so the handle alone says what to release.
using Deleter = void (*)(NativeHandle handle);

// The handle and the function that releases it.
struct DeleterHandler {
  NativeHandle handle = 0;
  Deleter deleter = nullptr;
};

class UnmanagedResource {
 public:
  virtual ~UnmanagedResource();
  UnmanagedResource(const UnmanagedResource&) = delete;
  UnmanagedResource& operator=(const UnmanagedResource&) = delete;

  // The engine handle; throws ObjectDisposedException naming this type once it is 0
  // (after Dispose(), or always for data that has no engine handle).
  NativeHandle Handle() const;
  bool HasHandle() const { return handler_.handle != 0; }

  // Calls the deleter with the handle once and clears the handle; later calls do nothing.
  void Dispose();

  // The dynamic type's name, used in error messages.
  std::string TypeName() const;

 protected:
  // No engine handle: data produced without the engine; disposing does nothing.
  UnmanagedResource() = default;
  // Owns handle; throws ArgumentNullException when it is 0.
  UnmanagedResource(NativeHandle handle, Deleter deleter);

  // Clears the handle without releasing it, for a constructor that failed before it took
  // its engine reference.
  void ForgetHandle() { handler_ = {}; }

 private:
  DeleterHandler handler_;
};

// A resource that follows the same release-once rule; the data containers derive from it.
class PooledUnmanagedResource : public UnmanagedResource {
 protected:
  using UnmanagedResource::UnmanagedResource;
};

}  // namespace NativeResources
}  // namespace velkora
