/*
 * Samples keyframed clips, moves playback time, writes poses to nodes and sends the events passed
 * on the way. In a frame, Animate walks the registered components, and a controller or player
 * hands its scaled time step to its own ClipPlayback, which collects the crossed events and then
 * poses the nodes; the messages go out last. A controller first lets its transitions pick the
 * state, while a player runs one named clip until it ends or is stopped. Both register themselves
 * in Awake, without which Animate does not reach them.
 */
#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace cr {

namespace {

// A single advance crosses at most this many passes of a looping clip, so a huge time
// step cannot fire events without end.
constexpr int kMaxPassesPerAdvance = 64;

// Needs at least one key, and keys sorted by time, since the search is binary. Callers handle the
// empty list.
template <class T, class Mix>
T SampleKeys(const std::vector<Keyframe<T>>& keys, float t, Mix mix) {
  if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key later than t, so the one before it is at or before t. The two early
  // returns guarantee that both exist. With keys at 0 and 1.2 and t = 0.3, f is 0.25.
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const Keyframe<T>& k) { return v < k.time; });
  auto prev = next - 1;
  float span = next->time - prev->time;
  float f = span > 0 ? (t - prev->time) / span : 1.0f;
  return mix(prev->value, next->value, f);
}

}  // namespace

// ---------------------------------------------------------------- clips

AnimationTrack& AnimationClip::Track(std::string_view path) {
  for (AnimationTrack& t : tracks) {
    if (t.path == path) return t;
  }
  // The returned reference points into the vector, so adding another path later may invalidate it.
  tracks.push_back(AnimationTrack{std::string(path), {}, {}, {}});
  return tracks.back();
}

AnimationClip& AnimationClip::AddEvent(float time, std::string function, MessageArg arg) {
  AnimationEvent e{time, std::move(function), std::move(arg)};
  // Keeps events sorted by time, which the firing order in Advance relies on. Events with equal
  // times stay in the order they were added.
  auto at = std::upper_bound(events.begin(), events.end(), time,
                             [](float v, const AnimationEvent& x) { return v < x.time; });
  events.insert(at, std::move(e));
  return *this;
}

Vec3 AnimationClip::Sample(const std::vector<Keyframe<Vec3>>& keys, float time) {
  if (keys.empty()) return Vec3(0);
  return SampleKeys(keys, time, [](Vec3 a, Vec3 b, float f) { return a + (b - a) * f; });
}

Quat AnimationClip::Sample(const std::vector<Keyframe<Quat>>& keys, float time) {
  if (keys.empty()) return kIdentity;
  return SampleKeys(keys, time, [](Quat a, Quat b, float f) { return SlerpUnclamped(a, b, f); });
}

// ---------------------------------------------------------------- playback

float ClipPlayback::length() const { return clip_ ? std::max(clip_->length, 0.0f) : 0.0f; }

// A clip without length counts as finished (1), which also avoids dividing by zero and lets an
// exit time of 1 pass at once.
float ClipPlayback::normalizedTime() const {
  float len = length();
  return len > 0 ? time_ / len : 1.0f;
}

void ClipPlayback::Start(ClipRef clip, float normalizedTime) {
  // The cached nodes match the clip's tracks by index, so they are kept on a restart of the same
  // clip and dropped for another.
  if (clip_ != clip) targets_.clear();
  clip_ = std::move(clip);
  float len = length();
  // Turns the fraction into seconds: 0.5 of a 1.2 second clip starts at 0.6. An infinite or NaN
  // start falls back to the beginning.
  time_ = std::isfinite(normalizedTime) ? normalizedTime * len : 0.0f;
  fromStart_ = time_ == 0.0f;
}

void ClipPlayback::Advance(float dt, std::vector<const AnimationEvent*>& fired) {
  if (!clip_) return;
  float prev = time_;
  time_ += dt;
  // Taken once and cleared, so events at time 0 fire on the first advance after a start, even when
  // dt is 0, and not again on the next.
  bool inclusive = fromStart_;
  fromStart_ = false;
  if (!(dt > 0.0f) && !inclusive) return;
  float len = length();
  const auto& events = clip_->events;
  if (events.empty()) return;
  // The start of the step is normally excluded and its end included, so an event on the border of
  // two steps fires once. With steps 0.5 to 1.0 and 1.0 to 1.5, an event at 1.0 belongs to the
  // first.
  auto crossed = [&](float t) { return (inclusive ? t >= prev : t > prev) && t <= time_; };
  // A looping clip without length also takes this path, because the pass numbers below divide by
  // len. Clamping makes an event marked past the end fire at the end.
  if (!clip_->loop || len <= 0.0f) {
    for (const AnimationEvent& e : events) {
      if (crossed(std::clamp(e.time, 0.0f, len))) fired.push_back(&e);
    }
    return;
  }
  // Time is not wrapped, so each pass shifts the events by one length. With len 2 and a step from
  // 1.5 to 4.5, passes 0 to 2 are tried; an event at 1 falls at 1, 3 and 5, and only 3 fires.
  int firstPass = static_cast<int>(std::floor(prev / len));
  int lastPass = static_cast<int>(std::floor(time_ / len));
  // Passes beyond the cap lose their events, though time_ has already moved the full distance.
  lastPass = std::min(lastPass, firstPass + kMaxPassesPerAdvance);
  for (int pass = firstPass; pass <= lastPass; ++pass) {
    for (const AnimationEvent& e : events) {
      float t = pass * len + std::clamp(e.time, 0.0f, len);
      if (crossed(t)) fired.push_back(&e);
    }
  }
}

void ClipPlayback::Apply(Node& root) {
  if (!clip_) return;
  float len = length();
  float t = time_;
  if (clip_->loop && len > 0) {
    t = std::fmod(t, len);
    // fmod keeps the sign of the time, so playing backwards gives negatives: -0.5 in a clip of
    // length 2 becomes 1.5.
    if (t < 0) t += len;
  } else {
    t = std::clamp(t, 0.0f, len);
  }
  const auto& tracks = clip_->tracks;
  targets_.resize(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    const AnimationTrack& track = tracks[i];
    Node* target = targets_[i].Get();
    // Found nodes are cached; a path that matched nothing, or a reference that has become null, is
    // looked up again on the next Apply.
    if (!target) {
      target = track.path.empty() ? &root : root.FindChild(track.path);
      targets_[i] = target;
    }
    if (!target) continue;
    Transform& tr = target->transform();
    // A channel without keys is left as the node has it; sampling it would write a zero position
    // or scale, or the identity rotation.
    if (!track.position.empty()) tr.SetLocalPosition(AnimationClip::Sample(track.position, t));
    if (!track.rotation.empty()) tr.SetLocalRotation(AnimationClip::Sample(track.rotation, t));
    if (!track.scale.empty()) tr.SetLocalScale(AnimationClip::Sample(track.scale, t));
  }
}

// ---------------------------------------------------------------- controller

void AnimationController::Awake() {
  AnimationSystem::Of(engine()).Register(*this);
  // A state entered by Play before waking is kept. Otherwise the default state starts, or the
  // first one if the default is not found.
  if (current_ < 0 && !states_.empty()) {
    State* s = FindState(defaultState_);
    Enter(s ? *s : states_.front(), 0);
  }
}

void AnimationController::AddState(std::string name, ClipRef clip, float stateSpeed) {
  if (FindState(name))
    throw std::invalid_argument("AnimationController: state \"" + name + "\" exists");
  states_.push_back(State{std::move(name), std::move(clip), stateSpeed});
  if (defaultState_.empty()) defaultState_ = states_.front().name;
  // Covers states added after waking: Awake had nothing to enter then, so the first state starts
  // here.
  if (current_ < 0 && awake()) Enter(states_.front(), 0);
}

void AnimationController::SetDefaultState(std::string_view name) {
  if (!FindState(name))
    throw std::invalid_argument("AnimationController: no state \"" + std::string(name) + "\"");
  defaultState_ = std::string(name);
}

void AnimationController::AddParameter(std::string name, ParameterType type, float defaultValue) {
  for (Parameter& p : params_) {
    // Declaring a name again replaces its type and resets its value instead of adding a second
    // entry.
    if (p.name == name) {
      p.type = type;
      p.value = defaultValue;
      return;
    }
  }
  params_.push_back(Parameter{std::move(name), type, defaultValue});
}

void AnimationController::AddTransition(StateTransition t) { transitions_.push_back(std::move(t)); }

AnimationController::State* AnimationController::FindState(std::string_view name) {
  for (State& s : states_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}
const AnimationController::State* AnimationController::FindState(std::string_view name) const {
  for (const State& s : states_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const AnimationController::Parameter* AnimationController::FindParam(std::string_view name) const {
  for (const Parameter& p : params_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// The type matters only when the parameter is added; an existing one keeps its declared type. The
// pointer is good until the next parameter is added.
AnimationController::Parameter* AnimationController::Param(std::string_view name,
                                                           ParameterType type) {
  for (Parameter& p : params_) {
    if (p.name == name) return &p;
  }
  // An unknown parameter is added, with one warning, so a scene that forgot it still runs.
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    LogWarning("{}/AnimationController: parameter \"{}\" does not exist; added", node().name(),
               name);
  }
  params_.push_back(Parameter{std::string(name), type, 0});
  return &params_.back();
}

void AnimationController::SetBool(std::string_view n, bool v) {
  // All parameter types share one float value, with 1 for true or a set trigger and 0 for false,
  // so conditions can compare them alike.
  Param(n, ParameterType::Bool)->value = v ? 1.0f : 0.0f;
}
bool AnimationController::GetBool(std::string_view n) const {
  const Parameter* p = FindParam(n);
  return p && p->value != 0.0f;
}
void AnimationController::SetInteger(std::string_view n, int v) {
  Param(n, ParameterType::Int)->value = static_cast<float>(v);
}
int AnimationController::GetInteger(std::string_view n) const {
  const Parameter* p = FindParam(n);
  return p ? static_cast<int>(p->value) : 0;
}
void AnimationController::SetFloat(std::string_view n, float v) {
  Param(n, ParameterType::Float)->value = v;
}
float AnimationController::GetFloat(std::string_view n) const {
  const Parameter* p = FindParam(n);
  return p ? p->value : 0.0f;
}
void AnimationController::SetTrigger(std::string_view n) {
  Param(n, ParameterType::Trigger)->value = 1.0f;
}
void AnimationController::ResetTrigger(std::string_view n) {
  Param(n, ParameterType::Trigger)->value = 0.0f;
}
bool AnimationController::HasParameter(std::string_view n) const { return FindParam(n) != nullptr; }

bool AnimationController::HasState(std::string_view state) const {
  return FindState(state) != nullptr;
}

float AnimationController::StateSpeed(std::string_view state) const {
  const State* s = FindState(state);
  return s ? s->speed : 0.0f;
}

void AnimationController::SetStateSpeed(std::string_view state, float stateSpeed) {
  // Advance reads the speed at each step, so a change to the running state counts from its next
  // step.
  if (State* s = FindState(state)) s->speed = stateSpeed;
}

void AnimationController::Enter(State& state, float normalizedTime) {
  // Works out the index from the address, so the state must be an element of states_. An index
  // survives growth of the vector, where a pointer would not.
  current_ = static_cast<int>(&state - states_.data());
  playback_.Start(state.clip, normalizedTime);
}

void AnimationController::Play(std::string_view state, float normalizedTime) {
  State* s = FindState(state);
  if (!s) {
    LogWarning("{}/AnimationController: no state \"{}\" to play", node().name(), state);
    return;
  }
  Enter(*s, normalizedTime);
}

void AnimationController::Play(std::string_view state) {
  // Makes repeated calls harmless to a running state; the overload with a time restarts it even
  // when it is current.
  if (current_ >= 0 && states_[current_].name == state) return;
  Play(state, 0.0f);
}

AnimatorStateInfo AnimationController::GetCurrentStateInfo() const {
  AnimatorStateInfo info;
  if (current_ < 0) return info;
  const State& s = states_[current_];
  info.name = s.name;
  info.normalizedTime = playback_.normalizedTime();
  info.length = playback_.length();
  info.speed = s.speed;
  info.loop = s.clip && s.clip->loop;
  return info;
}

// All conditions must hold, and an empty list does. A missing parameter reads as 0, so IfNot
// succeeds on it. The exit time is compared with unwrapped time: for length 2 and exitTime 0.75 it
// is met from 1.5 seconds on, in later passes too.
bool AnimationController::ConditionsHold(const StateTransition& t) const {
  for (const TransitionCondition& c : t.conditions) {
    const Parameter* p = FindParam(c.parameter);
    float v = p ? p->value : 0.0f;
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If:
        ok = v != 0.0f;
        break;
      case ConditionMode::IfNot:
        ok = v == 0.0f;
        break;
      case ConditionMode::Greater:
        ok = v > c.threshold;
        break;
      case ConditionMode::Less:
        ok = v < c.threshold;
        break;
      case ConditionMode::Equals:
        ok = v == c.threshold;
        break;
      case ConditionMode::NotEqual:
        ok = v != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  if (t.hasExitTime && playback_.normalizedTime() < t.exitTime) return false;
  return true;
}

// Clears just the triggers this transition names, and runs only once it is taken, so a trigger set
// early waits for a transition that uses it.
void AnimationController::ConsumeTriggers(const StateTransition& t) {
  for (const TransitionCondition& c : t.conditions) {
    for (Parameter& p : params_) {
      if (p.name == c.parameter && p.type == ParameterType::Trigger) p.value = 0.0f;
    }
  }
}

void AnimationController::EvaluateTransitions() {
  if (current_ < 0) return;
  const std::string& now = states_[current_].name;
  // Transitions from any state come first, then those of the current state.
  for (int pass = 0; pass < 2; ++pass) {
    // Within a pass the transition added first wins, and at most one is taken per step. A target
    // that does not exist is skipped.
    for (const StateTransition& t : transitions_) {
      bool any = t.from.empty();
      if ((pass == 0) != any) continue;
      if (!any && t.from != now) continue;
      if (t.to == now && !t.canTransitionToSelf) continue;
      State* target = FindState(t.to);
      if (!target || !ConditionsHold(t)) continue;
      ConsumeTriggers(t);
      Enter(*target, 0.0f);
      return;
    }
  }
}

void AnimationController::Advance(float dt) {
  if (current_ < 0) return;
  // Comes before time moves, so a newly entered state is advanced and posed in this same step.
  EvaluateTransitions();
  std::vector<const AnimationEvent*> fired;
  ClipRef keep = playback_.clip();  // events stay valid even if a handler swaps states
  // The speeds multiply: dt 0.02 with speed 2 and state speed 0.5 moves the clip by 0.02. A
  // negative product plays backwards.
  playback_.Advance(dt * speed * states_[current_].speed, fired);
  playback_.Apply(node());
  // A handler may destroy the node and this controller with it, so the loop uses locals only and
  // checks the node before each message.
  Ref<Node> self(&node());
  for (const AnimationEvent* e : fired) {
    if (!self) break;
    self->SendMessage(e->function, e->arg);
  }
}

// ---------------------------------------------------------------- player

void AnimationPlayer::Awake() {
  AnimationSystem::Of(engine()).Register(*this);
  if (playAutomatically && playing_ < 0 && !clips_.empty()) Play();
}

void AnimationPlayer::AddClip(ClipRef clip, std::string name) {
  if (!clip) throw std::invalid_argument("AnimationPlayer::AddClip: no clip");
  if (name.empty()) name = clip->name;
  for (ClipState& s : clips_) {
    if (s.name == name) {
      // Replaces the clip but keeps the entry's speed. A playback already running holds the old
      // clip until Play is called again.
      s.clip = std::move(clip);
      return;
    }
  }
  clips_.push_back(ClipState{std::move(name), std::move(clip), 1.0f});
}

AnimationPlayer::ClipState* AnimationPlayer::GetState(std::string_view name) {
  for (ClipState& s : clips_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

bool AnimationPlayer::Play() {
  if (clips_.empty()) return false;
  return Play(clips_.front().name);
}

bool AnimationPlayer::Play(std::string_view name) {
  ClipState* s = GetState(name);
  if (!s) return false;
  playing_ = static_cast<int>(s - clips_.data());
  playback_.Start(s->clip, 0.0f);
  return true;
}

// Leaves the pose and the playback time as they are; Advance then does nothing until the next
// Play.
void AnimationPlayer::Stop() { playing_ = -1; }

bool AnimationPlayer::isPlaying() const {
  if (playing_ < 0) return false;
  const ClipRef& c = playback_.clip();
  return c && (c->loop || playback_.time() < playback_.length());
}

bool AnimationPlayer::IsPlaying(std::string_view name) const {
  return isPlaying() && clips_[playing_].name == name;
}

void AnimationPlayer::Advance(float dt) {
  // Tests playing_ rather than isPlaying(), so a clip without length still gets one step to write
  // its pose and fire its events.
  if (playing_ < 0) return;
  std::vector<const AnimationEvent*> fired;
  ClipRef keep = playback_.clip();
  playback_.Advance(dt * clips_[playing_].speed, fired);
  playback_.Apply(node());
  // Settled before the messages go out, so a handler sees the clip as ended and can start another;
  // after the loop this player may no longer exist.
  if (!isPlaying()) playing_ = -1;  // a clip that ran out stops, keeping its last pose
  Ref<Node> self(&node());
  for (const AnimationEvent* e : fired) {
    if (!self) break;
    self->SendMessage(e->function, e->arg);
  }
}

// ---------------------------------------------------------------- system

AnimationSystem& AnimationSystem::Of(Engine& engine) {
  if (auto* s = engine.GetSystem<AnimationSystem>()) return *s;
  return engine.AddSystem<AnimationSystem>();
}

void AnimationSystem::Register(Component& animated) { animated_.emplace_back(&animated); }

void AnimationSystem::Animate(Engine& engine, float deltaTime) {
  // Dead entries are removed before the loop, as erasing inside it would shift the indices.
  std::erase_if(animated_, [](const Ref<Component>& r) { return !r; });
  // Components added by an event wait for the next frame.
  const size_t n = animated_.size();
  // Walks by index because a handler may wake a new component, whose Register can reallocate the
  // vector. One destroyed earlier in the frame reads as null and is skipped.
  for (size_t i = 0; i < n; ++i) {
    Component* c = animated_[i].Get();
    if (!c || !c->isActiveAndEnabled()) continue;
    engine.Guard(*c, [&] {
      if (auto* ctl = dynamic_cast<AnimationController*>(c))
        ctl->Advance(deltaTime);
      else if (auto* p = dynamic_cast<AnimationPlayer*>(c))
        p->Advance(deltaTime);
    });
  }
}

}  // namespace cr
