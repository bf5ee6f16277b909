/*
 * Turns a held Escape key into a quit and talks to the Java launcher bridge at start and on
 * destruction. Update works from two fields: a latch that it sets once and does not clear, and a
 * timer that restarts whenever the key is up or the exit is disabled.
 */
#include "shell/back_exit_button.h"

#include "platform/android/app_launcher.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

void BackExitButton::Start() { InitAppLauncher(); }

void BackExitButton::Update() {
  if (!Input::GetKey(Key::Escape) || !exitEnabled) {
    escTimer = 0;
    return;
  }
  if (!escInitiated) {
    escInitiated = true;  // the first frame of the first hold only arms the exit
    return;
  }
  escTimer += Time::unscaledDeltaTime();
  // With escTime at 0 a single counted frame of 0.016 s is enough, while a frame of zero length
  // does not quit.
  if (escTimer > escTime) Application::Quit();
}

void BackExitButton::OnDestroy() { LaunchApp(launcherPackage); }

bool BackExitButton::DoesPackageExist(std::string_view packageName) {
  try {
    return android::Java::CallStaticBool(android::kAppLauncherClass, "DoesPackageExist",
                                         packageName);
  } catch (const android::JavaException& e) {
    LogError("Exception: {}", e.what());
    return false;
  }
}

bool BackExitButton::LaunchApp(std::string_view package) {
  // Stays false when the bridge throws, so that case logs the exception and then the line below as
  // well.
  bool launched = false;
  try {
    launched = android::Java::CallStaticBool(android::kAppLauncherClass, "Launch", package);
  } catch (const android::JavaException& e) {
    LogError("Exception: {}", e.what());
  }
  if (!launched) Log("No package with name ({} on device.", package);
  return launched;
}

void BackExitButton::InitAppLauncher() {
  try {
    android::Java::CallStatic(android::kAppLauncherClass, "Start",
                              android::Java::CurrentActivity());
  } catch (const android::JavaException& e) {
    LogError("Exception: {}", e.what());
  }
}

}  // namespace cr
