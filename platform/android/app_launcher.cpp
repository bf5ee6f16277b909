/*
 * Answers static calls named by strings from process-wide state, with no Java machine behind them.
 * A call has its class name checked first, then its method name, and package questions are settled
 * from the installedPackages setting. One record behind a mutex keeps the last activity name and
 * the launches, which the Launcher functions copy out or clear.
 */
#include "platform/android/app_launcher.h"

#include <algorithm>
#include <mutex>

namespace cr::android {
namespace {

struct LauncherState {
  std::mutex mutex;
  std::string activity;
  std::vector<std::string> launched;
};

// Built on the first call; the language makes that first construction thread-safe, but later use
// of the fields needs the mutex.
LauncherState& State() {
  static LauncherState state;
  return state;
}

void CheckClass(std::string_view className) {
  if (className != kAppLauncherClass) {
    throw JavaException("java.lang.ClassNotFoundException: " + std::string(className));
  }
}

[[noreturn]] void NoSuchMethod(std::string_view className, std::string_view method) {
  throw JavaException("java.lang.NoSuchMethodError: no static method \"" + std::string(method) +
                      "\" in class " + std::string(className));
}

bool Installed(std::string_view packageName) {
  const std::vector<std::string> packages = Settings().installedPackages;
  return std::find(packages.begin(), packages.end(), packageName) != packages.end();
}

}  // namespace

namespace Java {

void CallStatic(std::string_view className, std::string_view method, const Activity& activity) {
  CheckClass(className);
  if (method != "Start") NoSuchMethod(className, method);
  LauncherState& state = State();
  std::lock_guard lock(state.mutex);
  state.activity = activity.name;
}

bool CallStaticBool(std::string_view className, std::string_view method,
                    std::string_view packageName) {
  CheckClass(className);
  if (method == "DoesPackageExist") return Installed(packageName);
  if (method != "Launch") NoSuchMethod(className, method);
  // Checked before anything is recorded, so a refused package leaves no trace. A package launched
  // twice is listed twice.
  if (!Installed(packageName)) return false;
  LauncherState& state = State();
  std::lock_guard lock(state.mutex);
  state.launched.emplace_back(packageName);
  return true;
}

}  // namespace Java

namespace Launcher {

std::string StartedActivity() {
  LauncherState& state = State();
  std::lock_guard lock(state.mutex);
  return state.activity;
}

std::vector<std::string> LaunchedPackages() {
  LauncherState& state = State();
  std::lock_guard lock(state.mutex);
  return state.launched;
}

void Reset() {
  LauncherState& state = State();
  std::lock_guard lock(state.mutex);
  state.activity.clear();
  state.launched.clear();
}

}  // namespace Launcher

std::vector<std::string> ParsePackageList(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  // The "<=" allows a last pass at start == size, where substr still gives an empty name, which is
  // dropped. For "a,b" start goes 0, 2, 4 and the loop ends; empty text takes one pass and yields
  // no names.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

}  // namespace cr::android
