// Frame building: one sensor frame of the simulated world turned into the engine's items
// (images, users, skeletons, hands, gestures, user states, issues) and its events.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "sim/engine/engine.h"

namespace velkorasim {
namespace {

constexpr const char* kSensorIssueName = "SensorDisconnected";
constexpr float kWaveSeconds = 1.0f;  // waving this long is recognised

enum UserStateType : int32_t { kAbsent = 0, kInScene = 1, kActive = 2 };
// The values double as indices into UserMemory::progress and as the types listed in each gesture
// state entry, so a new gesture also needs room in that array and a higher loop bound in
// BuildFrameData.
enum GestureType : int32_t { kWaving = 0, kSwipeLeft, kSwipeRight, kSwipeUp, kSwipeDown, kPush };

// The gesture an activity shows, and how much of it has to pass before it is recognised.
std::optional<std::pair<int32_t, float>> GestureOf(sim::Activity a, float length) {
  using A = sim::Activity;
  // Swipes count after 80 % of their length and a punch after half of it: a swipe of 1 s is
  // recognised at 0.8 s, a punch of 1 s at 0.5 s. A wave has a fixed threshold, whatever its
  // length.
  switch (a) {
    case A::Wave:
      return std::pair{kWaving, kWaveSeconds};
    case A::SwipeLeft:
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

}  // namespace

// Moves the world on by one sensor period and raises the frame number before building, because
// BuildFrameData derives the timestamp from frame_ and reads the people as they stand after the
// step.
void Engine::ProduceFrame() {
  world_.Step(1.0f / Sensor().fps);
  ++frame_;
  BuildFrameData();
}

// Builds the items for the world as it stands, without advancing it. Changes are found by
// comparing the visible people with users_, which carries each person's state from frame to frame.
void Engine::BuildFrameData() {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  const sim::SensorModel& sensor = Sensor();
  // Microseconds, multiplied before dividing so that rounding does not add up: at 30 frames per
  // second, frame 1 gives 33333 and frame 2 gives 66666.
  const uint64_t timestamp = frame_ * 1000000ull / sensor.fps;
  // Events belong to one frame. They are cleared ahead of the disconnect return, so a frame
  // without a sensor does not repeat the previous frame's events.
  newUsers_.clear();
  lostUsers_.clear();
  haveGestures_ = haveStateChanges_ = false;

  auto issues = new IssueItem;
  issues->timestamp = timestamp;
  issues->frameId = frame_;
  // Only the issues item is replaced here. users_ and tracked_ stay as they were, so people still
  // in view after a reconnect are not announced as new.
  if (disconnected_) {
    issues->sensorIssue = kSensorIssueName;
    ReplaceLatest(DataKind::Issues, issues);
    return;
  }

  // Images: only those a module wants (the others are drawn if a module asks for them).
  const Images images = MakeImages(WantsImage(ModuleKind::Depth, CallbackKind::DepthUpdate),
                                   WantsImage(ModuleKind::Color, CallbackKind::ColorUpdate),
                                   WantsImage(ModuleKind::User, CallbackKind::UserUpdate));
  DepthItem* depth = images.depth;
  ColorItem* color = images.color;
  UserItem* user = images.user;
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
    // Indexing creates the entry for an unknown id. Someone who left was erased below, so coming
    // back counts as new and starts in kInScene again.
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
      // erase returns the next valid iterator, which is why only the other branch increments.
      it = users_.erase(it);
    } else {
      ++it;
    }
  }
  tracked_.clear();
  // The set is ordered, so the lowest ids get the slots: with ids 1, 3 and 5, autoTracking on and
  // numActiveUsers 2, users 1 and 3 are tracked. Ids that may not be tracked use up no slot.
  for (int32_t id : visible) {
    if (static_cast<int>(tracked_.size()) >= numActiveUsers) break;
    if (autoTracking || startedUsers.count(id)) tracked_.insert(id);
  }

  // Skeletons and hands of the tracked users.
  auto t2 = Clock::now();
  SkeletonItem* skel = HasModule(ModuleKind::Skeleton) ? new SkeletonItem : nullptr;
  HandItem* hands = HasModule(ModuleKind::Hand) ? new HandItem : nullptr;
  for (const sim::SimSkeleton& s : skeletons) {
    if (!tracked_.count(s.id)) continue;
    if (skel) {
      SkeletonItem::Entry e{};
      e.id = s.id;
      for (int j = 0; j < sim::kJointCount; ++j) {
        const sim::SimJoint& sj = s.joints[j];
        JointRecord& r = e.joints[j];
        r.type = sj.type;
        r.confidence = sj.confidence;
        r.realX = sj.real.x;
        r.realY = sj.real.y;
        r.realZ = sj.real.z;
        r.projX = sj.proj.x;
        r.projY = sj.proj.y;
        r.projZ = sj.proj.z;
        // The source is indexed column first and the record is stored row by row, so
        // orientation[1] comes from orient[1][0].
        for (int row = 0; row < 3; ++row)
          for (int col = 0; col < 3; ++col) r.orientation[row * 3 + col] = sj.orient[col][row];
      }
      skel->skeletons.push_back(e);
    }
    if (hands) {
      const sim::Person* person = world_.Find(s.id);
      auto hand = [&](int joint, int side) {
        HandContentRecord c{};
        const sim::SimJoint& j = s.joints[joint];
        // A hand with low confidence is reported at -1, -1 with no click, no pressure and a zero
        // real position.
        if (j.confidence <= 0.5f) {
          c.x = c.y = -1.0f;
          return c;
        }
        float grip = person ? person->CurrentPose().grip[side] : 0.0f;
        c.x = j.proj.x;
        c.y = j.proj.y;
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
    // A new activity, another script segment or a time that jumps back means a fresh gesture. The
    // last two tests let the same activity, done twice in a row, be reported twice.
    if (a != m.lastActivity || person->SegmentIndex() != m.lastSegment || t < m.lastActivityTime) {
      m.reported = false;
      m.progress.fill(0);
    }
    m.lastActivity = a;
    m.lastSegment = person->SegmentIndex();
    m.lastActivityTime = t;
    if (auto g = GestureOf(a, person->ActivityLength())) {
      // The lower bound keeps an activity of zero length from dividing by zero. For a punch of 1
      // s, need is 0.5, so t = 0.25 gives progress 50.
      float need = std::max(g->second, 1e-3f);
      int32_t progress = static_cast<int32_t>(std::min(100.0f, 100.0f * t / need));
      m.progress[g->first] = progress;
      // reported limits a gesture to one event per performance. It is set only while
      // gestureControl is on, so switching that on during a completed gesture still reports it;
      // progress is updated either way.
      if (progress >= 100 && !m.reported && gestureControl) {
        m.reported = true;
        gestures->gestures.push_back({id, g->first});
        if (g->first == kWaving && m.state != kActive) {
          m.state = kActive;
          stateChanges->changes.push_back({id, kActive});
        }
      }
    }
    GestureStateItem::Entry e;
    e.state = {id, m.state};
    for (int32_t type = 0; type < 6; ++type) e.states.push_back({type, m.progress[type]});
    states->users.push_back(std::move(e));
  }
  // Read while the items are still owned here, since they are handed over or deleted below.
  haveGestures_ = !gestures->gestures.empty();
  haveStateChanges_ = !stateChanges->changes.empty();
  auto t4 = Clock::now();

  // Issues.
  for (const sim::SimUser& u : simUsers)
    issues->users[u.id] = {u.occlusion > 0.2f, u.touchesLeft, u.touchesRight, u.touchesTop};

  auto ms = [](auto a, auto b) { return std::chrono::duration<float, std::milli>(b - a).count(); };
  float render = ms(t0, t1);
  // Skeleton and hand share one loop and so get the same time, which also includes the user step
  // from t1.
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

  // A null item was not built this frame, and the previous latest one then stays in place.
  if (depth) ReplaceLatest(DataKind::Depth, depth);
  if (color) ReplaceLatest(DataKind::Color, color);
  if (user) ReplaceLatest(DataKind::User, user);
  if (skel) ReplaceLatest(DataKind::Skeleton, skel);
  if (hands) ReplaceLatest(DataKind::Hand, hands);
  bool gestureModule = HasModule(ModuleKind::Gesture);
  if (gestureModule) {
    ReplaceLatest(DataKind::Gestures, gestures);
    ReplaceLatest(DataKind::StateChanges, stateChanges);
    ReplaceLatest(DataKind::GestureStates, states);
  } else {
    // These three are built in every connected frame because the user states and event flags
    // depend on the same pass; without a gesture module nobody takes them over, so they are freed
    // here.
    delete gestures;
    delete stateChanges;
    delete states;
  }
  ReplaceLatest(DataKind::Issues, issues);
}

}  // namespace velkorasim
