/*
 * Takes one steady-clock reading at static initialisation and measures from it, unaffected by
 * wall-clock changes.
 */
#include "platform/core/program_clock.h"

namespace cr {

namespace {
// Made during static initialisation, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();
}  // namespace

std::chrono::steady_clock::time_point ProgramStart() { return kProgramStart; }

long long MillisecondsSinceProgramStart() {
  // The cast drops the fraction: 1.9 ms gives 1.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               kProgramStart)
      .count();
}

}  // namespace cr
