#pragma once
// Engine systems: the physics, navigation, animation, audio and render stand-ins plug
// into the frame loop through this interface. Every hook has an empty default; a system
// overrides the ones it needs. Systems are called in the order they were added
// (Engine::AddSystem); an exception out of a hook is logged as "<Name>: <what>".
//
// Where each hook runs in Engine::RunFrame:
//   step 1-2  FrameBegin
//   step 3    per physics step: behaviours' FixedUpdate, then BeforePhysicsStep (sync
//             transforms into the world), PhysicsStep (forces, integration, collision
//             detection, writing transforms back), DeliverContacts (call
//             Engine::DeliverTrigger / DeliverCollision in a deterministic order), then
//             routines waiting for a physics step
//   step 4-5  Update, routines; then AfterUpdate (e.g. navigation agents)
//   step 6    Animate (controllers and players advance, animation events fire)
//   step 7    LateUpdate; then AfterLateUpdate (e.g. audio listener)
//   step 8    Render (only when the engine has a window)
//   step 10   FrameEnd after destruction and scene loads; SceneChanged after a load

#include <string_view>

namespace cr {

class Engine;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual std::string_view Name() const = 0;

  virtual void FrameBegin(Engine&) {}
  virtual void BeforePhysicsStep(Engine&, float /*fixedDeltaTime*/) {}
  virtual void PhysicsStep(Engine&, float /*fixedDeltaTime*/) {}
  virtual void DeliverContacts(Engine&) {}
  virtual void AfterUpdate(Engine&, float /*deltaTime*/) {}
  virtual void Animate(Engine&, float /*deltaTime*/) {}
  virtual void AfterLateUpdate(Engine&, float /*deltaTime*/) {}
  virtual void Render(Engine&) {}
  virtual void FrameEnd(Engine&) {}
  virtual void SceneChanged(Engine&) {}
};

}  // namespace cr
