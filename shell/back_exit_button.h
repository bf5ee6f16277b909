#pragma once
// The Back key (Escape on a desktop) quits the app. The very first hold only arms the exit
// and quits in its second frame; every later press quits at once. When the behaviour is
// destroyed (the app quits, or its scene goes) it asks the headset's launcher app to start
// through the launcher bridge; without that app only a log line is written.

#include <string_view>

#include "platform/engine/behaviour.h"

namespace cr {

class BackExitButton : public Behaviour {
  CR_TYPE_NAME(BackExitButton)
 public:
  static constexpr float escTime = 0.0f;
  static constexpr std::string_view launcherPackage = "com.Qalmori.LauncherGearVR";

  bool exitEnabled = true;
  bool escInitiated = false;
  float escTimer = 0.0f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The launcher bridge's calls; a failing bridge is logged and reads as false.
  static bool DoesPackageExist(std::string_view packageName);
  static bool LaunchApp(std::string_view package);
  static void InitAppLauncher();
};

}  // namespace cr
