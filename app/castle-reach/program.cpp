/*
 * Turns a command line into one run of the game and an exit code. RunProgram collects the scenes,
 * parses the arguments into a CommandLine (a second time from the recorded arguments for a
 * replay), sets up the log and calls Run. Run settles the seed, settings and recording or replay,
 * builds the engine, the window and the ledger in that order, plays the frame loop, and takes them
 * down ledger first, then engine, then window. Hooks add options, scenes, a window and summary
 * rows; they share the AppOptions, which Run completes before the engine hooks see them.
 */
#include "app/castle-reach/program.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/castle-reach/run_ledger.h"
#include "app/replay/recording.h"
#include "app/replay/run_environment.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/engine/engine.h"
#include "platform/sensors/motion_sensors.h"

#ifndef CR_VERSION
// Stands in when the build defines no version of its own.
#define CR_VERSION "0.0.0"
#endif

namespace cr::app {
namespace fs = std::filesystem;

const char* Version() { return CR_VERSION; }

namespace {

// The simulated tracking engine the tracking runtime loads; logged so a run says which
// copy it would pick up.
constexpr const char* kTrackingEngineLibrary = "libvelkora.so";

// How long a windowed run without a window (hooks that offer none) plays
// headless when no limit was given.
constexpr double kFallbackSeconds = 60;

// Ctrl+C and SIGTERM end the run after the current frame, so the summary still prints
// and behaviours get their quit notification.
volatile std::sig_atomic_t g_stopSignal = 0;
// Only stores the signal's number: a handler may interrupt any code, so logging or stopping the
// engine from here could deadlock or corrupt state. RunFrames reads the flag between frames.
extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

// Takes over SIGINT and SIGTERM for as long as the object lives and then gives back the previous
// actions. Run keeps one around the frame loop only, so during start-up and shutdown the signals
// act as they did before.
class StopSignals {
 public:
  StopSignals() {
    // A signal that ended an earlier run in the same process would otherwise stop this one before
    // its first frame.
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The previous actions are kept here for the destructor to put back.
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  // A copy would restore the old actions when it died, while the original still counted on its
  // own.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// What the command line asked for, beyond the AppOptions every hook sees.
struct CommandLine {
  AppOptions app;
  std::string logLevel = "info";
  std::string logFile;
  std::string assetsDir;
  std::string inputScript;
  // Leaves the settings file name empty in Run, which stands for settings kept in memory.
  bool memorySettings = false;
  bool listScenes = false;
  bool failOnError = false;
  // Whether --seed was on the command line. The seed's value can't tell, since every 64-bit
  // number, 0 included, is a valid seed.
  bool seedGiven = false;
  std::string recordFile;
  std::string replayFile;
  long stateHashEvery = 0;  // 0: no hashes unless recording or replaying
  // The arguments as given (without the program name), kept in a recording.
  std::vector<std::string> arguments;
  // The recording a replay plays.
  std::shared_ptr<const replay::Recording> replaying;
};

// Joins the entries as "index name" pairs: entries 0 start and 1 garden give "0 start, 1 garden".
// Used by the help footer and the unknown-scene message.
std::string SceneListText(const SceneList& list) {
  std::string text;
  for (const SceneEntry& e : list.entries()) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{} {}", e.index, e.name);
  }
  return text;
}

// The scenes every build has when no scene library registered any: one empty start scene.
void RegisterFallbackScenes(SceneList& list) {
  list.Add("start", [](Scene&) {});
}

// The check keeps a reference to the list, so the list must outlive the parser. As in all the
// validators here, an empty result means the text is accepted, and anything else is the message
// shown to the user.
CLI::Validator SceneValidator(const SceneList& list) {
  return CLI::Validator(
      [&list](std::string& text) -> std::string {
        if (list.FindByIndexOrName(text)) return {};
        return fmt::format("unknown scene '{}' (the scenes: {})", text, SceneListText(list));
      },
      "");
}

// Uses the same LanguageFromLocale that Run applies to the option later, so a code accepted here
// can't turn into Unknown there.
CLI::Validator LanguageValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (LanguageFromLocale(text) != SystemLanguage::Unknown) return {};
        return fmt::format("unknown language code '{}' (for example en or ru)", text);
      },
      "");
}

// A value from the command line as it may be quoted back in a message: a long one is cut.
std::string Quoted(const std::string& text) {
  // Counted in bytes: a text of 30 shows its first 24 followed by "...", one of exactly 24 is
  // shown whole.
  constexpr size_t kLongest = 24;
  if (text.size() <= kLongest) return "'" + text + "'";
  return "'" + text.substr(0, kLongest) + "...'";
}

// The whole text as a number of type T, or none (a sign where T has none, trailing
// characters, out of range, not finite).
template <class T>
std::optional<T> ParseNumber(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  if (text.empty() || (std::is_unsigned_v<T> && (text[0] == '-' || text[0] == '+')))
    return std::nullopt;
  const auto [p, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that doesn't fit and still reports success, so the end
  // is compared too: "12abc" stops at 'a' and gives none. A value too large for T comes back as an
  // error and isn't wrapped.
  if (ec != std::errc() || p != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars reads "inf" and "nan" as floating-point values, and neither makes sense as a
    // time.
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

// Accepts 0 up to and including largest. "-5" parses as a long long and is refused by the range,
// which leaves negative counts free to mean "no limit" in LimitReached.
CLI::Validator WholeNumberValidator(long long largest) {
  return CLI::Validator(
      [largest](std::string& text) -> std::string {
        const auto value = ParseNumber<long long>(text);
        if (value && *value >= 0 && *value <= largest) return {};
        return fmt::format("{} is not a whole number from 0 to {}", Quoted(text), largest);
      },
      "");
}

// 0 is allowed and stops the run before its first frame, because the loop tests the limits before
// it runs one.
CLI::Validator SecondsValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const auto value = ParseNumber<double>(text);
        if (value && *value >= 0) return {};
        return fmt::format("{} is not a number of seconds of 0 or more", Quoted(text));
      },
      "");
}

// Parsed as unsigned, so a sign is refused, and a number one above the largest is an error and
// doesn't become seed 0.
CLI::Validator SeedValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseNumber<unsigned long long>(text)) return {};
        return fmt::format("{} is not a whole number from 0 to {}", Quoted(text),
                           std::numeric_limits<unsigned long long>::max());
      },
      "");
}

CLI::Validator FrameTimeValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const auto value = ParseNumber<double>(text);
        // Frame time 0 is refused because a run limited by --seconds would gain no simulated time
        // from its frames. The 1e-9 lets through a value that equals the maximum but for rounding.
        // The limit itself is read from a default Clock, so the check follows a change there.
        if (!value || !(*value > 0) || *value > Clock{}.maximumDeltaTime + 1e-9) {
          return fmt::format("frame time {} must be above 0 and at most {:.3f} s", Quoted(text),
                             Clock{}.maximumDeltaTime);
        }
        return {};
      },
      "");
}

// The folders a game assets folder holds.
constexpr const char* kAssetFolders[] = {"config", "lang"};

// Looks for the subfolders as well, so that a mistyped but existing folder is caught on the
// command line and not later as missing config. The error_code overload turns an unreadable path
// into this message where the other overload would throw.
CLI::Validator AssetsValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::error_code ec;
        if (!fs::is_directory(text, ec)) return fmt::format("'{}' is not a folder", text);
        for (const char* folder : kAssetFolders) {
          if (!fs::is_directory(fs::path(text) / folder, ec))
            return fmt::format("'{}' holds no game assets (no {}/ folder)", text, folder);
        }
        return {};
      },
      "");
}

CLI::Validator PortValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const auto value = ParseNumber<long>(text);
        if (value && *value >= 1 && *value <= 65535) return {};
        return fmt::format("{} is not a port number from 1 to 65535", Quoted(text));
      },
      "");
}

CLI::Validator AddressValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int parts = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end && parts < 4) {
          unsigned value = 0;
          const auto [next, ec] = std::from_chars(p, end, value);
          // The length is checked besides the value because leading zeros don't change the value:
          // "0001" is refused, while "001" counts as 1.
          if (ec != std::errc() || next == p || next - p > 3 || value > 255) break;
          ++parts;
          p = next;
          // Only the first three parts need a dot after them; the fourth is judged by the final
          // test, which wants the text to end there.
          if (parts < 4 && (p == end || *p != '.')) break;
          if (parts < 4) ++p;
        }
        if (parts == 4 && p == end) return {};
        return fmt::format("{} is not a dotted IPv4 address such as 127.0.0.1", Quoted(text));
      },
      "");
}

// Registers the options that choose between the tracking engine and a sensor box. The parser
// writes straight into o, so o must live until the parse is over.
void AddTrackingOptions(CLI::App& cli, AppOptions& o) {
  const std::map<std::string, TrackingSource> sources = {{"engine", TrackingSource::Engine},
                                                         {"sensorbox", TrackingSource::SensorBox}};
  // The transformer replaces the word by its TrackingSource value before it is stored, and any
  // other word is a usage error.
  cli.add_option("--tracking", o.tracking,
                 "Where tracked scenes get their skeletons: engine (the tracking engine, "
                 "default) or sensorbox (a sensor box over the network)")
      ->type_name("engine|sensorbox")
      ->transform(CLI::CheckedTransformer(sources).description(""));
  cli.add_option("--sensorbox-address", o.sensorBoxAddress,
                 "With --tracking sensorbox: the sensor box's IPv4 address (default: "
                 "$CASTLE_REACH_SENSORBOX_ADDRESS, else the sensor's own)")
      ->type_name("ADDRESS")
      ->check(AddressValidator());
  cli.add_option("--sensorbox-updater-port", o.sensorBoxUpdaterPort,
                 "With --tracking sensorbox: its updater port (default: "
                 "$CASTLE_REACH_SENSORBOX_UPDATER_PORT, else 8050)")
      ->type_name("PORT")
      ->check(PortValidator());
  cli.add_option("--sensorbox-data-port", o.sensorBoxDataPort,
                 "With --tracking sensorbox: its data port (default: "
                 "$CASTLE_REACH_SENSORBOX_DATA_PORT, else 8049)")
      ->type_name("PORT")
      ->check(PortValidator());
}

// Binds each option to a field of cmd, which must therefore outlive the parser. An option that
// isn't given leaves its field alone, so the defaults are the fields' initial values and a second
// parse needs a fresh CommandLine.
void AddOptions(CLI::App& cli, CommandLine& cmd, const SceneList& scenes) {
  AppOptions& o = cmd.app;
  cli.set_version_flag("--version", std::string("castle-reach ") + Version());
  cli.add_flag("--headless", o.headless,
               "Run without a window or GL, at a fixed frame time, as fast as the CPU allows; "
               "prints a summary at the end");
  cli.add_option("--frames", o.frames, "Stop after N frames")
      ->type_name("N")
      ->check(WholeNumberValidator(std::numeric_limits<long>::max()));
  cli.add_option("--seconds", o.seconds, "Stop after S simulated seconds")
      ->type_name("S")
      ->check(SecondsValidator());
  cli.add_option("--frame-time", o.frameTime,
                 "Fixed frame time of a headless run in seconds (default 1/60)")
      ->type_name("DT")
      ->check(FrameTimeValidator());
  cli.add_option("--seed", o.seed,
                 "Seed of the one random generator, for repeatable runs (default: a fresh "
                 "seed, shown in the log and the summary)")
      ->type_name("N")
      ->check(SeedValidator());
  cli.add_option("--scene", o.scene,
                 "The scene to start in, by number or short name (default: the first)")
      ->type_name("INDEX|NAME")
      ->check(SceneValidator(scenes));
  cli.add_flag("--list-scenes", cmd.listScenes, "Print the numbered scene list and exit");
  cli.add_flag("--dev", o.dev, "Run as the development editor (development keys and drivers)");
  cli.add_option("--language", o.language,
                 "The system language the game sees, as a code such as en or ru (default: "
                 "from LC_ALL, LC_MESSAGES or LANG)")
      ->type_name("CODE")
      ->check(LanguageValidator());
  // Kept in a variable so that --memory-settings below can exclude it: a run can't both name a
  // file and promise not to write one.
  auto* settings =
      cli.add_option("--settings", o.settingsFile,
                     "Settings file (default: $XDG_CONFIG_HOME/castle-reach/settings.json)");
  settings->type_name("FILE")->check(CLI::Validator(
      [](std::string& text) -> std::string { return Settings::UnusablePathReason(text); }, ""));
  cli.add_flag("--memory-settings", cmd.memorySettings,
               "Start from default settings and keep changes in memory only")
      ->excludes(settings);
  cli.add_option("--assets", cmd.assetsDir,
                 "Assets folder (default: next to the program, the install prefix or the "
                 "source tree)")
      ->type_name("DIR")
      ->check(AssetsValidator());
  AddTrackingOptions(cli, o);
  cli.add_option("--input", cmd.inputScript,
                 "Scripted input: lines 'FRAME key-down|key-up|key-press|button-down|"
                 "button-up|pointer|delta ARGS'")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""));
  // Kept so that --replay can exclude it; giving both is a usage error.
  auto* record = cli.add_option("--record", cmd.recordFile,
                                "Record everything that enters the run from outside into FILE, "
                                "for --replay")
                     ->type_name("FILE");
  cli.add_option("--replay", cmd.replayFile,
                 "Run a recording again headless and check that it reaches the same state")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""))
      ->excludes(record);
  // With 0 this option alone creates no ledger in Run; recording or replaying creates one whatever
  // the value.
  cli.add_option("--state-hash-every", cmd.stateHashEvery,
                 "Log the game's state hash every N frames and at the end ('state hash "
                 "frame N: ...')")
      ->type_name("N")
      ->check(WholeNumberValidator(std::numeric_limits<int>::max()));
  // The closed list of words is why RunProgram can pass the level to ParseLogLevel without looking
  // at the result.
  cli.add_option("--log-level", cmd.logLevel, "debug, info (default), warning, error or off")
      ->type_name("LEVEL")
      ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}));
  cli.add_option("--log-file", cmd.logFile, "Also write the log to this file")->type_name("FILE");
  cli.add_flag("--fail-on-error", cmd.failOnError,
               "Exit with status 1 when any behaviour or system threw during the run");
}

// The run's end: why the loop stopped.
struct RunOutcome {
  std::string stopReason;
  double wallSeconds = 0;
};

// Tells whether a limit is reached, and why, before the next frame runs; reason is left untouched
// otherwise. A negative limit means none. With --seconds 1 at 1/60 s, the run stops after 60
// frames even if the sum came to 0.9999999999, where an exact comparison would play a 61st.
bool LimitReached(const Engine& engine, const AppOptions& o, std::string& reason) {
  const Clock& clock = engine.clock();
  if (o.frames >= 0 && clock.frameCount >= o.frames) {
    reason = "frame limit reached";
    return true;
  }
  // Frame times summed in floating point fall a hair short of the exact total.
  if (o.seconds >= 0 && clock.unscaledTime >= o.seconds - 1e-9) {
    reason = "time limit reached";
    return true;
  }
  return false;
}

// The frame loop of both kinds of run. With a window, the window pumps events, the frame
// runs at the real time since the last frame, and the window presents and paces; headless,
// every frame is the fixed frame time.
RunOutcome RunFrames(Engine& engine, const AppOptions& o, FrameHost* window, RunLedger* ledger) {
  using SteadyClock = std::chrono::steady_clock;
  // The steady clock can't jump when the system time is set, so no frame gets a negative or huge
  // duration from that.
  const auto start = SteadyClock::now();
  auto last = start;
  bool first = true;
  RunOutcome outcome;
  while (true) {
    // Asked before the limits, so that a replay that has played all its frames reports the reason
    // the recorded run stopped, even if a limit is reached at the same frame.
    if (ledger && ledger->ReplayDone()) {
      outcome.stopReason = ledger->RecordedStopReason();
      break;
    }
    if (LimitReached(engine, o, outcome.stopReason)) break;
    if (engine.quitRequested()) {
      outcome.stopReason = "the game quit";
      break;
    }
    if (g_stopSignal != 0) {
      // The handler is installed for two signals only, so anything but SIGINT is SIGTERM.
      outcome.stopReason = g_stopSignal == SIGINT ? "interrupted" : "terminated";
      break;
    }
    // The time of every headless frame, and of a window's first frame, which has no earlier one to
    // measure from.
    double frameSeconds = o.frameTime;
    if (window) {
      // Events are pumped before the time is taken; when the window is closed the loop ends
      // without running another frame.
      if (!window->BeginFrame(engine)) {
        outcome.stopReason = "window closed";
        break;
      }
      const auto now = SteadyClock::now();
      if (!first) frameSeconds = std::chrono::duration<double>(now - last).count();
      last = now;
      first = false;
    }
    // The ledger has the last word on the frame time: it gets the measured or fixed one and
    // returns the one the engine runs with. It therefore has to come after the measurement and
    // directly before RunFrame.
    if (ledger) frameSeconds = ledger->BeforeFrame(frameSeconds);
    engine.RunFrame(frameSeconds);
    if (ledger) ledger->AfterFrame();
    if (window) window->EndFrame(engine);
  }
  outcome.wallSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  return outcome;
}

// Writes the report of a headless run. It reads the clock, the error count and the hooks' rows
// from the live engine, so it must be called before the engine is destroyed.
void PrintSummary(std::ostream& out, Engine& engine, const AppHooks& hooks,
                  const SceneEntry& startScene, const AppOptions& o, const RunOutcome& outcome,
                  const RunLedger* ledger) {
  const Clock& clock = engine.clock();
  out << "castle-reach headless run\n"
      << fmt::format("  scene:             {} {}\n", startScene.index, startScene.name)
      << fmt::format("  frames:            {}\n", clock.frameCount)
      << fmt::format("  frame time:        {:.6f} s\n", o.frameTime)
      << fmt::format("  simulated seconds: {:.3f}\n", clock.unscaledTime)
      << fmt::format("  wall seconds:      {:.3f}\n", outcome.wallSeconds)
      << fmt::format("  seed:              {}\n", o.seed)
      << fmt::format("  stopped:           {}\n", outcome.stopReason)
      << fmt::format("  callback errors:   {}\n", engine.errorCount());
  for (const auto& row : hooks.summaryRows) {
    // A hook returns an empty label when it has nothing to report for this run. Labels are padded
    // to 19 characters with their colon, which lines the values up with the fixed rows above:
    // "simulated seconds:" takes 18 and a space.
    const auto [label, value] = row(engine);
    if (!label.empty()) out << fmt::format("  {:<19}{}\n", label + ":", value);
  }
  if (ledger) {
    for (const auto& [label, value] : ledger->SummaryRows())
      out << fmt::format("  {:<19}{}\n", label + ":", value);
  }
  out.flush();
}

// Everything after the command line was parsed and the log is set up.
int Run(CommandLine& cmd, AppHooks& hooks, const SceneList& scenes, std::ostream& out,
        std::ostream& err) {
  AppOptions& o = cmd.app;
  // Two 32-bit draws make the 64-bit seed. The first is widened before the shift, since shifting a
  // 32-bit value by 32 is undefined.
  if (!cmd.seedGiven) o.seed = (uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  // An empty name that remains after this means settings in memory only.
  if (!cmd.memorySettings && o.settingsFile.empty())
    o.settingsFile = Settings::DefaultFile().string();

  // A replay starts from the recorded files and variables; a recording keeps them.
  std::unique_ptr<replay::ReplayEnvironment> replayEnvironment;
  // Declared before the engine and the ledger, so it outlives both on every way out of this
  // function, early returns and exceptions included.
  std::unique_ptr<replay::RecordingWriter> writer;
  replay::MetaPairs meta;  // written once the window is settled
  if (cmd.replaying) {
    try {
      replayEnvironment = std::make_unique<replay::ReplayEnvironment>(*cmd.replaying);
    } catch (const std::exception& e) {
      err << "castle-reach: cannot replay " << cmd.replayFile << ": " << e.what() << "\n";
      return kExitFailed;
    }
    // Takes the place of any settings file chosen above, so the replay doesn't depend on the
    // user's own settings.
    o.settingsFile = replayEnvironment->settingsFile().string();
    // Must be set before the engineCreated hooks run: the tracking hook reads it to step the
    // simulated sensor by the frame times.
    o.repeatableTracking = true;
  }
  if (!cmd.recordFile.empty()) {
    if (o.tracking != TrackingSource::Engine) {
      err << "castle-reach: --record needs the tracking engine (a sensor box's stream is not "
             "recorded)\n";
      return kExitUsage;
    }
    try {
      // Created before the engine, so that a recording that can't be written ends the run before
      // the game starts.
      writer = std::make_unique<replay::RecordingWriter>(cmd.recordFile);
    } catch (const std::exception& e) {
      err << "castle-reach: cannot record: " << e.what() << "\n";
      return kExitFailed;
    }
    // 17 significant digits bring a double back exactly when read again; fewer could shift the
    // replay's frame time.
    meta = {{"program-version", Version()},
            {"seed", std::to_string(o.seed)},
            {"frame-time", fmt::format("{:.17g}", o.frameTime)}};
    for (const std::string& a : RecordedArguments(cmd.arguments)) meta.emplace_back("argument", a);
    // Before the engine reads them.
    for (auto& pair : replay::CaptureEnvironment(o.settingsFile)) meta.push_back(std::move(pair));
    o.repeatableTracking = true;
    Log("Recording the run into {}", cmd.recordFile);
  }
  // The phone sensors' noise follows the run's seed, so a run repeats in a process that
  // already ran one.
  MotionSensors::Instance().SetSeed(static_cast<uint32_t>(o.seed ^ (o.seed >> 32)));
  MotionSensors::Instance().Reset();

  // front() needs a list that isn't empty, which RunProgram ensures with its fallback scene.
  const SceneEntry* startScene =
      o.scene.empty() ? &scenes.entries().front() : scenes.FindByIndexOrName(o.scene);
  if (!startScene) {  // the validator already checked; kept for callers that skip it
    err << "castle-reach: unknown scene '" << o.scene << "'\n";
    return kExitUsage;
  }

  // Read and parsed before the engine exists, so a bad script costs no start-up; it becomes an
  // input source further down.
  std::shared_ptr<ScriptedInput> script;
  if (!cmd.inputScript.empty()) {
    std::ifstream in(cmd.inputScript);
    std::stringstream text;
    text << in.rdbuf();
    script = std::make_shared<ScriptedInput>();
    if (!in || !script->Parse(text.str())) {
      err << "castle-reach: cannot use the input script " << cmd.inputScript
          << " (see the log for the bad line)\n";
      return kExitFailed;
    }
  }

  Log("Castle Reach {} starting: {}{}, seed {}", Version(), o.headless ? "headless" : "windowed",
      o.dev ? ", development editor" : "", o.seed);
  if (cmd.replaying) {
    const std::string recordedBy = cmd.replaying->Meta("program-version").value_or("unknown");
    Log("Replaying {} ({} frames)", cmd.replayFile, cmd.replaying->frames.size());
    // Only a warning: the replay still runs, and the ledger tells whether it drifted. A recording
    // without a version counts as "unknown" and warns too.
    if (recordedBy != Version())
      LogWarning("The recording was made by castle-reach {}, this is {}: the replay may differ",
                 recordedBy, Version());
  }

  EngineOptions engineOptions;
  engineOptions.seed = o.seed;
  engineOptions.host = o.dev ? HostKind::Editor : HostKind::Desktop;
  // Without --language the engine options keep their own default.
  if (!o.language.empty()) engineOptions.language = LanguageFromLocale(o.language);
  engineOptions.settingsFile = o.settingsFile;
  engineOptions.assetsDir = cmd.assetsDir;
  // The one assets folder of the run, for the engine and every library that looks for one.
  struct ChosenAssets {
    // Chosen before the engine is constructed, because the engine and the libraries look for the
    // folder from then on. The destructor clears the choice on every way out, so a later run in
    // the same process starts without it; being declared first, it does so after the engine is
    // gone.
    explicit ChosenAssets(const std::string& dir) {
      if (!dir.empty()) ChooseAssetsDir(dir);
    }
    ~ChosenAssets() { ChooseAssetsDir({}); }
    ChosenAssets(const ChosenAssets&) = delete;
    ChosenAssets& operator=(const ChosenAssets&) = delete;
  } chosenAssets(cmd.assetsDir);
  auto engine = std::make_unique<Engine>(engineOptions);

  const fs::path assets = engine->configAssets().assetsDir();
  if (assets.empty()) {
    LogWarning(
        "No assets folder found next to the program, in the install prefix or in the "
        "source tree; config assets will be missing");
  } else {
    Log("Assets: {}", assets.string());
  }
  Log("Settings: {}", o.settingsFile.empty() ? std::string("in memory only") : o.settingsFile);
  Log("System language: {}", LanguageName(engine->application().language));
  const fs::path tracking = FindLibrary(kTrackingEngineLibrary);
  // A result without a folder is just the bare library name, meaning the search found nothing.
  // This affects the log only; the run goes on either way.
  if (tracking.has_parent_path()) {
    Log("Tracking engine library: {}", tracking.string());
  } else {
    LogWarning(
        "Tracking engine library {} not found next to the program or in the install "
        "prefix; the system loader's search applies",
        kTrackingEngineLibrary);
  }
  // In a replay a script is not added as a source, because the input is to come from the
  // recording, which holds what entered the recorded run.
  if (script && !cmd.replaying) engine->input().AddSource(script);

  // Runs before the window and the first scene exist, so that systems and the tracking binding are
  // in place when the scene loads.
  for (auto& created : hooks.engineCreated) created(*engine, o);
  engine->scenes() = scenes;

  std::unique_ptr<FrameHost> window;
  if (!o.headless) {
    if (!hooks.createWindow) {
      // Without a window nothing would show, so an open-ended run gets a bounded one.
      if (o.frames < 0 && o.seconds < 0) {
        // Written back into the options, so that LimitReached stops the run and the "no limit"
        // message further down stays silent.
        o.seconds = kFallbackSeconds;
        LogWarning(
            "This build has no window; running headless for {:g} simulated seconds "
            "(--frames or --seconds change that)",
            kFallbackSeconds);
      } else {
        LogWarning("This build has no window; running headless");
      }
      // Makes the rest of this function treat the run as headless, including the summary at the
      // end.
      o.headless = true;
    } else {
      try {
        window = hooks.createWindow(*engine, o);
      } catch (const std::exception& e) {
        err << "castle-reach: cannot open a window: " << e.what()
            << " (run with --headless to play without one)\n";
        return kExitFailed;
      }
      // A hook may fail by throwing or by returning null; both end the run with the same exit
      // code.
      if (!window) {
        err << "castle-reach: cannot open a window (run with --headless to play without one)\n";
        return kExitFailed;
      }
      engine->SetRendering(true);
    }
  }
  // A window's recording replays as the windowed run the game saw (what only a window does,
  // such as the desktop's body play, happens again); nothing is drawn without a window.
  if (cmd.replaying && cmd.replaying->Meta("windowed") == "1") engine->SetRendering(true);
  if (writer) {
    // Known only now: a run that asked for a window may have fallen back to headless above. A
    // replay reads this entry to decide whether to turn rendering on.
    meta.emplace_back("windowed", engine->options().rendering ? "1" : "0");
    writer->Meta(meta);
  }
  if (o.headless && o.frames < 0 && o.seconds < 0) {
    Log("No --frames or --seconds given: running until the game quits or Ctrl+C");
  }

  // Added after every other input source, so that it sees the complete input of a frame.
  std::unique_ptr<RunLedger> ledger;
  // Without a recording, a replay or a hash interval there is no ledger, and the frame loop skips
  // its calls.
  if (writer || cmd.replaying || cmd.stateHashEvery > 0) {
    ledger = std::make_unique<RunLedger>(*engine, hooks, cmd.stateHashEvery, writer.get(),
                                         cmd.replaying.get());
  }

  Log("Starting scene {} {}", startScene->index, startScene->name);
  // Loaded last, once the hooks, the window, the input sources and the ledger are all in place.
  engine->LoadScene(startScene->index);

  RunOutcome outcome;
  {
    // Its scope ends with the loop, so a second Ctrl+C during the shutdown below has its previous
    // effect and can end a shutdown that hangs.
    StopSignals signals;
    outcome = RunFrames(*engine, o, window.get(), ledger.get());
  }
  Log("Stopped after {} frame{} ({:.3f} simulated seconds, {:.3f} wall seconds): {}",
      engine->clock().frameCount, engine->clock().frameCount == 1 ? "" : "s",
      engine->clock().unscaledTime, outcome.wallSeconds, outcome.stopReason);
  if (engine->errorCount() > 0) {
    LogWarning("{} callbacks threw during the run (see the error lines above)",
               engine->errorCount());
  }

  if (ledger) ledger->Finish(outcome.stopReason);  // the state the last frame left
  // Behaviours hear of the quit while the engine is still whole; the shutdown hooks follow and
  // still receive a live engine.
  engine->NotifyQuit();
  for (auto& shutdown : hooks.shutdown) shutdown(*engine);
  // Worked out while the engine and the ledger still exist. Callback errors fail the run only with
  // --fail-on-error, a replay that drifted always does.
  const bool failed =
      (cmd.failOnError && engine->errorCount() > 0) || (ledger && ledger->drifted());
  if (o.headless) PrintSummary(out, *engine, hooks, *startScene, o, outcome, ledger.get());
  // The ledger was built on the engine and the writer, so it goes before them.
  ledger.reset();
  engine.reset();  // before the window: the renderer frees its GL objects in a live context
  window.reset();
  // These hooks take no engine, since by now it and the window are gone.
  for (auto& finished : hooks.finished) finished();
  return failed ? kExitFailed : kExitOk;
}

// Parses a command line into cmd; returns the exit code when the program ends here (help,
// version, a bad command line).
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, AppHooks& hooks,
                                    const SceneList& scenes, CommandLine& cmd, std::ostream& out,
                                    std::ostream& err) {
  CLI::App cli{
      "Castle Reach: a virtual-reality tower-defence game played with the whole body.\n"
      "Runs in a window, or headless (no window, fixed frame time) with a summary at the end.",
      "castle-reach"};
  cli.footer("Scenes: " + SceneListText(scenes));
  // A later value wins, so wrappers (scripts/play) can give defaults the user overrides.
  cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddOptions(cli, cmd, scenes);
  // Added after the program's own options and under the same last-value-wins policy, which CLI11
  // hands to options created after it was set.
  for (auto& add : hooks.commandLine) add(cli);
  // The parser skips the first entry as the program name, so one is put back in front. The
  // pointers refer to the strings in args, which stay alive during the parse.
  std::vector<const char*> argv{"castle-reach"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions too, with exit code 0. exit() prints the
    // text or the error to the right stream, and every other code becomes the one usage status.
    const int code = cli.exit(e, out, err);
    return code == 0 ? kExitOk : kExitUsage;
  }
  cmd.seedGiven = cli.get_option("--seed")->count() > 0;
  cmd.arguments = args;
  return std::nullopt;
}

}  // namespace

// Runs the whole program and returns its exit status; the streams are parameters, so a caller can
// capture what it prints. Failures derived from std::exception are reported on err and don't leave
// this function.
int RunProgram(int argc, const char* const* argv, AppHooks& hooks, std::ostream& out,
               std::ostream& err) {
  SceneList scenes;
  try {
    for (auto& add : hooks.registerScenes) add(scenes);
    // Gives Run and the --scene check at least one scene to work with.
    if (scenes.Count() == 0) RegisterFallbackScenes(scenes);
  } catch (const std::exception& e) {
    err << "castle-reach: the scene list is broken: " << e.what() << "\n";
    return kExitFailed;
  }

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1));
  CommandLine cmd;
  if (auto code = ParseCommandLine(args, hooks, scenes, cmd, out, err)) return *code;
  if (!cmd.replayFile.empty()) {
    // A replay runs the recorded command line, with the replay's own options after it.
    std::shared_ptr<const replay::Recording> recording;
    try {
      recording =
          std::make_shared<const replay::Recording>(replay::ReadRecordingFile(cmd.replayFile));
    } catch (const replay::RecordingError& e) {
      err << "castle-reach: cannot replay: " << e.what() << "\n";
      return kExitFailed;
    }
    // Saved because the reset on the next line clears it.
    const std::string replayFile = cmd.replayFile;
    // Starts from defaults again: the parser writes only the options it is given, so values from
    // the first parse would otherwise leak into the recorded command line.
    cmd = CommandLine{};
    if (auto code =
            ParseCommandLine(ReplayArguments(*recording, args), hooks, scenes, cmd, out, err))
      return *code;
    cmd.replayFile = replayFile;
    cmd.replaying = std::move(recording);
  }
  // Handled before the log is set up and the engine is built, so the output is nothing but the
  // list.
  if (cmd.listScenes) {
    for (const SceneEntry& e : scenes.entries()) out << e.index << " " << e.name << "\n";
    return kExitOk;
  }

  LogLevel level = LogLevel::Info;
  ParseLogLevel(cmd.logLevel, level);
  try {
    ConfigureLog({.level = level, .file = cmd.logFile});
  } catch (const std::exception& e) {
    err << "castle-reach: " << e.what() << "\n";
    return kExitFailed;
  }

  try {
    // What Run throws has already unwound its engine, window and recording by the time it is
    // caught here; the message goes to the log and to err, so it is seen even with logging off.
    return Run(cmd, hooks, scenes, out, err);
  } catch (const std::exception& e) {
    LogError("Fatal: {}", e.what());
    err << "castle-reach: fatal error: " << e.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace cr::app
