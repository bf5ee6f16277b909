#pragma once
// Keyboard and pointer input of the frame. An input source (the window, or a script in
// tests and headless runs) queues raw events at any time; step 2 of the frame applies the
// queued events, so "went down" / "went up" hold for exactly the frame in which the
// events were applied (a press and release within one frame give both edges).

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace cr {

class Node;

enum class Key : uint16_t {
  None = 0,
  Escape,
  Space,
  Return,
  Tab,
  Backspace,
  Delete,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// "Escape", "Space", "A".."Z", "0".."9" (or "Alpha0"..), "F1".., "UpArrow"...
std::optional<Key> ParseKey(std::string_view name);
std::string_view KeyName(Key key);

class InputState;

// Something that feeds input: called at step 2 before the queued events are applied.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Pump(InputState& input, int64_t frame) = 0;
};

class InputState {
 public:
  static constexpr int kButtons = 3;  // 0 primary, 1 secondary, 2 middle

  // ---- feeding (any time; takes effect at the next step 2)
  void QueueKey(Key key, bool down);
  void QueueButton(int button, bool down);
  void QueuePointer(Vec2 position);    // pixels, origin bottom left
  void QueuePointerDelta(Vec2 delta);  // raw motion for the "Mouse X/Y" axes

  // ---- reading (this frame)
  bool GetKey(Key key) const;
  bool GetKeyDown(Key key) const;
  bool GetKeyUp(Key key) const;
  bool anyKey() const;
  bool anyKeyDown() const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mousePosition() const { return pointer_; }
  // "Mouse X" / "Mouse Y": pointer motion of this frame times axisSensitivity; other
  // names read 0 (and are logged once).
  float GetAxis(std::string_view name) const;
  float axisSensitivity = 0.1f;

  // Sources are pumped every step 2, in the order added.
  void AddSource(std::shared_ptr<InputSource> source);
  void ClearSources();

  // Step 2 of the frame.
  void BeginFrame(int64_t frame);

  // One raw event as queued. After the sources were pumped, the last source sees in
  // queued() every event this frame's step 2 applies (a recorder keeps them; a replay
  // queues them again with Queue).
  struct Event {
    enum Kind { KeyEvent, ButtonEvent, PointerEvent, DeltaEvent } kind;
    Key key = Key::None;
    int button = 0;
    bool down = false;
    Vec2 value{0, 0};
  };
  const std::vector<Event>& queued() const { return queue_; }
  void Queue(const Event& event);

 private:
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::vector<Event> queue_;
  std::bitset<kKeys> held_, down_, up_;
  std::array<bool, kButtons> buttonHeld_{}, buttonDown_{}, buttonUp_{};
  Vec2 pointer_{0, 0};
  Vec2 delta_{0, 0}, pendingDelta_{0, 0};
  std::vector<std::shared_ptr<InputSource>> sources_;
  mutable std::vector<std::string> unknownAxes_;
};

// A scripted input source: actions at given frame numbers, for tests and headless runs.
//   ScriptedInput script; script.KeyPress(Key::Escape, 10);  // down at 10, up at 11
class ScriptedInput : public InputSource {
 public:
  void KeyDown(Key key, int64_t frame);
  void KeyUp(Key key, int64_t frame);
  void KeyPress(Key key, int64_t frame, int64_t holdFrames = 1);
  void Button(int button, bool down, int64_t frame);
  void Click(int64_t frame, Vec2 position);
  void Pointer(Vec2 position, int64_t frame);
  void PointerDelta(Vec2 delta, int64_t frame);
  // The head (the headset's true head, which the motion sensors read), for scripts that aim
  // the view without pixel positions. From `frame` on, over `frames` frames (0: at once):
  // turn to a yaw and pitch in degrees (positive pitch looks down), as the room has them;
  // or turn so that the main camera looks at the named scene node (from the camera's present
  // aim, so recentering and the room's forward count) and keep it on the node, moving or
  // not, until the next head action. A node that cannot be found leaves the head where it
  // is and is logged once.
  void HeadTurn(float yaw, float pitch, int64_t frame, int64_t frames = 0);
  void HeadLookAt(std::string node, int64_t frame, int64_t frames = 0);
  // The same for one node given by handle (one of several of the same name), aiming at a
  // point in the node's own space (its centre, say, rather than its feet).
  void HeadLookAt(Ref<Node> node, int64_t frame, int64_t frames = 0, Vec3 localPoint = Vec3(0));

  // Lines "frame key-down|key-up|key-press|button-down|button-up|pointer|delta args", and the
  // head's "frame head YAW PITCH [FRAMES]" and "frame look-at NODE [FRAMES]"; returns false
  // (and logs the line) on a malformed line.
  bool Parse(std::string_view text);

  void Pump(InputState& input, int64_t frame) override;

 private:
  struct HeadMotion {
    enum Kind { None, Turn, LookAt } kind = None;
    Quat from{1, 0, 0, 0};
    Quat to{1, 0, 0, 0};
    int64_t start = 0;
    int64_t frames = 0;
    std::string node;       // looked at, after the turn
    Ref<Node> target;       // or this one, while it lasts
    bool byHandle = false;  // the node was given by handle
    Vec3 point{0, 0, 0};    // aimed at, in the node's space
    bool warned = false;    // a missing node is logged once
  };
  void StartHeadTurn(Quat to, int64_t frame, int64_t frames);
  void KeepOnNode();
  void MoveHead(int64_t frame);

  std::vector<std::pair<int64_t, std::function<void(InputState&)>>> actions_;
  HeadMotion head_;
};

// Static-style access to the current engine's input (see Engine::Current()).
namespace Input {
bool GetKey(Key key);
bool GetKeyDown(Key key);
bool GetKeyUp(Key key);
bool anyKey();
bool anyKeyDown();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
Vec2 mousePosition();
float GetAxis(std::string_view name);
}  // namespace Input

}  // namespace cr
