// The static-style helpers: each reaches the current engine (Engine::Current()).
#include <chrono>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {
namespace {
// Looked up again on each call, so these helpers hold no engine of their own and follow whichever
// one is current.
Engine& E() { return Engine::Current(); }
}  // namespace

// ---- Time
namespace Time {
// Inside a physics step this gives the fixed step, so the same movement code works from both
// FixedUpdate and Update.
float deltaTime() {
  const Clock& c = E().clock();
  return static_cast<float>(c.inFixedStep ? c.fixedDeltaTime : c.deltaTime);
}
// The fixed step is returned here too during a physics step, so the scaled and unscaled forms
// agree there.
float unscaledDeltaTime() {
  const Clock& c = E().clock();
  return static_cast<float>(c.inFixedStep ? c.fixedDeltaTime : c.unscaledDeltaTime);
}
float fixedDeltaTime() { return static_cast<float>(E().clock().fixedDeltaTime); }
// Follows the same rule as deltaTime(): the fixed clock's time within a physics step, the frame's
// time elsewhere.
float time() {
  const Clock& c = E().clock();
  return static_cast<float>(c.inFixedStep ? c.fixedTime : c.time);
}
float unscaledTime() { return static_cast<float>(E().clock().unscaledTime); }
// Measured from the clock time that SwitchScene records before the builder runs: a scene loaded at
// 12.5 gives 7.5 when the clock shows 20. It uses the frame's time even inside a physics step. The
// difference is taken before the conversion to float.
float timeSinceLevelLoad() { return static_cast<float>(E().clock().time - E().sceneLoadTime()); }
float realtimeSinceStartup() {
  using namespace std::chrono;
  // Set once, on the first call, and shared by the whole process. The steady clock is separate
  // from the engine's clock, so the time scale has no effect on it.
  static const auto start = steady_clock::now();
  return duration<float>(steady_clock::now() - start).count();
}
float timeScale() { return static_cast<float>(E().clock().timeScale); }
// A negative scale becomes 0, and so does NaN, because its comparison with 0 is false: -0.5 stores
// 0, while 0.5 is stored as given.
void SetTimeScale(float scale) { E().clock().timeScale = scale > 0 ? scale : 0; }
int64_t frameCount() { return E().clock().frameCount; }
}  // namespace Time

// ---- Input
namespace Input {
bool GetKey(Key key) { return E().input().GetKey(key); }
bool GetKeyDown(Key key) { return E().input().GetKeyDown(key); }
bool GetKeyUp(Key key) { return E().input().GetKeyUp(key); }
bool anyKey() { return E().input().anyKey(); }
bool anyKeyDown() { return E().input().anyKeyDown(); }
bool GetMouseButton(int button) { return E().input().GetMouseButton(button); }
bool GetMouseButtonDown(int button) { return E().input().GetMouseButtonDown(button); }
bool GetMouseButtonUp(int button) { return E().input().GetMouseButtonUp(button); }
Vec2 mousePosition() { return E().input().mousePosition(); }
float GetAxis(std::string_view name) { return E().input().GetAxis(name); }
}  // namespace Input

// ---- Random
namespace Random {
void InitState(uint64_t seed) { E().random().Seed(seed); }
// The argument types choose the overload: Range(0, 3) takes the int form, whose upper bound is
// named as exclusive, and Range(0.0f, 3.0f) the float form, named as inclusive. Mixing an int with
// a float is ambiguous and does not compile.
int Range(int min, int maxExclusive) { return E().random().Range(min, maxExclusive); }
float Range(float min, float maxInclusive) { return E().random().Range(min, maxInclusive); }
float value() { return E().random().value(); }
Vec3 insideUnitSphere() { return E().random().insideUnitSphere(); }
Vec3 onUnitSphere() { return E().random().onUnitSphere(); }
Vec2 insideUnitCircle() { return E().random().insideUnitCircle(); }
Quat rotation() { return E().random().rotation(); }
}  // namespace Random

// ---- Prefs
namespace Prefs {
int GetInt(std::string_view key, int defaultValue) {
  return E().settings().GetInt(key, defaultValue);
}
float GetFloat(std::string_view key, float defaultValue) {
  return E().settings().GetFloat(key, defaultValue);
}
std::string GetString(std::string_view key, std::string_view defaultValue) {
  return E().settings().GetString(key, defaultValue);
}
bool HasKey(std::string_view key) { return E().settings().HasKey(key); }
// No separate Save() is needed after a setter: Settings writes the file as soon as a value
// changes. Many changes in a row therefore mean as many full file writes.
void SetInt(std::string_view key, int value) { E().settings().SetInt(key, value); }
void SetFloat(std::string_view key, float value) { E().settings().SetFloat(key, value); }
void SetString(std::string_view key, std::string_view value) {
  E().settings().SetString(key, value);
}
void DeleteKey(std::string_view key) { E().settings().DeleteKey(key); }
void DeleteAll() { E().settings().DeleteAll(); }
// The success flag is dropped here, so a failed write shows only in the log.
void Save() { E().settings().Save(); }
}  // namespace Prefs

// ---- SceneManager
namespace SceneManager {
// Returns nothing, so an unknown index is visible only as an error line; the overload by name
// reports it to the caller as well.
void LoadScene(int index) { E().LoadScene(index); }
bool LoadScene(std::string_view name) { return E().LoadScene(name); }
std::shared_ptr<SceneLoad> LoadSceneAsync(int index) { return E().LoadSceneAsync(index); }
void ReloadScene() { E().ReloadScene(); }
// Do not keep this reference across a load: SwitchScene replaces the scene object, even when the
// same scene is reloaded.
Scene& GetActiveScene() { return E().activeScene(); }
int activeSceneIndex() { return E().activeSceneIndex(); }
int sceneCountInBuildSettings() { return E().scenes().Count(); }
}  // namespace SceneManager

// ---- Application, Screen
namespace Application {
void Quit() { E().Quit(); }
bool isQuitting() { return E().quitRequested(); }
// The host is a value in the engine's application state, not a compile-time choice, so isEditor()
// and isMobilePlatform() change with it.
HostKind platform() { return E().application().host; }
bool isEditor() { return platform() == HostKind::Editor; }
bool isMobilePlatform() {
  return platform() == HostKind::Android || platform() == HostKind::IPhone;
}
SystemLanguage systemLanguage() { return E().application().language; }
int targetFrameRate() { return E().application().targetFrameRate; }
void SetTargetFrameRate(int fps) { E().application().targetFrameRate = fps; }
bool runInBackground() { return E().application().runInBackground; }
void SetRunInBackground(bool run) { E().application().runInBackground = run; }
void OpenURL(std::string_view url) {
  ApplicationState& app = E().application();
  // The check comes before anything is stored, so a refused address leaves lastOpenedUrl as it
  // was.
  if (!IsWebAddress(url)) {
    LogWarning("Not opening \"{}\": not a web address", url);
    return;
  }
  // Recorded before the opener is called, so it holds the latest accepted address even if the
  // browser fails to start.
  app.lastOpenedUrl = std::string(url);
  Log("Opening URL {}", url);
  // With no opener set, the address is only recorded and logged, without a warning.
  if (app.urlOpener && !app.urlOpener(app.lastOpenedUrl)) {
    LogWarning("The browser could not be started for {}", url);
  }
}
bool isPaused() { return E().application().paused; }
}  // namespace Application

namespace Screen {
int sleepTimeout() { return E().application().sleepTimeout; }
// Stored as given, with no range check.
void SetSleepTimeout(int timeout) { E().application().sleepTimeout = timeout; }
int width() { return E().application().screenWidth; }
int height() { return E().application().screenHeight; }
}  // namespace Screen

// ---- objects
Node& CreateNode(std::string name, Node* parent) { return E().CreateNode(std::move(name), parent); }
Node& Instantiate(const Template& source, Vec3 position, Quat rotation, Node* parent) {
  return E().Instantiate(source, position, rotation, parent);
}
Node& Instantiate(const Template& source, Node* parent) { return E().Instantiate(source, parent); }
void Destroy(Object& object, float delay) { E().Destroy(object, delay); }
void Destroy(Object* object, float delay) {
  // A null pointer is ignored, so callers can pass one without testing it first; the overload
  // above needs an existing object.
  if (object) E().Destroy(*object, delay);
}
void DontDestroyOnLoad(Node& node) { E().DontDestroyOnLoad(node); }
Node* Find(std::string_view nameOrPath) { return E().Find(nameOrPath); }
Node* FindWithTag(std::string_view tag) { return E().FindWithTag(tag); }
std::vector<Node*> FindNodesWithTag(std::string_view tag) { return E().FindNodesWithTag(tag); }

}  // namespace cr
