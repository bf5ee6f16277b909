// The simulated tracking engine: configuration, frame production, recognisers and callback
// dispatch. The C entry points in exports.cpp forward here.

#include "sim/engine/engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace velkorasim {
namespace {

// ResetWorld uses the parsed result without checking it, so this text has to stay a valid script.
constexpr const char* kDefaultScript = "walkin 2; stand 1; tpose 3; stand";
constexpr const char* kCookiesFile = "velkora-cookies.json";
constexpr const char* kSensorIssueName = "SensorDisconnected";
constexpr float kWaveSeconds = 1.0f;  // waving this long is recognised
constexpr int kMaxPeople = 6;
constexpr size_t kMaxQueuedControllerEvents = 256;

// BuildFrameData moves a user through these: kInScene on coming into view, kActive once a wave is
// recognised, kAbsent when lost.
enum UserStateType : int32_t { kAbsent = 0, kInScene = 1, kActive = 2 };
// The values double as indexes into a user's progress array and are reported as the gesture types.
// A new gesture also needs a case in GestureOf and a higher bound than 6 in the loop of
// BuildFrameData that lists the states.
enum GestureType : int32_t { kWaving = 0, kSwipeLeft, kSwipeRight, kSwipeUp, kSwipeDown, kPush };

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  // A character that is not blank was found above, so this search cannot fail and e is at least b.
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool ParseFloat(const std::string& text, float& out) {
  std::string t = Trim(text);
  // strtof would read nothing from an empty text and leave end at its start, which the whole-text
  // test below would take for a valid 0.
  if (t.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  // end has to reach the end of the text, so "12mm" is refused. The finite test turns away "inf",
  // "nan" and numbers too large for a float, such as 1e99. out is left alone on failure.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInt(const std::string& text, int& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  // strtol answers an overflowing number with the limit of long, which the range test refuses as
  // well; whatever passes fits an int.
  if (end != t.c_str() + t.size() || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseBool(const std::string& text, bool& out) {
  std::string t = Trim(text);
  if (t == "1" || t == "true" || t == "on")
    out = true;
  else if (t == "0" || t == "false" || t == "off")
    out = false;
  else
    return false;
  return true;
}

// "a,b,c" with exactly n numbers.
bool ParseFloats(const std::string& text, int n, float* out) {
  std::stringstream in(text);
  std::string part;
  int i = 0;
  while (std::getline(in, part, ',')) {
    // With n = 2, the third part of "1,2,3" stops here, while "1" alone fails on the count at the
    // end. The first numbers may already be in out when this answers false, so callers pass a
    // scratch array.
    if (i >= n || !ParseFloat(part, out[i])) return false;
    ++i;
  }
  return i == n;
}

const char* ActivityName(sim::Activity a) {
  using A = sim::Activity;
  switch (a) {
    case A::None:
      return "none";
    case A::Walk:
      return "walk";
    case A::Stand:
      return "stand";
    case A::TPose:
      return "tpose";
    case A::CalibrationPose:
      return "calib";
    case A::Punch:
      return "punch";
    case A::Swing:
      return "swing";
    case A::Wave:
      return "wave";
    case A::SwipeLeft:
      return "swipe left";
    case A::SwipeRight:
      return "swipe right";
    case A::SwipeUp:
      return "swipe up";
    case A::SwipeDown:
      return "swipe down";
    case A::Border:
      return "border";
    case A::Gone:
      return "gone";
  }
  return "none";
}

// The gesture an activity shows, and how much of it has to pass before it is recognised.
std::optional<std::pair<int32_t, float>> GestureOf(sim::Activity a, float length) {
  using A = sim::Activity;
  switch (a) {
    case A::Wave:
      // A wave needs a fixed time whatever its length in the script; the other gestures need a
      // share of theirs.
      return std::pair{kWaving, kWaveSeconds};
    case A::SwipeLeft:
      // A swipe lasting 1.5 s is recognised after 0.8 * 1.5 = 1.2 s, before the movement has
      // ended.
      return std::pair{kSwipeLeft, 0.8f * length};
    case A::SwipeRight:
      return std::pair{kSwipeRight, 0.8f * length};
    case A::SwipeUp:
      return std::pair{kSwipeUp, 0.8f * length};
    case A::SwipeDown:
      return std::pair{kSwipeDown, 0.8f * length};
    case A::Punch:
      return std::pair{kPush, 0.5f * length};
    default:
      return std::nullopt;
  }
}

const char* KindName(DataKind k) {
  switch (k) {
    case DataKind::Depth:
      return "Depth";
    case DataKind::Color:
      return "Color";
    case DataKind::User:
      return "User";
    case DataKind::Skeleton:
      return "Skeleton";
    case DataKind::Hand:
      return "Hand";
    case DataKind::Gestures:
      return "Gestures";
    case DataKind::StateChanges:
      return "StateChanges";
    case DataKind::GestureStates:
      return "GestureStates";
    case DataKind::Issues:
      return "Issues";
  }
  return "?";
}

velkora_Vector3 V(glm::vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

std::string ConfigFolder() {
  // A variable that is set but empty counts as unset and the next one is tried; with none of the
  // three, the current directory is used.
  if (const char* dir = std::getenv("CASTLE_REACH_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/castle-reach";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/castle-reach";
  return ".";
}

// The constructor and destructor reach the engine through Get, so the engine must be complete
// before the first item is made; its own constructor therefore builds no frame data.
DataItem::DataItem(DataKind k) : kind(k) { Engine::Get().Track(this); }
DataItem::~DataItem() { Engine::Get().Untrack(this); }

Engine& Engine::Get() {
  // Never destroyed: wrappers in the host may release their references during its exit.
  static Engine* engine = new Engine;
  return *engine;
}

Engine::Engine() { ResetWorld(); }

// Puts the world back to one person running the default script at frame 0. users_ and tracked_
// hold ids of people in the old world, so they are cleared along with it.
void Engine::ResetWorld() {
  world_ = sim::World();
  users_.clear();
  tracked_.clear();
  frame_ = 0;
  int id = world_.AddPerson();
  world_.Find(id)->SetScript(*sim::Script::Parse(kDefaultScript));
  world_.Step(0);
}

// Records the failure for ExceptionMessage and ExceptionType and hands the code back, so callers
// can write "return Fail(...)". The engine-wide record is written in any case, the module's only
// when there is one; the text is copied first and moved second for that reason.
int32_t Engine::Fail(Module* module, int32_t code, std::string text) {
  lastError_ = text;
  lastCode_ = code;
  if (module) {
    module->lastError = std::move(text);
    module->lastCode = code;
  }
  return code;
}

// ---------------------------------------------------------------------------------------
// Runtime.

int32_t Engine::Initialize(const char* config) {
  // Drops the engine's own references to the items of an earlier run; items a caller still holds
  // live on until released.
  for (DataKind k :
       {DataKind::Depth, DataKind::Color, DataKind::User, DataKind::Skeleton, DataKind::Hand,
        DataKind::Gestures, DataKind::StateChanges, DataKind::GestureStates, DataKind::Issues})
    ReplaceLatest(k, nullptr);
  config_.clear();
  stepped_ = false;
  disconnected_ = false;
  // The simulated failure codes are cleared before the config is read, so a failure has to be
  // asked for again at each start.
  runResult_ = 0;
  depthCreateResult_ = 0;
  running_ = false;
  autoTracking = true;
  numActiveUsers = kMaxPeople;
  startedUsers.clear();
  gestureControl = true;
  ResetWorld();
  cookiesLoaded_ = false;  // every start reads the persisted values afresh
  LoadCookies();
  initialized_ = true;
  lastError_.clear();
  lastCode_ = 0;

  // Settings from the file named by VELKORA_SIM_CONFIG, then the text of
  // VELKORA_SIM_CONFIG_TEXT, then the config text: one "key=value" per line.
  std::string text;
  if (const char* path = std::getenv("VELKORA_SIM_CONFIG"); path && *path) {
    std::ifstream in(path);
    if (!in) {
      initialized_ = false;
      return Fail(nullptr, kBadConfigValue, std::string("cannot read ") + path);
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The added line end keeps the last line of the file from running into the first line of the
    // next source.
    text = buffer.str() + "\n";
  }
  if (const char* inline_text = std::getenv("VELKORA_SIM_CONFIG_TEXT"); inline_text) {
    text += inline_text;
    text += "\n";
  }
  if (config) text += config;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits the line, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      initialized_ = false;
      return Fail(nullptr, kBadConfigValue, "config line without '=': " + line);
    }
    int32_t code = SetConfig(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    if (code != kOk) {
      initialized_ = false;
      return code;
    }
  }
  return kOk;
}

// Starts the frame clock, with the first update due one period from now: 1000000 / 30 = 33333
// microseconds at 30 frames per second. A nonzero Simulator.RunResult makes it fail before
// anything has changed.
int32_t Engine::Run() {
  if (!initialized_) return Fail(nullptr, kModuleNotInitialized, "engine not initialised");
  if (runResult_ != kOk) return Fail(nullptr, runResult_, "simulated run failure");
  running_ = true;
  nextFrame_ = std::chrono::steady_clock::now() + std::chrono::microseconds(1000000 / Sensor().fps);
  BuildFrameData();  // the first items, readable by polling before the first update
  // Nothing was dispatched yet: the people already in view are new to the first update.
  newUsers_.clear();
  lostUsers_.clear();
  // BuildFrameData reports as new the ids it does not find in users_, so clearing the two event
  // lists alone would lose the arrival of the people already in view. Until the first update
  // InstancesJson therefore shows nobody as visible.
  users_.clear();
  return kOk;
}

// Gives up the engine's references and stops updates. Modules, registrations and items held by
// callers stay, so handles to them can still be given back afterwards.
int32_t Engine::Release() {
  for (int k = 0; k < kDataKinds; ++k) ReplaceLatest(static_cast<DataKind>(k), nullptr);
  running_ = false;
  initialized_ = false;
  return kOk;
}

// True while Dispatch calls out. A nested Update would rebuild newUsers_ and lostUsers_ while
// Dispatch is looping over them, so Update refuses to run then.
static bool g_dispatching = false;

// Delivers controller events, then makes and dispatches at most one frame. With a module given,
// only that module's callbacks fire and failures are recorded on it too. In real time wait chooses
// between sleeping until the frame is due and returning kOk without one.
int32_t Engine::Update(Module* only, bool wait) {
  if (g_dispatching) return Fail(only, kException, "update called from inside a callback");
  // Comes before the state checks, so button and calibration events arrive even when the engine is
  // not initialised or not running.
  DeliverController();
  if (!initialized_) return Fail(only, kModuleNotInitialized, "engine not initialised");
  if (!running_) return Fail(only, kModuleNotStarted, "engine not running");
  auto now = std::chrono::steady_clock::now();
  auto period = std::chrono::microseconds(1000000 / Sensor().fps);
  // Stepped mode ignores the wall clock and wait: each call makes exactly one frame, which keeps a
  // run independent of machine speed.
  if (!stepped_) {
    if (now < nextFrame_) {
      if (!wait) return kOk;  // no new frame yet
      std::this_thread::sleep_until(nextFrame_);
      now = std::chrono::steady_clock::now();
    }
    // Counted from the due time and not from now, so small delays do not add up and the average
    // rate holds.
    nextFrame_ += period;
    // After a pause of more than about 250 ms the schedule starts again from now; otherwise the
    // missed frames would come out in a burst, one per call without any waiting.
    if (now - nextFrame_ > std::chrono::milliseconds(250)) nextFrame_ = now + period;
  }
  ProduceFrame();
  Dispatch(only);
  return kOk;
}

void Engine::ProduceFrame() {
  // Simulated time moves by one frame period however late the frame is, so the movements depend on
  // the number of frames alone.
  world_.Step(1.0f / Sensor().fps);
  ++frame_;
  BuildFrameData();
}

bool Engine::HasModule(ModuleKind kind) const {
  for (const auto& m : modules_)
    if (m->kind == kind) return true;
  return false;
}

// Takes over the caller's reference: a new item starts with refs = 1, and that one becomes the
// engine's. The item it replaces is deleted only if nobody else holds it. Null empties the slot.
void Engine::ReplaceLatest(DataKind kind, DataItem* item) {
  DataItem*& slot = latest_[static_cast<int>(kind)];
  if (slot && --slot->refs == 0) delete slot;
  slot = item;
}

// Turns the current state of the world into the items and events of one frame: images first, then
// users coming and going, the tracked set, skeletons and hands, gestures and issues. Later steps
// use the results of earlier ones, so the order matters. Finished items go into latest_ at the
// end, and Dispatch reads them from there with newUsers_ and lostUsers_.
void Engine::BuildFrameData() {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  const sim::SensorModel& sensor = Sensor();
  // Microseconds, worked out from the frame number so that rounding does not build up: at 30
  // frames per second frame 1 gives 33333 and frame 3 gives 100000.
  const uint64_t timestamp = frame_ * 1000000ull / sensor.fps;
  // The events belong to one frame only; left in place they would be dispatched again with the
  // next one.
  newUsers_.clear();
  lostUsers_.clear();
  haveGestures_ = haveStateChanges_ = false;

  auto issues = new IssueItem;
  issues->timestamp = timestamp;
  issues->frameId = frame_;
  // While disconnected only the issue item is renewed. The other slots keep their last items, and
  // users_ is not touched, so people who are still there on reconnecting are not reported as new.
  if (disconnected_) {
    issues->sensorIssue = kSensorIssueName;
    ReplaceLatest(DataKind::Issues, issues);
    return;
  }

  // Images.
  const int w = sensor.width, h = sensor.height;
  const size_t n = static_cast<size_t>(w) * h;
  // An item is made only for a kind that has a module. The others stay null, and their target
  // pointer is left unset.
  DepthItem* depth = HasModule(ModuleKind::Depth) ? new DepthItem : nullptr;
  ColorItem* color = HasModule(ModuleKind::Color) ? new ColorItem : nullptr;
  UserItem* user = HasModule(ModuleKind::User) ? new UserItem : nullptr;
  sim::RenderTarget target;
  auto frame = [&](FrameItem* f) {
    f->rows = h;
    f->cols = w;
    f->frameId = frame_;
    f->timestamp = timestamp;
  };
  if (depth) {
    frame(depth);
    depth->pixels.resize(n);
    // The target points into the item's vector, so the vector must not be resized again before
    // Render has run.
    target.depth = depth->pixels.data();
  }
  if (color) {
    frame(color);
    color->pixels.resize(n);
    // The colour image is handed over as plain bytes, three per pixel, which works only if the
    // struct has no padding.
    static_assert(sizeof(velkora_Color3) == 3);
    target.colour = reinterpret_cast<uint8_t*>(color->pixels.data());
  }
  if (user) {
    frame(user);
    user->labels.resize(n);
    target.labels = user->labels.data();
  }
  world_.Render(target);
  auto t1 = Clock::now();

  std::vector<sim::SimUser> simUsers;
  world_.Users(simUsers);
  std::vector<sim::SimSkeleton> skeletons;
  world_.Skeletons(skeletons);

  // Users coming and going.
  std::set<int32_t> visible;
  for (const sim::SimUser& u : simUsers) visible.insert(u.id);
  auto stateChanges = new StateChangeItem;
  stateChanges->timestamp = timestamp;
  for (int32_t id : visible) {
    // Adds an entry for an id not seen before. Lost users are erased below, so somebody who comes
    // back starts again as kInScene with no gesture progress and counts as new.
    UserMemory& m = users_[id];
    if (!m.visible) {
      m = UserMemory{};
      m.visible = true;
      m.state = kInScene;
      newUsers_.push_back(id);
      stateChanges->changes.push_back({id, kInScene});
    }
  }
  for (auto it = users_.begin(); it != users_.end();) {
    if (!visible.count(it->first)) {
      lostUsers_.push_back(it->first);
      stateChanges->changes.push_back({it->first, kAbsent});
      // erase returns the next valid iterator; advancing the erased one would be undefined.
      it = users_.erase(it);
    } else {
      ++it;
    }
  }
  tracked_.clear();
  for (int32_t id : visible) {
    // With numActiveUsers = 2 and users 1, 2 and 5 in view, automatic tracking takes 1 and 2.
    // Without it only ids in startedUsers count towards the limit, so 2 and 5 are tracked if just
    // those were started.
    if (static_cast<int>(tracked_.size()) >= numActiveUsers) break;
    if (autoTracking || startedUsers.count(id)) tracked_.insert(id);
  }

  if (user) {
    for (const sim::SimUser& u : simUsers) {
      velkora_User r{};
      r.id = u.id;
      r.proj[0] = u.proj.x;
      r.proj[1] = u.proj.y;
      r.proj[2] = u.proj.z;
      r.real[0] = u.real.x;
      r.real[1] = u.real.y;
      r.real[2] = u.real.z;
      r.top = u.top;
      r.bottom = u.bottom;
      r.left = u.left;
      r.right = u.right;
      r.occlusion = u.occlusion;
      user->users.push_back(r);
    }
    user->floor = V(world_.FloorPoint());
    user->floorNormal = V(world_.FloorNormal());
  }

  // Skeletons and hands of the tracked users.
  auto t2 = Clock::now();
  SkeletonItem* skel = HasModule(ModuleKind::Skeleton) ? new SkeletonItem : nullptr;
  HandItem* hands = HasModule(ModuleKind::Hand) ? new HandItem : nullptr;
  for (const sim::SimSkeleton& s : skeletons) {
    // People in view who are not tracked appear in the user item but get neither a skeleton nor
    // hands.
    if (!tracked_.count(s.id)) continue;
    if (skel) {
      SkeletonItem::Entry e{};
      e.id = s.id;
      for (int j = 0; j < sim::kJointCount; ++j) {
        const sim::SimJoint& sj = s.joints[j];
        velkora_Joint& r = e.joints[j];
        r.type = sj.type;
        r.confidence = sj.confidence;
        r.real[0] = sj.real.x;
        r.real[1] = sj.real.y;
        r.real[2] = sj.real.z;
        r.proj[0] = sj.proj.x;
        r.proj[1] = sj.proj.y;
        r.proj[2] = sj.proj.z;
        // glm indexes by column first, while the record stores row after row, so the indexes are
        // swapped: element 1 of the record is row 0, column 1.
        for (int row = 0; row < 3; ++row)
          for (int col = 0; col < 3; ++col) r.orientation[row * 3 + col] = sj.orient[col][row];
      }
      skel->skeletons.push_back(e);
    }
    if (hands) {
      const sim::Person* person = world_.Find(s.id);
      auto hand = [&](int joint, int side) {
        velkora_HandContent c{};
        const sim::SimJoint& j = s.joints[joint];
        // A hand at or below half confidence is reported at -1, -1 with all its other fields zero,
        // so it can neither click nor show pressure.
        if (j.confidence <= 0.5f) {
          c.x = c.y = -1.0f;
          return c;
        }
        float grip = person ? person->CurrentPose().grip[side] : 0.0f;
        c.x = j.proj.x;
        c.y = j.proj.y;
        // A click needs a grip above one half. A grip of 0.5 gives pressure 50 and no click; 0.8
        // gives pressure 80 and a click.
        c.click = grip > 0.5f ? 1 : 0;
        c.pressure = static_cast<int32_t>(std::lround(grip * 100.0f));
        c.xReal = j.real.x;
        c.yReal = j.real.y;
        c.zReal = j.real.z;
        return c;
      };
      hands->users.push_back({s.id, hand(sim::kLeftHand, 0), hand(sim::kRightHand, 1)});
    }
  }
  if (skel) skel->timestamp = timestamp;
  if (hands) hands->timestamp = timestamp;
  auto t3 = Clock::now();

  // Gestures from what the people are doing.
  auto gestures = new GestureItem;
  gestures->timestamp = timestamp;
  auto states = new GestureStateItem;
  states->timestamp = timestamp;
  for (int32_t id : visible) {
    UserMemory& m = users_[id];
    const sim::Person* person = world_.Find(id);
    if (!person) continue;
    sim::Activity a = person->CurrentActivity();
    float t = person->ActivityTime();
    // Any of three signs starts the recognition afresh: another activity, another script segment,
    // or a time that ran backwards because the same activity began again. Without the last two,
    // two waves in a row would be reported once.
    if (a != m.lastActivity || person->SegmentIndex() != m.lastSegment || t < m.lastActivityTime) {
      m.reported = false;
      m.progress.fill(0);
    }
    m.lastActivity = a;
    m.lastSegment = person->SegmentIndex();
    m.lastActivityTime = t;
    if (auto g = GestureOf(a, person->ActivityLength())) {
      // Keeps a gesture of zero length from dividing by zero.
      float need = std::max(g->second, 1e-3f);
      // Percent of the needed time, capped at 100. A swipe of 1 s needs 0.8 s, so 0.4 s into it
      // the progress is 50.
      int32_t progress = static_cast<int32_t>(std::min(100.0f, 100.0f * t / need));
      m.progress[g->first] = progress;
      // The reported flag limits a gesture to one event however long the activity goes on. With
      // gestureControl off the progress still climbs but the flag stays clear, so switching it on
      // during the same activity reports the gesture at the next frame.
      if (progress >= 100 && !m.reported && gestureControl) {
        m.reported = true;
        gestures->gestures.push_back({id, g->first});
        // Waving is what makes a user active, and the change is announced once; the state then
        // holds until the user is lost.
        if (g->first == kWaving && m.state != kActive) {
          m.state = kActive;
          stateChanges->changes.push_back({id, kActive});
        }
      }
    }
    GestureStateItem::Entry e;
    e.state = {id, m.state};
    // Each user in view gets all six gesture types, those without progress at 0, so the entries
    // have a fixed length and order.
    for (int32_t type = 0; type < 6; ++type) e.states.push_back({type, m.progress[type]});
    states->users.push_back(std::move(e));
  }
  // The items may well be empty; these flags tell Dispatch whether the event callbacks have
  // anything to report.
  haveGestures_ = !gestures->gestures.empty();
  haveStateChanges_ = !stateChanges->changes.empty();
  auto t4 = Clock::now();

  // Issues.
  for (const sim::SimUser& u : simUsers)
    issues->users[u.id] = {u.occlusion > 0.2f, u.touchesLeft, u.touchesRight, u.touchesTop};

  auto ms = [](auto a, auto b) { return std::chrono::duration<float, std::milli>(b - a).count(); };
  // Rendering is shared by the images and its whole cost is charged to the user module. Skeleton
  // and hand modules get the same figure, which includes listing the users; depth and colour
  // modules keep the value they had.
  float render = ms(t0, t1);
  for (auto& m : modules_) {
    switch (m->kind) {
      case ModuleKind::User:
        m->processingMs = render + ms(t1, t2);
        break;
      case ModuleKind::Skeleton:
      case ModuleKind::Hand:
        m->processingMs = ms(t1, t3);
        break;
      case ModuleKind::Gesture:
        m->processingMs = ms(t3, t4);
        break;
      default:
        break;
    }
  }

  // A kind without a module keeps whatever item its slot held before.
  if (depth) ReplaceLatest(DataKind::Depth, depth);
  if (color) ReplaceLatest(DataKind::Color, color);
  if (user) ReplaceLatest(DataKind::User, user);
  if (skel) ReplaceLatest(DataKind::Skeleton, skel);
  if (hands) ReplaceLatest(DataKind::Hand, hands);
  // These three are replaced together, empty or not, so polling sees the current frame and not an
  // old gesture. Without a module nobody else holds a reference to them, and they can be deleted
  // directly.
  bool gestureModule = HasModule(ModuleKind::Gesture);
  if (gestureModule) {
    ReplaceLatest(DataKind::Gestures, gestures);
    ReplaceLatest(DataKind::StateChanges, stateChanges);
    ReplaceLatest(DataKind::GestureStates, states);
  } else {
    delete gestures;
    delete stateChanges;
    delete states;
  }
  ReplaceLatest(DataKind::Issues, issues);
}

template <class Fn>
void Engine::Fire(CallbackKind kind, Module* only, Fn&& call) {
  // Ids are collected before the first call because a callback may connect or disconnect, which
  // changes registrations_ and would break an iterator. A callback connected meanwhile is first
  // called for the next event.
  std::vector<velkora_connection> ids;
  for (const Registration& r : registrations_)
    if (r.kind == kind && (!only || r.module == only)) ids.push_back(r.id);
  for (velkora_connection id : ids) {
    // A callback may have disconnected later registrations; those are skipped.
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [id](const Registration& r) { return r.id == id; });
    if (it == registrations_.end()) continue;
    // Copied for the same reason: the entry may move or vanish while the callback runs.
    Registration r = *it;
    ++counters_["callbacksFired"];
    call(r);
  }
}

// Calls the receivers of one frame in a fixed order: images, users, skeletons, hands, gestures,
// issues. New users are announced before the data that first contains them, and lost ones after
// the data that no longer does.
void Engine::Dispatch(Module* only) {
  // Hold one reference on every item for the whole dispatch, so that a callback that
  // releases the engine cannot pull an item away from the receivers after it.
  std::array<DataItem*, kDataKinds> held = latest_;
  for (DataItem* item : held)
    if (item) ++item->refs;
  g_dispatching = true;
  auto data = [&](CallbackKind kind, DataKind dk) {
    DataItem* item = held[static_cast<int>(dk)];
    // A slot is empty when no module of that kind has had a frame built for it; nobody is called
    // then.
    if (!item) return;
    Fire(kind, only,
         [&](const Registration& r) { reinterpret_cast<velkora_DataCallback>(r.function)(item); });
  };
  auto userEvents = [&](CallbackKind kind, const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
      Fire(kind, only,
           [&](const Registration& r) { reinterpret_cast<velkora_UserCallback>(r.function)(id); });
  };
  auto moduleUserEvents = [&](CallbackKind kind, const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
      Fire(kind, only, [&](const Registration& r) {
        reinterpret_cast<velkora_ModuleUserCallback>(r.function)(r.module, id);
      });
  };
  using C = CallbackKind;
  if (!disconnected_) {
    data(C::DepthUpdate, DataKind::Depth);
    data(C::ColorUpdate, DataKind::Color);
    userEvents(C::UserNew, newUsers_);
    data(C::UserUpdate, DataKind::User);
    userEvents(C::UserLost, lostUsers_);
    moduleUserEvents(C::SkeletonNew, newUsers_);
    data(C::SkeletonUpdate, DataKind::Skeleton);
    moduleUserEvents(C::SkeletonLost, lostUsers_);
    data(C::HandUpdate, DataKind::Hand);
    if (haveGestures_) data(C::NewGestures, DataKind::Gestures);
    if (haveStateChanges_) data(C::StateChanges, DataKind::StateChanges);
    data(C::GestureStates, DataKind::GestureStates);
  }
  // Issues belong to no module, so they go out only with an update of the whole engine, and they
  // do so even while the sensor is disconnected.
  if (!only) data(C::Issues, DataKind::Issues);
  g_dispatching = false;
  // Gives back the references taken above. An item that the engine and all callers dropped during
  // the callbacks is deleted here.
  for (DataItem* item : held)
    if (item && --item->refs == 0) delete item;
}

// ---------------------------------------------------------------------------------------
// Modules and callbacks.

int32_t Engine::Create(ModuleKind kind, velkora_module* out) {
  if (!out) return Fail(nullptr, kException, "no place for the module handle");
  *out = nullptr;
  if (!initialized_) return Fail(nullptr, kModuleNotInitialized, "engine not initialised");
  if (kind == ModuleKind::Depth && depthCreateResult_ != kOk)
    return Fail(nullptr, depthCreateResult_, "simulated depth sensor failure");
  modules_.push_back(std::make_unique<Module>());
  modules_.back()->kind = kind;
  *out = modules_.back().get();
  lastError_.clear();
  return kOk;
}

// The handle is only compared with the addresses of existing modules and not followed, so an
// unknown or destroyed one ends in null and a count under badHandleCalls. The kind has to match
// too.
Module* Engine::FindModule(velkora_module handle, ModuleKind kind) {
  for (auto& m : modules_)
    if (m.get() == handle && m->kind == kind) return m.get();
  ++counters_["badHandleCalls"];
  return nullptr;
}

Module* Engine::FindAny(velkora_module handle) {
  for (auto& m : modules_)
    if (m.get() == handle) return m.get();
  ++counters_["badHandleCalls"];
  return nullptr;
}

void Engine::Destroy(Module* module, ModuleKind kind) {
  Module* m = FindModule(module, kind);
  if (!m) return;
  size_t before = registrations_.size();
  // Registrations go before the module because they hold a plain pointer to it. How many were
  // still connected is added to destroyedWithCallbacks.
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [m](const Registration& r) { return r.module == m; }),
                       registrations_.end());
  counters_["destroyedWithCallbacks"] += static_cast<int64_t>(before - registrations_.size());
  modules_.erase(std::remove_if(modules_.begin(), modules_.end(),
                                [m](const std::unique_ptr<Module>& p) { return p.get() == m; }),
                 modules_.end());
}

// Returns the id needed for Disconnect, or 0 when the module is not found or the function is null.
// The issue callback belongs to no module, so its handle is not looked at.
velkora_connection Engine::Connect(velkora_module handle, ModuleKind kind, CallbackKind callback,
                                   void* fn) {
  Module* m = nullptr;
  if (callback != CallbackKind::Issues) {
    m = FindModule(handle, kind);
    if (!m) return 0;
  }
  if (!fn) {
    ++counters_["badHandleCalls"];
    return 0;
  }
  velkora_connection id = nextConnection_++;
  registrations_.push_back({id, m, callback, fn});
  ++counters_["connectCalls"];
  return id;
}

void Engine::Disconnect(velkora_module handle, CallbackKind callback, velkora_connection id) {
  auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
    // Id, kind and module all have to match, so a connection cannot be removed through another
    // module or as another kind of callback.
    return r.id == id && r.kind == callback &&
           (callback == CallbackKind::Issues || r.module == handle);
  });
  if (it == registrations_.end()) {
    ++counters_["badHandleCalls"];
    return;
  }
  registrations_.erase(it);
  ++counters_["disconnectCalls"];
}

// Returns the item without adding a reference. A caller who wants to keep it beyond the next frame
// has to call AddRef, since ReplaceLatest may delete it. Null means a bad handle or no item yet.
velkora_data Engine::Latest(velkora_module handle, ModuleKind kind, DataKind data) {
  if (!FindModule(handle, kind)) return nullptr;
  return latest_[static_cast<int>(data)];
}

void Engine::AddRef(velkora_data handle, DataKind kind) {
  DataItem* item = Find<DataItem>(handle, kind);
  if (!item) return;
  ++item->refs;
  ++counters_["addRefCalls"];
  // Counted in total and by kind, for example under "addRef.Depth", to be compared with the
  // matching release counts.
  ++counters_[std::string("addRef.") + KindName(kind)];
}

void Engine::ReleaseRef(velkora_data handle, DataKind kind) {
  DataItem* item = Find<DataItem>(handle, kind);
  if (!item) return;
  ++counters_["releaseCalls"];
  ++counters_[std::string("release.") + KindName(kind)];
  // The last reference frees the item, so the handle must not be used after this.
  if (--item->refs == 0) delete item;
}

// ---------------------------------------------------------------------------------------
// Configuration.

int32_t Engine::SetConfig(const std::string& key, const std::string& value) {
  if (key.empty()) return Fail(nullptr, kBadConfigValue, "empty config key");
  if (key.rfind("Cookies.", 0) == 0) {
    LoadCookies();
    auto old = cookies_.find(key);
    // Remembers whether the key existed at all, so a failed write can restore the old value or
    // remove the new key.
    std::optional<std::string> previous;
    if (old != cookies_.end()) previous = old->second;
    cookies_[key] = value;
    std::string error;
    if (!SaveCookies(error)) {
      if (previous)
        cookies_[key] = *previous;
      else
        cookies_.erase(key);
      return Fail(nullptr, kException, error);
    }
    return kOk;
  }
  if (key.rfind("Simulator.", 0) == 0) {
    int32_t code = SetSimulator(key.substr(10), value);
    if (code != kOk) return code;
  }
  config_[key] = value;
  return kOk;
}

int32_t Engine::GetConfig(const std::string& key, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return Fail(nullptr, kException, "no buffer for the config value");
  // Emptied first, so the caller finds a terminated text even when the call fails.
  buffer[0] = '\0';
  std::optional<std::string> value;
  if (key.rfind("Cookies.", 0) == 0) {
    LoadCookies();
    auto it = cookies_.find(key);
    value = it == cookies_.end() ? std::string() : it->second;  // an unset cookie reads empty
  } else if (key.rfind("Simulator.", 0) == 0) {
    value = ReadSimulator(key.substr(10));
  } else if (auto it = config_.find(key); it != config_.end()) {
    value = it->second;
  }
  if (!value) return Fail(nullptr, kConfigNotFound, "no config value '" + key + "'");
  // One byte more than the text is needed for the terminator: a value of 7 characters takes a
  // buffer of 8. A value that does not fit is refused, not cut.
  if (value->size() + 1 > static_cast<size_t>(size))
    return Fail(nullptr, kException, "the value of '" + key + "' does not fit the buffer");
  std::memcpy(buffer, value->c_str(), value->size() + 1);
  return kOk;
}

// Answers live values from the engine and the world; any other key reads back the text that was
// last accepted for it.
std::optional<std::string> Engine::ReadSimulator(const std::string& key) const {
  if (key == "Time") return std::to_string(world_.Time());
  if (key == "Frame") return std::to_string(frame_);
  if (key == "Controller.LastRecenter") return lastRecenter_;
  if (key.rfind("Person.", 0) == 0) {
    size_t dot = key.find('.', 7);
    int id = 0;
    // For "Person.12.Activity" the second dot is at 9, so two characters from position 7 on give
    // the id 12, and the field starts at 10.
    if (dot != std::string::npos && ParseInt(key.substr(7, dot - 7), id)) {
      std::string field = key.substr(dot + 1);
      const sim::Person* p = world_.Find(id);
      if (field == "Activity") return p ? ActivityName(p->CurrentActivity()) : "absent";
    }
  }
  auto it = config_.find("Simulator." + key);
  if (it != config_.end()) return it->second;
  return std::nullopt;
}

// Applies one "Simulator." setting, with the prefix already removed. Values are checked before the
// world is changed, so a refused one leaves people and sensor as they were.
int32_t Engine::SetSimulator(const std::string& key, const std::string& value) {
  auto bad = [&](const std::string& why) {
    return Fail(nullptr, kBadConfigValue, "Simulator." + key + " = '" + value + "': " + why);
  };
  bool b = false;
  float f = 0;
  int i = 0;
  if (key == "Mode") {
    if (value == "stepped")
      stepped_ = true;
    else if (value == "realtime")
      stepped_ = false;
    else
      return bad("expected stepped or realtime");
    return kOk;
  }
  if (key == "People") {
    if (!ParseInt(value, i) || i < 0 || i > kMaxPeople) return bad("expected 0 to 6");
    while (!world_.People().empty()) world_.RemovePerson(world_.People().front().Id());
    // Rows of three facing the sensor, all in view: 2500 mm away, then 3500 mm.
    for (int k = 0; k < i; ++k) {
      // With five people the first row stands at x = -650, 0 and 650. The second has inRow = 2, so
      // its people stand at -400 and 400.
      const int id = world_.AddPerson();
      const int row = k / 3, inRow = std::min(3, i - row * 3), slot = k % 3;
      const float spacing = row == 0 ? 650.0f : 800.0f;
      const float x = (static_cast<float>(slot) - 0.5f * static_cast<float>(inRow - 1)) * spacing;
      world_.Find(id)->PlaceAt({x, 2500.0f + 1000.0f * static_cast<float>(row)});
    }
    return kOk;
  }
  if (key == "SensorHeight") {
    if (!ParseFloat(value, f) || f < 100 || f > 3000) return bad("expected 100 to 3000 mm");
    world_.SetSensorHeight(f);
    return kOk;
  }
  if (key == "SensorTilt") {
    if (!ParseFloat(value, f) || f < -45 || f > 45) return bad("expected -45 to 45 degrees");
    world_.SetTilt(f);
    return kOk;
  }
  if (key == "CameraJoint" || key == "Mirror" || key == "Disconnected") {
    if (!ParseBool(value, b)) return bad("expected 0 or 1");
    if (key == "CameraJoint")
      world_.SetReportCameraJoint(b);
    else if (key == "Mirror")
      world_.SetMirror(b);
    else
      disconnected_ = b;
    return kOk;
  }
  // The codes are only stored here; Run and Create return them later in place of starting up.
  if (key == "RunResult" || key == "DepthSensorCreateResult") {
    if (!ParseInt(value, i) || i < 0 || i > 255) return bad("expected a result code");
    (key == "RunResult" ? runResult_ : depthCreateResult_) = i;
    return kOk;
  }
  if (key == "Time" || key == "Frame" || key == "Controller.LastRecenter") return bad("read only");
  if (key.rfind("Controller.", 0) == 0) {
    std::string field = key.substr(11);
    if (field == "Present") {
      if (!ParseBool(value, b)) return bad("expected 0 or 1");
      controllerPresent_ = b;
      return kOk;
    }
    if (field == "Hand" || field == "Calibrate") {
      if (value == "left")
        controllerHand_ = 1;
      else if (value == "right")
        controllerHand_ = 2;
      else if (field == "Hand" || !value.empty())
        return bad("expected left or right");
      if (field == "Calibrate") StartScanning();
      return kOk;
    }
    if (field == "Press" || field == "Release" || field == "Click") {
      if (!ParseInt(value, i) || (i != 1 && i != 2 && i != 4 && i != 8))
        return bad("expected 1, 2, 4 or 8");
      if (buttonQueue_.size() + 2 > kMaxQueuedControllerEvents)
        return bad("too many queued button events");
      // Click passes both conditions and queues 2, then 1; Press queues only 2 and Release only 1.
      if (field != "Release") buttonQueue_.push_back({i, 2});
      if (field != "Press") buttonQueue_.push_back({i, 1});
      return kOk;
    }
    if (field == "Stick") {
      float xy[2];
      if (!ParseFloats(value, 2, xy)) return bad("expected x,y");
      stickX_ = std::clamp(xy[0], -1.0f, 1.0f);
      stickY_ = std::clamp(xy[1], -1.0f, 1.0f);
      return kOk;
    }
    return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
  }
  if (key.rfind("Person.", 0) == 0) {
    size_t dot = key.find('.', 7);
    int id = 0;
    // The highest id is the largest value that fits the 16-bit label image.
    if (dot == std::string::npos || !ParseInt(key.substr(7, dot - 7), id) || id < 1 || id > 65535)
      return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
    std::string field = key.substr(dot + 1);
    sim::Person* p = world_.Find(id);
    // Finds the person or adds one 1750 mm tall under this id, and answers null when six are
    // already there. It sets p as well, so the code after a successful call may use p. Callers
    // check their value first, so a bad one adds nobody.
    auto person = [&]() -> sim::Person* {
      if (!p) {
        if (static_cast<int>(world_.People().size()) >= kMaxPeople) return nullptr;
        world_.AddPerson(1750.0f, id);
        p = world_.Find(id);
      }
      return p;
    };
    if (field == "Activity") return bad("read only");
    if (field == "Present") {
      if (!ParseBool(value, b)) return bad("expected 0 or 1");
      // Removing somebody who is not there is answered with kOk as well.
      if (!b) {
        world_.RemovePerson(id);
        return kOk;
      }
      return person() ? kOk : bad("at most 6 people");
    }
    if (field == "Height") {
      if (!ParseFloat(value, f) || f < 500 || f > 2500) return bad("expected 500 to 2500 mm");
      glm::vec2 at{0, 2500};
      if (p) {
        // A new height means a new person under the same id. Only the place on the ground is
        // copied over, so a script has to be set after the height. The position is read before
        // RemovePerson, after which p must not be used.
        at = p->CurrentPose().ground;
        world_.RemovePerson(id);
      } else if (static_cast<int>(world_.People().size()) >= kMaxPeople) {
        return bad("at most 6 people");
      }
      world_.AddPerson(f, id);
      world_.Find(id)->PlaceAt(at);
      return kOk;
    }
    if (field == "Script") {
      std::string error;
      auto script = sim::Script::Parse(value, &error);
      if (!script) return bad(error);
      if (!person()) return bad("at most 6 people");
      p->SetScript(std::move(*script));
      // A step of zero seconds lets the new script set the pose now, without waiting for the next
      // frame.
      p->Step(0, world_.WorldFromSensor(), world_.Settings().sensorHeight, Sensor());
      return kOk;
    }
    if (field == "Position") {
      float xz[2];
      if (!ParseFloats(value, 2, xz)) return bad("expected x,z");
      if (!person()) return bad("at most 6 people");
      p->PlaceAt({xz[0], xz[1]});
      return kOk;
    }
    if (field == "LeftHand" || field == "RightHand" || field == "Torso") {
      // An empty value passes on no target at all, which differs from a target at 0,0,0.
      std::optional<glm::vec3> target;
      if (!Trim(value).empty()) {
        float v[3];
        if (!ParseFloats(value, 3, v)) return bad("expected x,y,z or nothing");
        target = glm::vec3(v[0], v[1], v[2]);
      }
      if (!person()) return bad("at most 6 people");
      if (field == "Torso")
        world_.SetTorsoTarget(id, target);
      else
        world_.SetHandTarget(id, field == "LeftHand" ? sim::Side::Left : sim::Side::Right, target);
      return kOk;
    }
    if (field == "LeftGrip" || field == "RightGrip") {
      // Likewise, an empty value passes on no grip, while 0 sets an open hand.
      std::optional<float> grip;
      if (!Trim(value).empty()) {
        if (!ParseFloat(value, f) || f < 0 || f > 1) return bad("expected 0 to 1 or nothing");
        grip = f;
      }
      if (!person()) return bad("at most 6 people");
      p->SetGrip(field == "LeftGrip" ? sim::Side::Left : sim::Side::Right, grip);
      return kOk;
    }
  }
  return Fail(nullptr, kConfigNotFound, "unknown key Simulator." + key);
}

void Engine::LoadCookies() {
  if (cookiesLoaded_) return;
  // Set before the file is opened, so a missing file is looked for once per start and not on every
  // access. Initialize clears the flag.
  cookiesLoaded_ = true;
  cookies_.clear();
  std::ifstream in(ConfigFolder() + "/" + kCookiesFile);
  if (!in) return;
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    if (!j.is_object()) return;
    for (auto& [k, v] : j.items())
      if (v.is_string() && k.rfind("Cookies.", 0) == 0) cookies_[k] = v.get<std::string>();
  } catch (const std::exception&) {
    cookies_.clear();  // an unreadable file counts as empty; the next write replaces it
  }
}

bool Engine::SaveCookies(std::string& error) {
  namespace fs = std::filesystem;
  std::string folder = ConfigFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder + ": " + ec.message();
    return false;
  }
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : cookies_) j[k] = v;
  std::string text = j.dump(2) + "\n";
  std::string path = folder + "/" + kCookiesFile;
  // Written beside the real file, as a rename works only within one file system, and named by
  // process id so that two programs do not write to the same one.
  std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + temp;
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    // write may take only part of the data, so the loop goes on from what is done.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // close is evaluated first, so the descriptor is released even if an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Writes a snapshot of people, sensor and modules as JSON. Visible and tracked come from the last
// frame built, while positions and activities are read from the world now.
int32_t Engine::InstancesJson(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return Fail(nullptr, kException, "no buffer for the instances");
  buffer[0] = '\0';
  using nlohmann::json;
  const sim::WorldSettings& s = world_.Settings();
  json people = json::array();
  for (const sim::Person& p : world_.People()) {
    std::array<glm::vec3, sim::kJointCount> pos;
    std::array<glm::mat3, sim::kJointCount> orient;
    p.WorldJoints(pos, orient);
    glm::vec3 torso = world_.ToSensor(pos[sim::kTorso] - glm::vec3(0, s.sensorHeight, 0));
    people.push_back({{"id", p.Id()},
                      {"height", p.Sizes().height},
                      {"present", p.Present()},
                      {"visible", users_.count(p.Id()) > 0},
                      {"tracked", tracked_.count(p.Id()) > 0},
                      {"torso", {torso.x, torso.y, torso.z}},
                      {"activity", ActivityName(p.CurrentActivity())}});
  }
  int counts[6] = {};
  // Indexed by the order of ModuleKind; the names further down follow the same order and have to
  // change with it.
  for (auto& m : modules_) ++counts[static_cast<int>(m->kind)];
  json j = {{"engine", "velkora simulator"},
            {"mode", stepped_ ? "stepped" : "realtime"},
            {"running", running_},
            {"frame", frame_},
            {"time", world_.Time()},
            {"sensor",
             {{"xres", s.sensor.width},
              {"yres", s.sensor.height},
              {"fps", s.sensor.fps},
              {"hfov", s.sensor.hfov},
              {"heightMm", s.sensorHeight},
              {"tiltDegrees", s.tiltDegrees},
              {"mirror", s.mirror},
              {"connected", !disconnected_},
              {"cameraJoint", s.reportCameraJoint}}},
            {"modules",
             {{"depth", counts[0]},
              {"color", counts[1]},
              {"user", counts[2]},
              {"skeleton", counts[3]},
              {"hand", counts[4]},
              {"gesture", counts[5]}}},
            {"people", people}};
  std::string text = j.dump();
  // A cut JSON text could not be parsed, so the buffer stays empty when the text does not fit.
  if (text.size() + 1 > static_cast<size_t>(size))
    return Fail(nullptr, kException, "the instances do not fit the buffer");
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return kOk;
}

// Gives the module's last message, or the engine's for a null module. Unlike config values, a long
// message is cut: a buffer of 10 gets 9 characters and the terminator.
void Engine::ExceptionMessage(Module* module, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  const std::string& text = module ? module->lastError : lastError_;
  size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int32_t Engine::ExceptionType(Module* module) { return module ? module->lastCode : lastCode_; }

// ---------------------------------------------------------------------------------------
// Simulated controller.

void Engine::StartScanning() {
  if (controllerPresent_) {
    // During a calibration this starts the run again from 0 %.
    calibrationStep_ = 0;
  } else if (calibrationQueue_.size() < kMaxQueuedControllerEvents) {
    calibrationQueue_.push_back({-1, 0.0f});
  }
}

void Engine::Stick(float* x, float* y) const {
  if (x) *x = stickX_;
  if (y) *y = stickY_;
}

void Engine::Recenter(int32_t userId, float angle, float yaw) {
  std::ostringstream out;
  // Nine significant digits are enough to read back exactly the same float.
  out.precision(9);
  out << userId << "," << angle << "," << yaw;
  lastRecenter_ = out.str();
  ++counters_["recenterCalls"];
}

void Engine::DeliverController() {
  if (calibrationStep_ >= 0) {
    // The hand is read at every step, so changing it in the middle of a run shows in the remaining
    // reports.
    calibrationQueue_.push_back({controllerHand_, calibrationStep_ * 10.0f});
    if (++calibrationStep_ > 10) calibrationStep_ = -1;
  }
  // Handlers may queue more; those wait for the next update.
  auto buttons = std::exchange(buttonQueue_, {});
  auto calibration = std::exchange(calibrationQueue_, {});
  for (auto [button, event] : buttons)
    if (buttonCallback_) buttonCallback_(button, event);
  for (auto [hand, progress] : calibration)
    if (calibrationCallback_) calibrationCallback_(hand, progress);
}

// The first three names are counted from the live lists, so ResetCounters does not affect them. A
// name never counted reads 0, and looking it up adds no entry.
int64_t Engine::Counter(const std::string& name) {
  if (name == "liveDataItems") return static_cast<int64_t>(live_.size());
  if (name == "registeredCallbacks") return static_cast<int64_t>(registrations_.size());
  if (name == "liveModules") return static_cast<int64_t>(modules_.size());
  auto it = counters_.find(name);
  return it == counters_.end() ? 0 : it->second;
}

void Engine::ResetCounters() { counters_.clear(); }

}  // namespace velkorasim
