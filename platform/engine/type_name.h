#pragma once
// Class names as log lines and singleton nodes show them.

#include <string>
#include <typeinfo>

namespace cr {

// The demangled class name without namespaces, or T::kTypeName when the class names
// itself with CR_TYPE_NAME.
std::string DemangledTypeName(const std::type_info& type);
template <class T>
std::string TypeNameOf() {
  if constexpr (requires { T::kTypeName; }) {
    return std::string(T::kTypeName);
  } else {
    return DemangledTypeName(typeid(T));
  }
}

}  // namespace cr
