/*
 * Turns the engine's integer result codes into C++ exceptions. A non-zero code passes from
 * ThrowIfError to Throw, which lets ExceptionMessage compose the text and then picks the class to
 * throw. The name in the text and the class come from two separate switches, so a new code needs a
 * case in both. The constructors at the end build their own fixed texts and take no result code.
 */
#include "tracking/model/exceptions.h"

namespace velkora {
namespace {

// Class name shown in the message of each known code; nullptr for unknown codes.
const char* ClassName(int32_t code) {
  switch (static_cast<ExceptionType>(code)) {
    case ExceptionType::TERMINATE_EXCEPTION:
      return "TerminateException";
    case ExceptionType::BAD_CONFIG_VALUE_EXCEPTION:
      return "BadConfigValueException";
    case ExceptionType::CONFIG_NOT_FOUND_EXCEPTION:
      return "ConfigNotFoundException";
    case ExceptionType::MODUDLE_NOT_FOUND_EXCEPTION:
      return "ModuleNotFoundException";
    case ExceptionType::MODULE_NOT_INITIALIZED_EXCEPTION:
      return "ModuleNotInitializedException";
    case ExceptionType::MODULE_NOT_STARTED_EXCEPTION:
      return "ModuleNotStartedException";
    default:
      return nullptr;
  }
}

[[noreturn]] void Throw(int32_t code, std::string_view detail) {
  const std::string message = ExceptionMessage(code, detail);
  // The enum has a fixed int32_t base, so casting an unlisted code such as 6 is valid and reaches
  // default. Code 1 also ends there and is thrown as plain Exception.
  switch (static_cast<ExceptionType>(code)) {
    case ExceptionType::TERMINATE_EXCEPTION:
      throw TerminateException(message);
    case ExceptionType::BAD_CONFIG_VALUE_EXCEPTION:
      throw BadConfigValueException(message);
    case ExceptionType::CONFIG_NOT_FOUND_EXCEPTION:
      throw ConfigNotFoundException(message);
    case ExceptionType::MODUDLE_NOT_FOUND_EXCEPTION:
      throw ModuleNotFoundException(message);
    case ExceptionType::MODULE_NOT_INITIALIZED_EXCEPTION:
      throw ModuleNotInitializedException(message);
    case ExceptionType::MODULE_NOT_STARTED_EXCEPTION:
      throw ModuleNotStartedException(message);
    default:
      throw Exception(message);
  }
}

}  // namespace

std::string ExceptionMessage(int32_t code, std::string_view detail) {
  const bool withDetail = !detail.empty();
  // Code 1 is answered before the lookup because ClassName has no case for it and would leave only
  // the detail.
  if (code == static_cast<int32_t>(ExceptionType::EXCEPTION)) {
    return withDetail ? "VelkoraException: " + std::string(detail)
                      : std::string("VelkoraException (Unknown Exception)");
  }
  const char* name = ClassName(code);
  if (name == nullptr) return std::string(detail);
  // Code 3 with detail "fps" gives "VelkoraException (BadConfigValueException): fps".
  std::string message = std::string("VelkoraException (") + name + ")";
  if (withDetail) message += ": " + std::string(detail);
  return message;
}

void ThrowIfError(int32_t code) {
  if (code != 0) Throw(code, {});
}

void ThrowIfError(int32_t code, std::string_view detail) {
  if (code != 0) Throw(code, detail);
}

ObjectDisposedException::ObjectDisposedException(const std::string& objectName)
    : std::logic_error("Cannot access a disposed object. Object name: '" + objectName + "'."),
      objectName_(objectName) {}

ArgumentNullException::ArgumentNullException(const std::string& paramName)
    : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')") {}

}  // namespace velkora
