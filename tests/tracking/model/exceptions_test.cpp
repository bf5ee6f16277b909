/*
 * Throws from a table of result codes and checks what comes out of ThrowIfError: the exact class,
 * its bases and the message, each with and without a detail text. One test walks the whole table,
 * calling ThrowIfError twice for each row. The others check that the terminating classes share a
 * base, that code 0 throws nothing, and what ExceptionMessage builds from an empty detail.
 */
#include "tracking/model/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace velkora {
namespace {

struct CodeCase {
  int32_t code;
  const char* withoutDetail;
  const char* withDetail;  // detail "boom"
  // Checks that the thrown object is of the expected class (and so of its bases).
  std::function<bool(const Exception&)> isExpectedClass;
  // Catches what isExpectedClass lets through: if code 2 raised BadConfigValueException, which
  // derives from TerminateException, the dynamic_cast would still succeed but the typeid would
  // differ. Holding a reference is fine because type_info objects live until the program ends.
  const std::type_info& exactType;
};

template <class T>
bool Is(const Exception& e) {
  if constexpr (std::is_same_v<T, Exception>) {
    return true;  // every thrown object is one; the optimiser warns about the null test
  } else {
    return dynamic_cast<const T*>(&e) != nullptr;
  }
}

const CodeCase kCodes[] = {
    {1, "VelkoraException (Unknown Exception)", "VelkoraException: boom", Is<Exception>,
     typeid(Exception)},
    {2, "VelkoraException (TerminateException)", "VelkoraException (TerminateException): boom",
     Is<TerminateException>, typeid(TerminateException)},
    {3, "VelkoraException (BadConfigValueException)",
     "VelkoraException (BadConfigValueException): boom", Is<BadConfigValueException>,
     typeid(BadConfigValueException)},
    {4, "VelkoraException (ConfigNotFoundException)",
     "VelkoraException (ConfigNotFoundException): boom", Is<ConfigNotFoundException>,
     typeid(ConfigNotFoundException)},
    {5, "VelkoraException (ModuleNotFoundException)",
     "VelkoraException (ModuleNotFoundException): boom", Is<ModuleNotFoundException>,
     typeid(ModuleNotFoundException)},
    {7, "VelkoraException (ModuleNotInitializedException)",
     "VelkoraException (ModuleNotInitializedException): boom", Is<ModuleNotInitializedException>,
     typeid(ModuleNotInitializedException)},
    {8, "VelkoraException (ModuleNotStartedException)",
     "VelkoraException (ModuleNotStartedException): boom", Is<ModuleNotStartedException>,
     typeid(ModuleNotStartedException)},
    // Codes outside the table: a plain Exception with no message or the detail alone.
    {6, "", "boom", Is<Exception>, typeid(Exception)},
    {42, "", "boom", Is<Exception>, typeid(Exception)},
    {-1, "", "boom", Is<Exception>, typeid(Exception)},
};

TEST(ErrorTranslation, EveryCodeRaisesItsClassWithItsMessage) {
  for (const auto& c : kCodes) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    for (bool detail : {false, true}) {
      try {
        if (detail) {
          ThrowIfError(c.code, "boom");
        } else {
          ThrowIfError(c.code);
        }
        // Non-fatal, so a code that throws nothing is recorded and the remaining codes still run.
        ADD_FAILURE() << "nothing thrown";
      } catch (const Exception& e) {
        // The catch is by reference, so typeid sees the class that was thrown and not a sliced
        // Exception.
        EXPECT_EQ(typeid(e), c.exactType);
        EXPECT_TRUE(c.isExpectedClass(e));
        EXPECT_EQ(e.Message(), detail ? c.withDetail : c.withoutDetail);
      }
    }
  }
}

TEST(ErrorTranslation, TerminatingClassesDeriveFromTerminateException) {
  // Code 2 is the base class itself, and 6 is left out because it raises a plain Exception.
  for (int32_t code : {3, 4, 5, 7, 8}) {
    EXPECT_THROW(ThrowIfError(code), TerminateException) << code;
  }
  EXPECT_THROW(ThrowIfError(ExceptionType::MODULE_NOT_STARTED_EXCEPTION), std::runtime_error);
}

TEST(ErrorTranslation, SuccessRaisesNothingAndEmptyDetailCountsAsNone) {
  EXPECT_NO_THROW(ThrowIfError(0));
  EXPECT_NO_THROW(ThrowIfError(0, "ignored"));
  // An empty detail must not leave a dangling ": " behind. For code 1 it also selects the
  // "(Unknown Exception)" wording, which a real detail replaces.
  EXPECT_EQ(ExceptionMessage(2, ""), "VelkoraException (TerminateException)");
  EXPECT_EQ(ExceptionMessage(1, ""), "VelkoraException (Unknown Exception)");
}

}  // namespace
}  // namespace velkora
