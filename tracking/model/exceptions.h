#pragma once
// The tracking runtime's error classes and the translation of engine result codes.
//
// Every runtime failure is a velkora::Exception (its message begins "VelkoraException");
// TerminateException and the classes below it mean the runtime cannot continue. The other
// failures of the data model (a disposed resource, a zero handle, an index outside a frame
// or skeleton) use the standard library's classes or the two small classes at the end.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velkora {

// The engine's result codes (the values cross the native boundary as 32-bit integers).
enum class ExceptionType : int32_t {
  OK = 0,
  EXCEPTION = 1,
  TERMINATE_EXCEPTION = 2,
  BAD_CONFIG_VALUE_EXCEPTION = 3,
  CONFIG_NOT_FOUND_EXCEPTION = 4,
  MODUDLE_NOT_FOUND_EXCEPTION = 5,  // the engine spells it so
  MODULE_NOT_INITIALIZED_EXCEPTION = 7,
  MODULE_NOT_STARTED_EXCEPTION = 8,
};

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

#define VELKORA_DECLARE_EXCEPTION(Name, Base)                    \
  class Name : public Base {                                     \
   public:                                                       \
    explicit Name(const std::string& message) : Base(message) {} \
  };

VELKORA_DECLARE_EXCEPTION(TerminateException, Exception)
VELKORA_DECLARE_EXCEPTION(BadConfigValueException, TerminateException)
VELKORA_DECLARE_EXCEPTION(ConfigNotFoundException, TerminateException)
VELKORA_DECLARE_EXCEPTION(ModuleNotFoundException, TerminateException)
VELKORA_DECLARE_EXCEPTION(ModuleNotInitializedException, TerminateException)
VELKORA_DECLARE_EXCEPTION(ModuleNotStartedException, TerminateException)

#undef VELKORA_DECLARE_EXCEPTION

// The message an engine code carries: "VelkoraException (<Class>)" without detail,
// "VelkoraException (<Class>): <detail>" with it; code 1 reads "VelkoraException (Unknown
// Exception)" / "VelkoraException: <detail>"; an unknown code has an empty message or the
// detail alone. An empty detail counts as no detail.
std::string ExceptionMessage(int32_t code, std::string_view detail = {});

// Throws the error class of an engine result code; code 0 returns normally.
void ThrowIfError(int32_t code);
void ThrowIfError(int32_t code, std::string_view detail);
inline void ThrowIfError(ExceptionType code) { ThrowIfError(static_cast<int32_t>(code)); }

// Using a resource after Dispose(); the message names the object's type.
class ObjectDisposedException : public std::logic_error {
 public:
  explicit ObjectDisposedException(const std::string& objectName);
  const std::string& ObjectName() const { return objectName_; }

 private:
  std::string objectName_;
};

// A zero engine handle where a live one is needed.
class ArgumentNullException : public std::invalid_argument {
 public:
  explicit ArgumentNullException(const std::string& paramName);
};

}  // namespace velkora
