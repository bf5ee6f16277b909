#pragma once
// The castle-reach program: the command line, the frame loop of a windowed or headless
// run, and the summary of a headless run. What the program contains (scenes, engine
// systems, the window) comes in through AppHooks (platform/engine/app_hooks.h); this core
// knows none of it.
//
// Exit codes: 0 done (also --help, --version, --list-scenes); 1 the run could not start
// or failed (log file, settings, input script, window, a fatal error), or with
// --fail-on-error a callback threw; 2 a bad command line.

#include <ostream>

#include "platform/engine/app_hooks.h"

namespace cr::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the program. Help, version, the scene list and the headless summary go to out;
// command-line and start-up errors go to err; the log goes where ConfigureLog sends it.
int RunProgram(int argc, const char* const* argv, AppHooks& hooks, std::ostream& out,
               std::ostream& err);

// The program's version ("0.1.0").
const char* Version();

}  // namespace cr::app
