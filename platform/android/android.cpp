/*
 * Imitates on a desktop the Android services the game calls: permissions, the current activity and
 * the tracking SDK's static init. CallStatic checks the class and method, then SdkInit takes a
 * copy of the settings and answers through the callback, either inline for a zero delay or from a
 * thread that waits first. Settings come from the environment at first use unless set explicitly,
 * and the command-line options change them through the same store. Permissions, settings and
 * answer threads each have a process-wide store with its own mutex.
 */
#include "platform/android/android.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <map>
#include <set>
#include <stop_token>

#include "platform/android/app_launcher.h"
#include "platform/core/dynlib.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace cr::android {
namespace {

// ---- permissions

struct PermissionStore {
  std::mutex mutex;
  // The transparent comparator lets string_view keys be looked up without building a std::string.
  std::set<std::string, std::less<>> granted;
  std::map<std::string, int, std::less<>> requests;
};

PermissionStore& Permissions() {
  static PermissionStore store;
  return store;
}

// ---- settings

struct SettingsStore {
  std::mutex mutex;
  // Empty until the first Settings or SetSettings call, and again after ResetSettings.
  std::optional<StandInSettings> explicitSettings;
};

SettingsStore& SettingsSlot() {
  static SettingsStore store;
  return store;
}

StandInSettings FromEnvironment() {
  StandInSettings settings;
  if (const char* text = std::getenv("CASTLE_REACH_ANDROID_INIT")) {
    if (auto answer = ParseInitAnswer(text)) {
      settings.answer = *answer;
    } else {
      LogError("CASTLE_REACH_ANDROID_INIT: unknown value \"{}\", using auto", text);
    }
  }
  if (const char* text = std::getenv("CASTLE_REACH_ANDROID_INIT_DELAY_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The whole text must be a number in range: an empty value leaves end at text, "20ms" stops at
    // the m, and both keep the default delay.
    if (end != text && *end == '\0' && ms >= 0 && ms <= 60'000) {
      settings.delay = std::chrono::milliseconds(ms);
    } else {
      LogError("CASTLE_REACH_ANDROID_INIT_DELAY_MS: \"{}\" is not 0..60000", text);
    }
  }
  if (const char* text = std::getenv("CASTLE_REACH_ANDROID_PACKAGES")) {
    settings.installedPackages = ParsePackageList(text);
  }
  return settings;
}

// ---- the Java side's answer threads

struct JavaSide {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::vector<std::jthread> threads;

  ~JavaSide() { Stop(); }

  void Stop() {
    std::vector<std::jthread> running;
    {
      // Only the swap happens under the lock. A waiting thread must retake the mutex to wake, so
      // joining while holding it would deadlock.
      std::lock_guard lock(mutex);
      running.swap(threads);
    }
    for (auto& t : running) t.request_stop();
    wake.notify_all();
    running.clear();  // joins
  }

  void Join() {
    std::vector<std::jthread> running;
    {
      std::lock_guard lock(mutex);
      running.swap(threads);
    }
    // join() explicitly: destroying a jthread would ask it to stop and drop the answer.
    for (auto& t : running) {
      if (t.joinable()) t.join();
    }
  }
};

JavaSide& Side() {
  static JavaSide side;
  return side;
}

const Activity& HostActivity() {
  static const Activity activity{"CastleReachActivity"};
  return activity;
}

// The answer the SDK gives for these settings (Auto resolved by loading the library).
void Answer(const StandInSettings& settings, VelkoraSdkCallback& callback) {
  switch (settings.answer) {
    case InitAnswer::Auto: {
      std::string error;
      DynamicLibrary library = DynamicLibrary::Open(FindLibrary(settings.libraryName), &error);
      // Loading serves only as a test; the handle is a local that lives through the callback, and
      // a failed load reports the same id as ManagerNotInstalled.
      if (library) {
        callback.onInitSuccess(Context{&HostActivity()});
      } else {
        LogDebug("Velkora SDK: tracking engine not loadable: {}", error);
        callback.onInitFailure(1);
      }
      return;
    }
    case InitAnswer::Ok:
      callback.onInitSuccess(Context{&HostActivity()});
      return;
    case InitAnswer::ManagerNotInstalled:
      callback.onInitFailure(1);
      return;
    case InitAnswer::ResourcesNotInstalled:
      callback.onInitFailure(2);
      return;
    case InitAnswer::ServiceError:
      callback.onInitFailure(3);
      return;
    case InitAnswer::NotSupported:
      callback.onInitFailure(4);
      return;
    // These three are silent here: NoAnswer returns early in SdkInit, and the other two raise
    // exceptions in CallStatic or CurrentActivity.
    case InitAnswer::NoJavaClass:
    case InitAnswer::NoActivity:
    case InitAnswer::NoAnswer:
      return;
  }
}

void SdkInit(std::shared_ptr<VelkoraSdkCallback> callback) {
  if (!callback) throw JavaException("java.lang.NullPointerException: callback");
  // This copy travels with the answer, so settings changed during the delay do not affect it.
  const StandInSettings settings = Settings();
  if (settings.answer == InitAnswer::NoAnswer) return;
  // Inline, an exception from the callback reaches the caller of init; on the thread it is caught
  // below, since one escaping a thread ends the process.
  if (settings.delay.count() == 0) {
    Answer(settings, *callback);
    return;
  }
  JavaSide& side = Side();
  // Held while the vector grows; a new thread needs the same mutex and so blocks until it is
  // stored. Finished threads stay listed until Join or Stop takes them.
  std::lock_guard lock(side.mutex);
  side.threads.emplace_back([settings, callback = std::move(callback)](std::stop_token stop) {
    JavaSide& s = Side();
    {
      std::unique_lock wait(s.mutex);
      // The predicate is constantly false, so notifications cannot cut the delay short and
      // wait_for returns false for a timeout and a stop alike; the token tells them apart.
      if (s.wake.wait_for(wait, stop, settings.delay, [] { return false; }) ||
          stop.stop_requested()) {
        return;
      }
    }
    // A stop can still arrive after the lock is released; past this point the answer is delivered
    // and Stop waits for it.
    if (stop.stop_requested()) return;
    try {
      Answer(settings, *callback);
    } catch (const std::exception& e) {
      LogError("Velkora SDK: callback failed: {}", e.what());
    }
  });
}

}  // namespace

namespace Permission {

bool HasUserAuthorizedPermission(std::string_view permission) {
  auto& store = Permissions();
  std::lock_guard lock(store.mutex);
  return store.granted.find(permission) != store.granted.end();
}

void RequestUserPermission(std::string_view permission) {
  auto& store = Permissions();
  std::lock_guard lock(store.mutex);
  auto it = store.requests.find(permission);
  if (it == store.requests.end()) it = store.requests.emplace(std::string(permission), 0).first;
  ++it->second;
  store.granted.emplace(permission);
}

int RequestCount(std::string_view permission) {
  auto& store = Permissions();
  std::lock_guard lock(store.mutex);
  auto it = store.requests.find(permission);
  return it == store.requests.end() ? 0 : it->second;
}

void Reset(const std::vector<std::string>& granted) {
  auto& store = Permissions();
  std::lock_guard lock(store.mutex);
  store.requests.clear();
  store.granted = std::set<std::string, std::less<>>(granted.begin(), granted.end());
}

}  // namespace Permission

namespace {
constexpr std::pair<InitAnswer, std::string_view> kAnswerNames[] = {
    {InitAnswer::Auto, "auto"},
    {InitAnswer::Ok, "ok"},
    {InitAnswer::ManagerNotInstalled, "manager_not_installed"},
    {InitAnswer::ResourcesNotInstalled, "resources_not_installed"},
    {InitAnswer::ServiceError, "service_error"},
    {InitAnswer::NotSupported, "not_supported"},
    {InitAnswer::NoJavaClass, "no_java_class"},
    {InitAnswer::NoActivity, "no_activity"},
    {InitAnswer::NoAnswer, "no_answer"},
};
}  // namespace

std::optional<InitAnswer> ParseInitAnswer(std::string_view text) {
  for (const auto& [answer, name] : kAnswerNames) {
    if (name == text) return answer;
  }
  return std::nullopt;
}

std::string_view InitAnswerName(InitAnswer answer) {
  for (const auto& [value, name] : kAnswerNames) {
    if (value == answer) return name;
  }
  // Reached only for a value outside the table.
  return "auto";
}

StandInSettings Settings() {
  auto& slot = SettingsSlot();
  std::lock_guard lock(slot.mutex);
  // Later changes to the environment go unseen until ResetSettings empties the slot.
  if (!slot.explicitSettings) slot.explicitSettings = FromEnvironment();
  return *slot.explicitSettings;
}

void SetSettings(const StandInSettings& settings) {
  auto& slot = SettingsSlot();
  std::lock_guard lock(slot.mutex);
  slot.explicitSettings = settings;
}

void ResetSettings() {
  auto& slot = SettingsSlot();
  std::lock_guard lock(slot.mutex);
  slot.explicitSettings.reset();
}

void AddCommandLineOptions(CLI::App& app) {
  auto* init = app.add_option_function<std::string>(
      "--android-init",
      [](const std::string& text) {
        // Starting from the settings in effect keeps the other fields: with a delay of 500 from
        // the environment, choosing ok here still waits 500 ms.
        StandInSettings settings = Settings();
        // Dereferencing relies on the IsMember check below, which runs before this callback; a
        // name added there must also be in kAnswerNames.
        settings.answer = *ParseInitAnswer(text);
        SetSettings(settings);
      },
      "What the tracking SDK's start-up answers: auto, ok, manager_not_installed, "
      "resources_not_installed, service_error, not_supported, no_java_class, no_activity, "
      "no_answer");
  init->check(CLI::IsMember({"auto", "ok", "manager_not_installed", "resources_not_installed",
                             "service_error", "not_supported", "no_java_class", "no_activity",
                             "no_answer"}));
  app.add_option_function<int>(
         "--android-init-delay",
         [](int ms) {
           StandInSettings settings = Settings();
           settings.delay = std::chrono::milliseconds(ms);
           SetSettings(settings);
         },
         "Milliseconds before the tracking SDK's start-up answers (0: at once)")
      ->check(CLI::Range(0, 60'000));
  app.add_option_function<std::string>(
         "--android-packages",
         [](const std::string& text) {
           StandInSettings settings = Settings();
           settings.installedPackages = ParsePackageList(text);
           SetSettings(settings);
         },
         "App packages installed beside the game, comma-separated (default: none)")
      ->type_name("LIST");
}

namespace Java {

const Activity& CurrentActivity() {
  if (Settings().answer == InitAnswer::NoActivity) {
    throw JavaException("java.lang.NoSuchFieldError: currentActivity");
  }
  return HostActivity();
}

void CallStatic(std::string_view className, std::string_view method, const Activity&,
                std::shared_ptr<VelkoraSdkCallback> callback) {
  // An unknown class and a forced NoJavaClass look the same to the caller.
  if (className != kVelkoraSdkClass || Settings().answer == InitAnswer::NoJavaClass) {
    throw JavaException("java.lang.ClassNotFoundException: " + std::string(className));
  }
  if (method != "init") {
    throw JavaException("java.lang.NoSuchMethodError: no static method \"" + std::string(method) +
                        "\" in class " + std::string(className));
  }
  SdkInit(std::move(callback));
}

// Neither may be called from a delayed callback, whose thread would then wait for itself. Both
// empty the list, and a later init can fill it again.
void JoinAnswerThreads() { Side().Join(); }
void StopAnswerThreads() { Side().Stop(); }

}  // namespace Java

}  // namespace cr::android
