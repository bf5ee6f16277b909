#pragma once
// How libraries plug into the program (app/castle-reach) without the program's core (the
// command line and the frame loop) knowing them.
//
// The program builds one AppHooks and calls the installer of each library in its table of
// modules (app/castle-reach/modules.cpp):
//   platform/<name>/app_hooks.h  declaring  void cr::<name>::InstallAppHooks(cr::AppHooks&);
// for <name> in physics, navigation, animation, audio, render (and
//   scenes/register.h  declaring  void scenes::RegisterAll(cr::SceneList&); and
//   void scenes::InstallAppHooks(cr::AppHooks&)).
// An installer may add command-line options, add scenes to the numbered scene list, add
// engine systems once the engine exists, and (the render library) offer a window for
// windowed runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace cr {

class Engine;
class SceneList;

// A window that drives windowed runs (the frame presenter). The program calls, every frame:
//   BeginFrame (pump window events into engine.input(); false when the window closed),
//   then engine.RunFrame(real frame time), then EndFrame (present, pace the frame rate).
// Rendering itself is an EngineSystem's Render hook (step 8). The window outlives the
// engine: it is destroyed after the engine, so GL objects are freed while the context lives.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  virtual bool BeginFrame(Engine& engine) = 0;
  virtual void EndFrame(Engine& engine) = 0;
};

// Where the tracked scenes get their skeletons: the tracking engine (simulated on a
// desktop), or a sensor box over the network.
enum class TrackingSource { Engine, SensorBox };

struct AppOptions {
  bool headless = false;
  bool dev = false;
  long frames = -1;     // -1: no frame limit
  double seconds = -1;  // simulated seconds; -1: no limit
  double frameTime = 1.0 / 60.0;
  unsigned long long seed = 0;
  std::string scene;         // index or name; empty: the first scene
  std::string language;      // language code ("en", "ru"); empty: the system's language
  std::string settingsFile;  // empty: settings in memory only
  TrackingSource tracking = TrackingSource::Engine;
  // The sensor box to stream from; empty or 0 leaves each to CASTLE_REACH_SENSORBOX_ADDRESS,
  // CASTLE_REACH_SENSORBOX_UPDATER_PORT and CASTLE_REACH_SENSORBOX_DATA_PORT, else to the
  // sensor's own address and ports.
  std::string sensorBoxAddress;
  uint16_t sensorBoxUpdaterPort = 0;
  uint16_t sensorBoxDataPort = 0;
  // Recorded and replayed runs: the simulated sensor follows the game's clock in a window
  // too (each update covers the frame's unscaled time), so that its frames depend on the
  // recorded frame times only and never on the wall clock.
  bool repeatableTracking = false;
};

struct AppHooks {
  // Add scenes to the numbered scene list, in order (called before parsing, so --scene
  // and --list-scenes know them). Without any, the program has one empty scene "start".
  std::vector<std::function<void(SceneList&)>> registerScenes;
  // Add command-line options (called before parsing).
  std::vector<std::function<void(CLI::App&)>> commandLine;
  // Called once the engine exists, before the first scene loads (add systems here).
  std::vector<std::function<void(Engine&, const AppOptions&)>> engineCreated;
  // Called after the run, before the engine is destroyed.
  std::vector<std::function<void(Engine&)>> shutdown;
  // Extra rows of the headless summary (label, value), asked after the shutdown hooks; a
  // hook with nothing to say returns an empty label.
  std::vector<std::function<std::pair<std::string, std::string>(Engine&)>> summaryRows;
  // The game's state as canonical text, for the state hash (see --state-hash-every); the
  // texts of all hooks are hashed in order.
  std::vector<std::function<std::string(Engine&)>> stateText;
  // Called once the engine is destroyed (what the run left behind can be counted here).
  std::vector<std::function<void()>> finished;
  // Creates the window for a windowed run; empty: the program can only run headless.
  std::function<std::unique_ptr<FrameHost>(Engine&, const AppOptions&)> createWindow;
};

}  // namespace cr
