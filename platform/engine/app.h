#pragma once
// The application around the game: quitting, pause and resume notifications, frame rate,
// running in the background, screen sleep, opening web addresses, the host kind and the
// system language.

#include <functional>
#include <string>
#include <string_view>

namespace cr {

// Where the program runs: a desktop build, the development editor (the program started
// with --dev), or a phone build (values exist for code paths that test them).
enum class HostKind { Desktop, Editor, Android, IPhone };
std::string_view HostKindName(HostKind kind);

enum class SystemLanguage {
  Unknown,
  English,
  Russian,
  German,
  French,
  Spanish,
  Italian,
  Portuguese,
  Chinese,
  Japanese,
  Korean,
  Polish,
  Ukrainian,
  Turkish,
  Dutch
};
// From a locale string such as "ru_RU.UTF-8" or "en"; Unknown for "C", "POSIX" or others.
SystemLanguage LanguageFromLocale(std::string_view locale);
// From $LC_ALL, $LC_MESSAGES or $LANG (the first one set).
SystemLanguage LanguageFromEnvironment();
std::string_view LanguageName(SystemLanguage language);

// Screen sleep: a number of seconds, or one of these.
inline constexpr int kSleepNever = -1;
inline constexpr int kSleepSystemSetting = -2;

class Engine;

struct ApplicationState {
  HostKind host = HostKind::Desktop;
  SystemLanguage language = SystemLanguage::English;
  int targetFrameRate = -1;  // -1: as fast as the host allows (headless) / vsync
  bool runInBackground = false;
  int sleepTimeout = kSleepSystemSetting;
  bool quitRequested = false;
  bool paused = false;
  int screenWidth = 1280;
  int screenHeight = 720;
  std::string lastOpenedUrl;
  // Opens a web address in the desktop's browser (set by a window; unset in headless runs,
  // which only log it). Returns false when the browser could not be started.
  std::function<bool(const std::string&)> urlOpener;
};

// Whether a text is a web address the app may hand to a browser: "http://" or "https://"
// followed by a host, without spaces or control characters.
bool IsWebAddress(std::string_view url);

// Static-style access to the current engine (see Engine::Current()).
namespace Application {
// Asks the loop to stop after this frame; behaviours get OnApplicationQuit at shutdown.
void Quit();
bool isQuitting();
HostKind platform();
bool isEditor();
bool isMobilePlatform();
SystemLanguage systemLanguage();
int targetFrameRate();
void SetTargetFrameRate(int fps);
bool runInBackground();
void SetRunInBackground(bool run);
// Logs "Opening URL <url>", remembers it (tests read lastOpenedUrl) and, in a window, opens
// it in the desktop's browser. Anything but a web address (IsWebAddress) is refused with a
// warning and not opened.
void OpenURL(std::string_view url);
bool isPaused();
}  // namespace Application

namespace Screen {
int sleepTimeout();
void SetSleepTimeout(int timeout);  // seconds, kSleepNever or kSleepSystemSetting
int width();
int height();
}  // namespace Screen

}  // namespace cr
