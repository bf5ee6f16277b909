#pragma once
// The Android side as the game sees it, on a desktop machine.
//
// Permissions: held here; a request grants the permission (a real phone would ask the
// user and answer later; the caller never waits for the answer either way).
//
// Java bridge: the current activity (the host player's static field "currentActivity"),
// static method calls on Java classes, and callback proxies that Java calls on a thread of
// its own. The only Java class present is the tracking SDK "com.qmr.velkora.sdk.Velkora";
// its static "init" answers, after a short delay and on its own thread, through the
// callback interface "com.qmr.velkora.sdk.Velkora$VelkoraCallback": onInitSuccess when
// the tracking engine library ("libvelkora.so", found like every program library) loads,
// onInitFailure(1) (manager not installed) otherwise.
//
// The answer can be forced to any start-up state, or the Java class made missing, with the
// setting CASTLE_REACH_ANDROID_INIT (environment) or --android-init (command line):
//   auto (default), ok, manager_not_installed, resources_not_installed, service_error,
//   not_supported, no_java_class, no_activity, no_answer.
// CASTLE_REACH_ANDROID_INIT_DELAY_MS / --android-init-delay sets the delay (default 20 ms;
// 0 answers at once, inside "init", on the calling thread).
//
// The launcher bridge and the installed app packages: platform/android/app_launcher.h.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace CLI {
class App;
}

namespace cr::android {

inline constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
inline constexpr const char* kReadExternalStorage = "android.permission.READ_EXTERNAL_STORAGE";
inline constexpr const char* kAccessCoarseLocation = "android.permission.ACCESS_COARSE_LOCATION";

inline constexpr const char* kVelkoraSdkClass = "com.qmr.velkora.sdk.Velkora";
inline constexpr const char* kVelkoraCallbackInterface =
    "com.qmr.velkora.sdk.Velkora$VelkoraCallback";

namespace Permission {
bool HasUserAuthorizedPermission(std::string_view permission);
// Asks for the permission; does not wait for the answer.
void RequestUserPermission(std::string_view permission);
// How many requests were made for that permission (for tests).
int RequestCount(std::string_view permission);
// Forgets every grant and request; grants the given ones.
void Reset(const std::vector<std::string>& granted = {});
}  // namespace Permission

// An error raised by the Java side (a missing class, a failing call).
class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opaque Java objects handed through the bridge.
struct Activity {
  std::string name;
};
struct Context {
  const Activity* activity = nullptr;
};

// The Java callback interface of the tracking SDK, implemented by a proxy object.
class VelkoraSdkCallback {
 public:
  virtual ~VelkoraSdkCallback() = default;
  virtual void onInitSuccess(const Context& context) = 0;
  virtual void onInitFailure(int errorId) = 0;
};

// What the stand-in's SDK answers.
enum class InitAnswer {
  Auto,  // by whether libvelkora loads
  Ok,
  ManagerNotInstalled,
  ResourcesNotInstalled,
  ServiceError,
  NotSupported,
  NoJavaClass,
  NoActivity,
  NoAnswer,
};
// "auto", "ok", ...; nullopt for anything else.
std::optional<InitAnswer> ParseInitAnswer(std::string_view text);
std::string_view InitAnswerName(InitAnswer answer);

struct StandInSettings {
  InitAnswer answer = InitAnswer::Auto;
  std::chrono::milliseconds delay{20};
  std::string libraryName = "libvelkora.so";
  // The app packages installed beside this one (none on a desktop unless named).
  std::vector<std::string> installedPackages;
};

// The settings in effect: set explicitly (SetSettings, the command line), else read from
// the environment at first use.
StandInSettings Settings();
void SetSettings(const StandInSettings& settings);
// Back to "read from the environment".
void ResetSettings();
// Adds --android-init, --android-init-delay and --android-packages to a command line.
void AddCommandLineOptions(CLI::App& app);

namespace Java {
// The host player's "currentActivity"; throws JavaException when there is none.
const Activity& CurrentActivity();
// Calls a static method with (activity, callback). Throws JavaException for a class or
// method the stand-in does not have.
void CallStatic(std::string_view className, std::string_view method, const Activity& activity,
                std::shared_ptr<VelkoraSdkCallback> callback);
// Waits until every answer thread started so far has finished (or been stopped).
void JoinAnswerThreads();
// Stops pending answers (they are dropped) and waits for their threads.
void StopAnswerThreads();
}  // namespace Java

}  // namespace cr::android
