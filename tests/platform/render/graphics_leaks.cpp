/*
 * Defines the call with an empty body, so calling it has no effect.
 */
#include "tests/platform/render/graphics_leaks.h"

namespace cr::test {
void PinGraphicsDrivers() {}
}  // namespace cr::test
