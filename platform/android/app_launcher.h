#pragma once
// The launcher bridge on the Java side, as the game sees it on a desktop machine: the class
// "com.Qalmori.HostAppLauncher.AppLauncher" with three static calls.
//   "Start"(activity)            hands the app's current activity to the bridge
//   "DoesPackageExist"(package)  whether that app package is installed
//   "Launch"(package)            starts that app; false when there is no such package
//
// A desktop has no app packages installed unless the setting names some:
// CASTLE_REACH_ANDROID_PACKAGES (environment) or --android-packages (command line), a
// comma-separated list such as "com.Qalmori.LauncherGearVR". The stand-in remembers the
// activity it was handed and every package it launched, for tests.

#include <string>
#include <string_view>
#include <vector>

#include "platform/android/android.h"

namespace cr::android {

inline constexpr const char* kAppLauncherClass = "com.Qalmori.HostAppLauncher.AppLauncher";

namespace Java {
// Calls a static void method of the launcher bridge with the activity ("Start"). Throws
// JavaException for a class or method the stand-in does not have.
void CallStatic(std::string_view className, std::string_view method, const Activity& activity);
// Calls a static bool method of the launcher bridge with a package name
// ("DoesPackageExist", "Launch"). Throws JavaException as above.
bool CallStaticBool(std::string_view className, std::string_view method,
                    std::string_view packageName);
}  // namespace Java

namespace Launcher {
// The activity the bridge was last handed by "Start"; empty before.
std::string StartedActivity();
// Every package "Launch" started, oldest first.
std::vector<std::string> LaunchedPackages();
// Forgets the activity and the launches (tests; the bridge is process-wide).
void Reset();
}  // namespace Launcher

// Splits "a,b, c" into its non-empty names.
std::vector<std::string> ParsePackageList(std::string_view text);

}  // namespace cr::android
