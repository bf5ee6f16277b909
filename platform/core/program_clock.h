#pragma once
// The program's start on the steady clock, for start-up figures ("first frame after N ms").
// It is taken while the program's static objects are made, before main runs, so it counts
// nearly everything from exec on but the loading of the executable itself.

#include <chrono>

namespace cr {

std::chrono::steady_clock::time_point ProgramStart();

// Whole milliseconds from the program's start to now.
long long MillisecondsSinceProgramStart();

}  // namespace cr
