#pragma once

namespace cr::test {
// Keeps the loaded OpenGL driver modules in memory until the process ends (call once a
// context exists), so leak reports at exit can name them.
void PinGraphicsDrivers();
}  // namespace cr::test
