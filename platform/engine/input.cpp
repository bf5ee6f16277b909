/*
 * Turns queued key, button and pointer events into per-frame state, and plays scripted input into
 * that queue. The Queue functions only append; BeginFrame pumps the sources, clears the previous
 * edges and applies the queue in order, so key and button reads hold steady until the next call.
 * ScriptedInput stores frame-stamped actions, added by direct calls or by Parse, and its Pump
 * queues those that are due.
 */
#include "platform/engine/input.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/core/log.h"

namespace cr {

namespace {
struct KeyNameEntry {
  Key key;
  std::string_view name;
};

const std::vector<KeyNameEntry>& KeyNames() {
  static const std::vector<KeyNameEntry> names = [] {
    std::vector<KeyNameEntry> v = {
        {Key::Escape, "Escape"},           {Key::Space, "Space"},
        {Key::Return, "Return"},           {Key::Tab, "Tab"},
        {Key::Backspace, "Backspace"},     {Key::Delete, "Delete"},
        {Key::LeftShift, "LeftShift"},     {Key::RightShift, "RightShift"},
        {Key::LeftControl, "LeftControl"}, {Key::RightControl, "RightControl"},
        {Key::LeftAlt, "LeftAlt"},         {Key::RightAlt, "RightAlt"},
        {Key::UpArrow, "UpArrow"},         {Key::DownArrow, "DownArrow"},
        {Key::LeftArrow, "LeftArrow"},     {Key::RightArrow, "RightArrow"}};
    static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                    "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                    "S", "T", "U", "V", "W", "X", "Y", "Z"};
    // Counts up from Key::A, so the letters must stay contiguous in the enum: i = 2 pairs Key::C
    // with "C". The digits and function keys below need the same.
    for (int i = 0; i < 26; ++i) {
      v.push_back({static_cast<Key>(static_cast<int>(Key::A) + i), letters[i]});
    }
    static const char* digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                   "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
    for (int i = 0; i < 10; ++i) {
      v.push_back({static_cast<Key>(static_cast<int>(Key::Alpha0) + i), digits[i]});
    }
    static const char* fkeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                  "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i) {
      v.push_back({static_cast<Key>(static_cast<int>(Key::F1) + i), fkeys[i]});
    }
    return v;
  }();
  return names;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The size test must come first, because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::optional<Key> ParseKey(std::string_view name) {
  // The table lists "Alpha7", not "7", so a bare digit is computed: '7' - '0' = 7 steps from
  // Key::Alpha0.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
  }
  for (const auto& e : KeyNames()) {
    if (EqualsIgnoreCase(e.name, name)) return e.key;
  }
  return std::nullopt;
}

std::string_view KeyName(Key key) {
  for (const auto& e : KeyNames()) {
    if (e.key == key) return e.name;
  }
  return "None";
}

// ---------------------------------------------------------------- InputState

void InputState::QueueKey(Key key, bool down) {
  // BeginFrame indexes its bitsets with the key unchecked, so values outside the real keys are
  // dropped here.
  if (key == Key::None || key >= Key::Count) return;
  queue_.push_back({Event::KeyEvent, key, 0, down, {}});
}
void InputState::QueueButton(int button, bool down) {
  if (button < 0 || button >= kButtons) return;
  queue_.push_back({Event::ButtonEvent, Key::None, button, down, {}});
}
void InputState::QueuePointer(Vec2 position) {
  queue_.push_back({Event::PointerEvent, Key::None, 0, false, position});
}
void InputState::QueuePointerDelta(Vec2 delta) {
  queue_.push_back({Event::DeltaEvent, Key::None, 0, false, delta});
}

void InputState::Queue(const Event& e) {
  switch (e.kind) {
    case Event::KeyEvent:
      QueueKey(e.key, e.down);
      break;
    case Event::ButtonEvent:
      QueueButton(e.button, e.down);
      break;
    case Event::PointerEvent:
      QueuePointer(e.value);
      break;
    case Event::DeltaEvent:
      QueuePointerDelta(e.value);
      break;
  }
}

void InputState::AddSource(std::shared_ptr<InputSource> source) {
  // BeginFrame dereferences every entry, so a null source is not stored.
  if (source) sources_.push_back(std::move(source));
}
void InputState::ClearSources() { sources_.clear(); }

void InputState::BeginFrame(int64_t frame) {
  // Pumping comes before the swap below, so what a source queues takes effect in this same frame.
  for (auto& s : sources_) s->Pump(*this, frame);
  down_.reset();
  up_.reset();
  buttonDown_.fill(false);
  buttonUp_.fill(false);
  delta_ = {0, 0};
  std::vector<Event> events;
  events.swap(queue_);
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::KeyEvent: {
        size_t k = static_cast<size_t>(e.key);
        // An edge needs a change against the held state at that moment, so a repeated down gives
        // none. Down then up in one batch sets both edges and leaves the key not held.
        if (e.down && !held_[k]) down_[k] = true;
        if (!e.down && held_[k]) up_[k] = true;
        held_[k] = e.down;
        break;
      }
      case Event::ButtonEvent: {
        size_t b = static_cast<size_t>(e.button);
        if (e.down && !buttonHeld_[b]) buttonDown_[b] = true;
        if (!e.down && buttonHeld_[b]) buttonUp_[b] = true;
        buttonHeld_[b] = e.down;
        break;
      }
      case Event::PointerEvent:
        // Motion adds up over the batch: from (10, 10), events at (15, 10) and (20, 12) give (5,
        // 0) + (5, 2) = (10, 2). The very first position is measured from (0, 0).
        delta_ += e.value - pointer_;
        pointer_ = e.value;
        break;
      case Event::DeltaEvent:
        // Raw motion feeds the axes but leaves the pointer position where it was.
        delta_ += e.value;
        break;
    }
  }
}

bool InputState::GetKey(Key key) const {
  return key > Key::None && key < Key::Count && held_[static_cast<size_t>(key)];
}
bool InputState::GetKeyDown(Key key) const {
  return key > Key::None && key < Key::Count && down_[static_cast<size_t>(key)];
}
bool InputState::GetKeyUp(Key key) const {
  return key > Key::None && key < Key::Count && up_[static_cast<size_t>(key)];
}
bool InputState::anyKey() const {
  return held_.any() ||
         std::any_of(buttonHeld_.begin(), buttonHeld_.end(), [](bool b) { return b; });
}
bool InputState::anyKeyDown() const {
  return down_.any() ||
         std::any_of(buttonDown_.begin(), buttonDown_.end(), [](bool b) { return b; });
}
bool InputState::GetMouseButton(int b) const {
  return b >= 0 && b < kButtons && buttonHeld_[static_cast<size_t>(b)];
}
bool InputState::GetMouseButtonDown(int b) const {
  return b >= 0 && b < kButtons && buttonDown_[static_cast<size_t>(b)];
}
bool InputState::GetMouseButtonUp(int b) const {
  return b >= 0 && b < kButtons && buttonUp_[static_cast<size_t>(b)];
}

float InputState::GetAxis(std::string_view name) const {
  if (name == "Mouse X") return delta_.x * axisSensitivity;
  if (name == "Mouse Y") return delta_.y * axisSensitivity;
  // Unknown names are remembered, so polling one every frame logs a single error.
  if (std::find(unknownAxes_.begin(), unknownAxes_.end(), name) == unknownAxes_.end()) {
    unknownAxes_.emplace_back(name);
    LogError("Input axis {} is not set up", name);
  }
  return 0.0f;
}

// ---------------------------------------------------------------- ScriptedInput

void ScriptedInput::KeyDown(Key key, int64_t frame) {
  actions_.emplace_back(frame, [key](InputState& in) { in.QueueKey(key, true); });
}
void ScriptedInput::KeyUp(Key key, int64_t frame) {
  actions_.emplace_back(frame, [key](InputState& in) { in.QueueKey(key, false); });
}
void ScriptedInput::KeyPress(Key key, int64_t frame, int64_t holdFrames) {
  KeyDown(key, frame);
  // The release comes at least one frame later, so the key reads as held in between: a press at
  // frame 10 with holdFrames 3 ends at 13, with 0 at 11.
  KeyUp(key, frame + std::max<int64_t>(1, holdFrames));
}
void ScriptedInput::Button(int button, bool down, int64_t frame) {
  actions_.emplace_back(frame, [button, down](InputState& in) { in.QueueButton(button, down); });
}
void ScriptedInput::Click(int64_t frame, Vec2 position) {
  Pointer(position, frame);
  Button(0, true, frame);
  Button(0, false, frame + 1);
}
void ScriptedInput::Pointer(Vec2 position, int64_t frame) {
  actions_.emplace_back(frame, [position](InputState& in) { in.QueuePointer(position); });
}
void ScriptedInput::PointerDelta(Vec2 delta, int64_t frame) {
  actions_.emplace_back(frame, [delta](InputState& in) { in.QueuePointerDelta(delta); });
}

void ScriptedInput::Pump(InputState& input, int64_t frame) {
  for (const auto& [at, action] : actions_) {
    // Exact match: an action added for a frame already pumped does not run. Actions sharing a
    // frame run in the order they were added.
    if (at == frame) action(input);
  }
  MoveHead(frame);
}

// Schedules lines as it reads them. A bad line is logged and skipped while the others still take
// effect, so a false result does not mean that nothing was scheduled.
bool ScriptedInput::Parse(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line;
  bool ok = true;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int64_t frame = 0;
    std::string verb;
    if (line.find_first_not_of(" \t\r") == std::string::npos ||
        line[line.find_first_not_of(" \t")] == '#')
      continue;
    if (!(words >> frame >> verb) || frame < 0) {
      LogError("input script: cannot read line '{}'", line);
      ok = false;
      continue;
    }
    if (verb == "key-down" || verb == "key-up" || verb == "key-press") {
      std::string name;
      words >> name;
      auto key = ParseKey(name);
      if (!key) {
        LogError("input script: unknown key in line '{}'", line);
        ok = false;
        continue;
      }
      if (verb == "key-down") KeyDown(*key, frame);
      if (verb == "key-up") KeyUp(*key, frame);
      if (verb == "key-press") KeyPress(*key, frame);
    } else if (verb == "button-down" || verb == "button-up") {
      int b = 0;
      // QueueButton would drop a bad number silently; checking here gets the line reported.
      if (!(words >> b) || b < 0 || b >= InputState::kButtons) {
        LogError("input script: bad button in line '{}'", line);
        ok = false;
        continue;
      }
      Button(b, verb == "button-down", frame);
    } else if (verb == "pointer" || verb == "delta") {
      float x = 0, y = 0;
      if (!(words >> x >> y)) {
        LogError("input script: bad position in line '{}'", line);
        ok = false;
        continue;
      }
      if (verb == "pointer")
        Pointer({x, y}, frame);
      else
        PointerDelta({x, y}, frame);
    } else if (verb == "head") {
      float yaw = 0, pitch = 0;
      int64_t frames = 0;
      // The frame count is optional: if the line ends after the pitch, the read fails at end of
      // input and frames stays 0, while a word such as "soon" rejects the line. "30 head 90 10 20"
      // starts at frame 30 and takes 20 frames.
      if (!(words >> yaw >> pitch) || (!(words >> frames) && !words.eof()) || frames < 0) {
        LogError("input script: bad head turn in line '{}'", line);
        ok = false;
        continue;
      }
      HeadTurn(yaw, pitch, frame, frames);
    } else if (verb == "look-at") {
      std::string node;
      int64_t frames = 0;
      // The name ends at the first whitespace, so only one-word node names can be given; the count
      // is optional as for head.
      if (!(words >> node) || (!(words >> frames) && !words.eof()) || frames < 0) {
        LogError("input script: bad node in line '{}'", line);
        ok = false;
        continue;
      }
      HeadLookAt(node, frame, frames);
    } else {
      LogError("input script: unknown action in line '{}'", line);
      ok = false;
    }
  }
  return ok;
}

}  // namespace cr
