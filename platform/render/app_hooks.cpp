/*
 * Connects the renderer to the program through hooks that share one set of option values. The
 * command line hook binds the options to that set. The engine-created hook applies the stereo flag
 * and warns when a headless run asks for a picture, and the window hook copies the values into
 * WindowHostOptions and builds the WindowHost. The values hold their defaults until the command
 * line is parsed, so the last two hooks must run after parsing.
 */
#include "platform/render/app_hooks.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "platform/core/log.h"
#include "platform/engine/app_hooks.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/window_host.h"

namespace cr::render {
namespace {

struct RenderCommandLine {
  bool stereo = false;
  std::string screenshot;
  int64_t atFrame = 1;
  int64_t every = 0;
  std::string size = "1280x720";
};

// The fourth conversion catches trailing text: "800x600" converts three items and passes,
// "800x600a" converts four and fails, "800" converts one and fails.
bool ParseSize(const std::string& text, int& w, int& h) {
  char x = 0;
  char rest = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X') &&
         w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

void InstallAppHooks(AppHooks& hooks) {
  // CLI11 keeps references to these fields and writes them while parsing, after this function has
  // returned, so each lambda holds a share of the ownership.
  auto cmd = std::make_shared<RenderCommandLine>();
  hooks.commandLine.push_back([cmd](CLI::App& cli) {
    cli.add_flag("--stereo", cmd->stereo, "Side-by-side stereo for a phone viewer");
    cli.add_option("--screenshot", cmd->screenshot, "Write a PNG of a frame to FILE")
        ->type_name("FILE");
    cli.add_option("--at-frame", cmd->atFrame, "The frame of --screenshot (default 1)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot-every", cmd->every,
                   "With --screenshot: also every N frames after it, into numbered files")
        ->check(CLI::PositiveNumber);
    cli.add_option("--window", cmd->size, "Window size in pixels, WxH (default 1280x720)");
  });
  hooks.engineCreated.push_back([cmd](Engine&, const AppOptions& o) {
    Stereo::SetEnabled(cmd->stereo);
    if (!cmd->screenshot.empty() && o.headless) {
      LogWarning("--screenshot needs a window; a headless run writes no pictures");
    }
  });
  hooks.createWindow = [cmd](Engine& engine, const AppOptions&) -> std::unique_ptr<FrameHost> {
    WindowHostOptions options;
    if (!ParseSize(cmd->size, options.window.width, options.window.height)) {
      LogWarning("--window {}: not a size like 1280x720; using 1280x720", cmd->size);
    }
    options.window.vsync = true;
    options.screenshots.file = cmd->screenshot;
    options.screenshots.atFrame = cmd->atFrame;
    options.screenshots.every = cmd->every;
    return std::make_unique<WindowHost>(engine, options);
  };
}

}  // namespace cr::render
