/*
 * Ties an engine handle to the function that releases it. A handle of 0 is the single mark of an
 * empty or disposed owner: Handle() throws on it, and Dispose(), which the destructor also calls,
 * returns at once.
 */
#include "tracking/model/resources.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "tracking/model/exceptions.h"

namespace velkora::NativeResources {

UnmanagedResource::UnmanagedResource(NativeHandle handle, Deleter deleter) {
  if (handle == 0) throw ArgumentNullException("handle");
  handler_.handle = handle;
  handler_.deleter = deleter;
}

UnmanagedResource::~UnmanagedResource() {
  // A destructor must not throw; a deleter that fails here has nobody to report to.
  try {
    Dispose();
  } catch (...) {
  }
}

NativeHandle UnmanagedResource::Handle() const {
  if (handler_.handle == 0) throw ObjectDisposedException(TypeName());
  return handler_.handle;
}

void UnmanagedResource::Dispose() {
  if (handler_.handle == 0) return;
  // The member is cleared before the deleter runs, so a deleter that throws or calls Dispose()
  // again finds 0 and cannot release twice.
  DeleterHandler released = std::exchange(handler_, DeleterHandler{});
  if (released.deleter) released.deleter(released.handle);
}

std::string UnmanagedResource::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Keeps what follows the last "::": "velkora::NativeDepthFrame" gives "NativeDepthFrame".
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace velkora::NativeResources
