// sensorbox: a simulated network sensor box that streams virtual people as compressed
// skeleton messages. Runs until SIGINT or SIGTERM (or --seconds), then prints a summary.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/core/log.h"
#include "sim/sensorbox/sensor_box.h"

// Runs the box from the command line. The box does its work in its own threads, so this thread
// only waits for a signal or the time limit. Returns 2 for an unknown log level or fault name, 1
// when the box throws, for example on an fps out of range, and 0 after a normal stop.
int main(int argc, char** argv) {
  CLI::App app{"Simulated network sensor box: serves the tracking stream"};
  sensorbox::Options options;
  std::string scriptFile, fault = "none", portFile, logLevel = "info";
  double seconds = 0;
  app.add_option("--bind", options.bind, "IPv4 address to listen on")->capture_default_str();
  app.add_option("--updater-port", options.updaterPort, "updater port (0: any free port)")
      ->capture_default_str();
  app.add_option("--data-port", options.dataPort, "data port (0: any free port)")
      ->capture_default_str();
  app.add_option("--people", options.people, "number of virtual people (0-6)")
      ->capture_default_str();
  app.add_option("--script", scriptFile, "motion script file for every person")
      ->check(CLI::ExistingFile);
  app.add_option("--record", options.recordPath, "record every sent message to this file");
  app.add_option("--replay", options.replayPath, "replay this recording instead of simulating")
      ->check(CLI::ExistingFile);
  app.add_option("--fps", options.fps, "frames per second")->capture_default_str();
  app.add_option("--fault", fault,
                 "fault to inject: none, close, stall, truncate, wrong-type, huge-length, drip")
      ->capture_default_str();
  app.add_option("--fault-after", options.faultAfter, "messages on a connection before the fault")
      ->capture_default_str();
  app.add_option("--stall-ms", options.stallMs, "length of a stall")->capture_default_str();
  app.add_option("--drip-ms", options.dripMs, "pause between the bytes of a dripped message")
      ->capture_default_str();
  app.add_option("--port-file", portFile, "write the bound ports (\"UPDATER DATA\") to this file");
  app.add_option("--seconds", seconds, "stop after this many seconds (0: run until a signal)");
  app.add_option("--log-level", logLevel, "debug, info, warning, error or off")
      ->capture_default_str();
  // The macro itself returns from main on a parse error and also for --help, so nothing below runs
  // then.
  CLI11_PARSE(app, argc, argv);

  cr::LogOptions logOptions;
  if (!cr::ParseLogLevel(logLevel, logOptions.level)) {
    std::cerr << "sensorbox: unknown log level " << logLevel << "\n";
    return 2;
  }
  cr::ConfigureLog(logOptions);
  const auto parsedFault = sensorbox::ParseFault(fault);
  if (!parsedFault) {
    std::cerr << "sensorbox: unknown fault " << fault << "\n";
    return 2;
  }
  options.fault = *parsedFault;
  // The options carry the script's text, not its path. An empty file leaves options.script empty,
  // and the box then falls back to its default script.
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile);
    std::stringstream text;
    text << in.rdbuf();
    options.script = text.str();
  }

  // Signals are taken by sigwait below, never by a handler in some other thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // This must come before the box is built: new threads inherit the mask, and a thread with SIGINT
  // unblocked could take it with the default action, ending the process without a summary.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    sensorbox::SensorBox box(options);
    cr::Log("sensorbox: listening on {} updater port {} data port {}", options.bind,
            box.UpdaterPort(), box.DataPort());
    if (!portFile.empty()) {
      const std::string temp = portFile + ".tmp";
      {
        // The inner scope closes and flushes the stream before the rename; otherwise the final
        // name could appear while the line is still in the buffer.
        std::ofstream out(temp);
        out << box.UpdaterPort() << " " << box.DataPort() << "\n";
      }
      std::rename(temp.c_str(), portFile.c_str());  // readers never see half a file
    }
    if (seconds > 0) {
      // Splits off the whole seconds because tv_nsec must stay below one billion: 2.5 gives 2 s
      // and 500000000 ns. A signal and a timeout both lead to the same stop, so the result is not
      // needed.
      timespec limit{static_cast<time_t>(seconds),
                     static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
      sigtimedwait(&signals, nullptr, &limit);
    } else {
      int signal = 0;
      sigwait(&signals, &signal);
    }
    // Stop joins the box's threads, so the counts logged next are final. The destructor calls Stop
    // again, which then returns at once.
    box.Stop();
    cr::Log("sensorbox: {} updater connections, {} data connections, {} messages sent",
            box.UpdaterConnections(), box.DataConnections(), box.MessagesSent());
  } catch (const std::exception& e) {
    cr::LogError("sensorbox: {}", e.what());
    return 1;
  }
  return 0;
}
