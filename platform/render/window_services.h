#pragma once
// What a window does for the application beyond drawing: it opens web addresses in the
// desktop's browser, keeps the screen awake while the game asks it to never sleep, and
// maps the window's pixels to the game's part of it (portrait or landscape).

#include "platform/render/camera.h"

namespace cr {

class Engine;

// Sets the engine's web-address opener to the desktop's browser.
void InstallBrowser(Engine& engine);

// Once a frame: the screen saver is held off while Screen::sleepTimeout() is kSleepNever,
// and allowed again otherwise.
void ApplyScreenSleep(Engine& engine);

// The game's part of the window for the current orientation; the screen size the
// behaviours see is set to its size.
PixelRect UpdateGameViewport(Engine& engine, int windowWidth, int windowHeight);

}  // namespace cr
