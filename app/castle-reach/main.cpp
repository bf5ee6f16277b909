// castle-reach: the game, in a window or headless. `castle-reach --help` lists the options.
#include <iostream>

#include "app/castle-reach/modules.h"
#include "app/castle-reach/program.h"

int main(int argc, char** argv) {
  cr::AppHooks hooks;
  cr::app::InstallModules(hooks);
  return cr::app::RunProgram(argc, argv, hooks, std::cout, std::cerr);
}
