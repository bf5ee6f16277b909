#pragma once
// Scenes: trees of nodes built by C++ builder functions, listed in a numbered scene list.
// The engine holds one active scene plus the persistent scene for nodes marked to
// survive scene changes (Engine::DontDestroyOnLoad).
//
// Loading replaces the active scene at step 10 of the frame (at once when asked outside a
// frame): the old scene's nodes are destroyed (OnDisable, OnDestroy), the builder runs,
// then the new components wake (Awake, OnEnable) in creation order; Start comes before
// their first FixedUpdate or Update. A background load (LoadSceneAsync) reports progress
// 0.9 once ready and holds the switch back while allowSceneActivation is false.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

class Engine;
class Node;
class Scene;

using SceneBuilder = std::function<void(Scene&)>;

struct SceneEntry {
  int index = 0;
  std::string name;  // short name, used by --scene NAME
  SceneBuilder build;
};

// The numbered list of the program's scenes (what the menus load by index).
class SceneList {
 public:
  // Adds a scene with the next index and returns that index. Names must be unique and
  // non-empty; a duplicate throws std::invalid_argument.
  int Add(std::string name, SceneBuilder build);
  const SceneEntry* Find(int index) const;
  const SceneEntry* Find(std::string_view name) const;
  // "3" or "menu": by index when the text is a number, else by name.
  const SceneEntry* FindByIndexOrName(std::string_view text) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::vector<SceneEntry>& entries() const { return entries_; }

 private:
  std::vector<SceneEntry> entries_;
};

// One loaded scene: its root nodes.
class Scene {
 public:
  Scene(Engine& engine, int index, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  int buildIndex() const { return index_; }  // -1 for the persistent scene
  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }

  Node& CreateNode(std::string name);  // a root node of this scene
  int rootCount() const { return static_cast<int>(roots_.size()); }
  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
  // A root node (or a descendant by "a/b" path) by name; nullptr when not there.
  Node* FindRoot(std::string_view name) const;

 private:
  friend class Engine;
  friend class Node;
  friend class Transform;
  Engine* engine_;
  int index_;
  std::string name_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<Node>> roots_;
};

// A background scene load.
class SceneLoad {
 public:
  explicit SceneLoad(int sceneIndex) : sceneIndex_(sceneIndex) {}
  int sceneIndex() const { return sceneIndex_; }
  float progress() const { return progress_; }  // 0, 0.9 when ready, 1 when done
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;

 private:
  friend class Engine;
  int sceneIndex_;
  float progress_ = 0;
  bool done_ = false;
  bool ready_ = false;
};

// Static-style access to the current engine's scenes (see Engine::Current()).
namespace SceneManager {
void LoadScene(int index);              // at the end of this frame
bool LoadScene(std::string_view name);  // false (and an error line) for unknown names
std::shared_ptr<SceneLoad> LoadSceneAsync(int index);
void ReloadScene();  // the active scene again
Scene& GetActiveScene();
int activeSceneIndex();
int sceneCountInBuildSettings();
}  // namespace SceneManager

}  // namespace cr
