/*
 * Connects the engine's application settings to SDL: the URL opener is a stored callback, while
 * the sleep setting and the game rectangle are read afresh on each call.
 */
#include "platform/render/window_services.h"

#include <SDL2/SDL.h>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

void InstallBrowser(Engine& engine) {
  engine.application().urlOpener = [](const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    LogDebug("SDL_OpenURL: {}", SDL_GetError());
    return false;
  };
}

void ApplyScreenSleep(Engine& engine) {
  const bool never = engine.application().sleepTimeout == kSleepNever;
  // Compares the wish with SDL's own state, so SDL is called only on a change; with the saver
  // already disabled and sleep forbidden, nothing happens.
  if (never == static_cast<bool>(!SDL_IsScreenSaverEnabled())) return;
  if (never) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

PixelRect UpdateGameViewport(Engine& engine, int windowWidth, int windowHeight) {
  const PixelRect rect = GameViewport(windowWidth, windowHeight, Screen::orientation());
  engine.application().screenWidth = rect.width;
  engine.application().screenHeight = rect.height;
  return rect;
}

}  // namespace cr
