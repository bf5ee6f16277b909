// The launcher bridge's stand-in: only named packages are installed; unknown classes and
// methods fail as the Java side would.
#include "platform/android/app_launcher.h"

#include <gtest/gtest.h>

namespace cr::android {
namespace {

// Settings and launch records are shared by the whole process, so they are cleared before and
// after each test.
class AppLauncher : public ::testing::Test {
 protected:
  AppLauncher() { Clear(); }
  ~AppLauncher() override { Clear(); }
  static void Clear() {
    ResetSettings();
    Launcher::Reset();
  }
  // SetSettings replaces everything at once, so the present settings are copied and only the
  // package list is changed.
  static void Install(std::string_view list) {
    StandInSettings settings = Settings();
    settings.installedPackages = ParsePackageList(list);
    SetSettings(settings);
  }
};

TEST_F(AppLauncher, ADesktopHasNoPackagesUnlessNamed) {
  Install("");
  EXPECT_FALSE(Java::CallStaticBool(kAppLauncherClass, "DoesPackageExist", "com.a"));
  EXPECT_FALSE(Java::CallStaticBool(kAppLauncherClass, "Launch", "com.a"));
  // Names are trimmed and blank entries dropped, so this list yields just two packages.
  Install(" com.a , ,com.b,");
  EXPECT_EQ(Settings().installedPackages, (std::vector<std::string>{"com.a", "com.b"}));
  EXPECT_TRUE(Java::CallStaticBool(kAppLauncherClass, "DoesPackageExist", "com.b"));
  EXPECT_TRUE(Java::CallStaticBool(kAppLauncherClass, "Launch", "com.a"));
  // The earlier launch of com.a failed because it was not installed then, and it left no record;
  // only the later, successful one is listed.
  EXPECT_EQ(Launcher::LaunchedPackages(), std::vector<std::string>{"com.a"});
}

TEST_F(AppLauncher, StartKeepsTheActivity) {
  Java::CallStatic(kAppLauncherClass, "Start", Java::CurrentActivity());
  EXPECT_EQ(Launcher::StartedActivity(), Java::CurrentActivity().name);
}

TEST_F(AppLauncher, UnknownClassesAndMethodsThrow) {
  EXPECT_THROW(Java::CallStaticBool("com.Qalmori.Other", "Launch", "x"), JavaException);
  // The class is known here, so it is the method name that is refused.
  EXPECT_THROW(Java::CallStaticBool(kAppLauncherClass, "Uninstall", "x"), JavaException);
  EXPECT_THROW(Java::CallStatic(kAppLauncherClass, "Stop", Java::CurrentActivity()), JavaException);
}

}  // namespace
}  // namespace cr::android
