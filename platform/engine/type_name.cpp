/*
 * Turns a type's runtime name into a short class name for display: demangles it through the C++
 * ABI, then cuts everything up to the last "::" outside template brackets.
 */
#include "platform/engine/type_name.h"

#include <cxxabi.h>

#include <cstdlib>

namespace cr {

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && raw) ? raw : type.name();
  // The demangler allocates with malloc, so free releases it.
  std::free(raw);
  // Drop namespaces (but not inside template arguments).
  size_t cut = std::string::npos;
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 1;
  }
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace cr
