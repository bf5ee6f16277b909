#pragma once
// Animation: clips of keyframed local position / rotation / scale tracks of the nodes
// below an animated node, with events at marked times; a controller with named states,
// parameters and transitions; and a simple player for single clips. Clips are built in
// code:
//
//   auto clip = std::make_shared<cr::AnimationClip>();
//   clip->name = "dead1"; clip->length = 1.2f;
//   clip->Track("Body").rotation = {{0, cr::kIdentity}, {1.2f, cr::Euler(90, 0, 0)}};
//   clip->AddEvent(1.2f, "MonkeyDeathethect");
//   auto& anim = node.AddComponent<cr::AnimationController>();
//   anim.AddState("walk", walkClip);  // the first state is the default
//   anim.AddState("dead1", clip);
//   anim.AddParameter("dead", cr::ParameterType::Bool);
//   anim.AddTransition({.to = "dead1", .conditions = {{"dead", cr::ConditionMode::If}}});
//
// An event calls the message of that name (Behaviour::RegisterMessage) on every behaviour
// of the animated node, once per pass of the clip when its time is crossed. Controllers
// and players advance in the frame's animation step by the frame time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace cr {

template <class T>
struct Keyframe {
  float time = 0;
  T value{};
};

struct AnimationTrack {
  std::string path;  // node below the animated node, "a/b" for deeper; empty: the node itself
  std::vector<Keyframe<Vec3>> position;
  std::vector<Keyframe<Quat>> rotation;
  std::vector<Keyframe<Vec3>> scale;
};

struct AnimationEvent {
  float time = 0;
  std::string function;
  MessageArg arg;
};

class AnimationClip {
 public:
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;

  // The track of a path, added when missing.
  AnimationTrack& Track(std::string_view path);
  AnimationClip& AddEvent(float time, std::string function, MessageArg arg = {});

  // Linear between keys (spherical for rotations); held before the first and after the last.
  static Vec3 Sample(const std::vector<Keyframe<Vec3>>& keys, float time);
  static Quat Sample(const std::vector<Keyframe<Quat>>& keys, float time);
};
using ClipRef = std::shared_ptr<const AnimationClip>;

// One clip being played on a node: unwrapped time, events crossed, pose written.
class ClipPlayback {
 public:
  void Start(ClipRef clip, float normalizedTime);
  // Moves time on by dt (negative goes back, firing nothing); appends the events whose
  // marked times were crossed, in order.
  void Advance(float dt, std::vector<const AnimationEvent*>& fired);
  void Apply(Node& root);
  float time() const { return time_; }
  float normalizedTime() const;  // 1.5: half way through the second pass
  float length() const;
  const ClipRef& clip() const { return clip_; }

 private:
  ClipRef clip_;
  float time_ = 0;
  bool fromStart_ = false;  // the next advance also fires events at exactly the start
  std::vector<Ref<Node>> targets_;
};

enum class ParameterType { Float, Int, Bool, Trigger };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct StateTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<TransitionCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;  // normalised time of the source state
  bool canTransitionToSelf = false;
};

struct AnimatorStateInfo {
  std::string name;
  float normalizedTime = 0;
  float length = 0;
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

class AnimationController : public Component {
  CR_TYPE_NAME(AnimationController)
 public:
  float speed = 1.0f;

  // ---- building (scenes and templates)
  void AddState(std::string name, ClipRef clip, float stateSpeed = 1.0f);
  void SetDefaultState(std::string_view name);
  void AddParameter(std::string name, ParameterType type, float defaultValue = 0);
  void AddTransition(StateTransition transition);

  // ---- playing
  // Jumps to the state at a normalised time (0 start, 1 end).
  void Play(std::string_view state, float normalizedTime);
  // Starts the state from its beginning, unless it is the current state already.
  void Play(std::string_view state);
  bool HasState(std::string_view state) const;
  AnimatorStateInfo GetCurrentStateInfo() const;
  float StateSpeed(std::string_view state) const;
  void SetStateSpeed(std::string_view state, float stateSpeed);

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // One animation step: transitions, time, pose, then events.
  void Advance(float dt);

  void Awake() override;

 private:
  struct State {
    std::string name;
    ClipRef clip;
    float speed = 1;
  };
  struct Parameter {
    std::string name;
    ParameterType type;
    float value = 0;
  };
  State* FindState(std::string_view name);
  const State* FindState(std::string_view name) const;
  Parameter* Param(std::string_view name, ParameterType type);
  const Parameter* FindParam(std::string_view name) const;
  bool ConditionsHold(const StateTransition& t) const;
  void ConsumeTriggers(const StateTransition& t);
  void Enter(State& state, float normalizedTime);
  void EvaluateTransitions();

  std::vector<State> states_;
  std::vector<Parameter> params_;
  std::vector<StateTransition> transitions_;
  std::string defaultState_;
  int current_ = -1;
  ClipPlayback playback_;
  std::vector<std::string> warned_;
};

// Plays single clips by name.
class AnimationPlayer : public Component {
  CR_TYPE_NAME(AnimationPlayer)
 public:
  struct ClipState {
    std::string name;
    ClipRef clip;
    float speed = 1.0f;
    float length() const { return clip ? clip->length : 0.0f; }
  };

  bool playAutomatically = true;  // the first clip starts when the player wakes

  void AddClip(ClipRef clip, std::string name = "");
  ClipState* GetState(std::string_view name);
  ClipState* operator[](std::string_view name) { return GetState(name); }
  // Plays the clip from its start (the first clip when no name is given); false if absent.
  bool Play();
  bool Play(std::string_view name);
  void Stop();
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  float normalizedTime() const { return playback_.normalizedTime(); }

  void Advance(float dt);
  void Awake() override;

 private:
  std::vector<ClipState> clips_;
  int playing_ = -1;
  ClipPlayback playback_;
};

class AnimationSystem : public EngineSystem {
 public:
  static AnimationSystem& Of(Engine& engine);
  std::string_view Name() const override { return "Animation"; }
  void Animate(Engine& engine, float deltaTime) override;
  void Register(Component& animated);

 private:
  std::vector<Ref<Component>> animated_;
};

}  // namespace cr
