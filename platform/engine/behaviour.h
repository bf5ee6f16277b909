#pragma once
// Behaviours: components with per-frame callbacks, routines, contact callbacks and named
// messages. Public fields are a behaviour's settings; a scene or template builder sets
// them right after AddComponent, before Awake runs.
//
// Callback order of one frame (see Engine::RunFrame for the steps):
//   Start (once, before the first FixedUpdate or Update, whichever comes first)
//   FixedUpdate (per physics step) -> contacts -> Update -> LateUpdate
// Only behaviours that are enabled on active nodes get Start / FixedUpdate / Update /
// LateUpdate; behaviours are called in creation order. A behaviour created during a frame
// starts updating in the next frame. The loop skips FixedUpdate, Update and LateUpdate of
// classes that leave them as these empty ones (BehaviourCallbacksOf in component.h).

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/component.h"
#include "platform/engine/contact.h"
#include "platform/engine/node.h"
#include "platform/engine/routine.h"

namespace cr {

class Behaviour : public Component {
 public:
  Behaviour() = default;
  ~Behaviour() override = default;

  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}

  // Contacts from the physics system. Trigger callbacks get the other collider.
  virtual void OnTriggerEnter(ColliderBase& /*other*/) {}
  virtual void OnTriggerStay(ColliderBase& /*other*/) {}
  virtual void OnTriggerExit(ColliderBase& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

  // The application was paused (true) or resumed (false); it is quitting.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // ---- routines (routine.h)
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // ---- named messages: animation events and Node::SendMessage reach these.
  void RegisterMessage(std::string name, std::function<void()> handler);
  void RegisterMessage(std::string name, std::function<void(const MessageArg&)> handler);
  bool HasMessage(std::string_view name) const;
  // Calls a registered message now (errors isolated); returns false if none is registered.
  bool ReceiveMessage(std::string_view name, const MessageArg& arg = {});

  // Sends this behaviour's message `name` after `delay` seconds of game time (once), or
  // repeatedly every `repeatRate` seconds; CancelInvoke stops all of them.
  void Invoke(std::string name, float delay);
  void InvokeRepeating(std::string name, float delay, float repeatRate);
  void CancelInvoke();

 private:
  Routine InvokeLater(std::string name, float delay, float repeatRate);

  std::unordered_map<std::string, std::function<void(const MessageArg&)>> messages_;
  std::vector<RoutineHandle> invokes_;
};

}  // namespace cr
