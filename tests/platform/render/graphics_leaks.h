#pragma once
// Window tests used to pin the OpenGL driver modules themselves; GlWindow::Open now does
// that (and names the graphics stack's process-lifetime allocations for the leak checker),
// so this call is kept for the tests that still make it and does nothing more.

namespace cr::test {
void PinGraphicsDrivers();
}  // namespace cr::test
