// One frame: the ten steps of RunFrame in the order of the engine contract, and the
// per-frame callback pass over the behaviours that have one.
#include <algorithm>

#include "platform/engine/engine.h"

namespace cr {

void Engine::RunFrame(double frameSeconds) {
  Engine* outer = MakeCurrent(this);
  inFrame_ = true;
  AdvanceTime(frameSeconds);        // 1
  ReadInput();                      // 2
  RunPhysicsSteps();                // 3
  RunUpdate();                      // 4
  ResumeFrameRoutines();            // 5
  AdvanceAnimation();               // 6
  RunLateUpdate();                  // 7
  Render();                         // 8
  ResumeEndOfFrameRoutines();       // 9
  ApplyDestructionAndSceneLoads();  // 10
  inFrame_ = false;
  MakeCurrent(outer);
}

// 1. The frame time, clamped and scaled; the unscaled time beside it.
void Engine::AdvanceTime(double frameSeconds) {
  double raw = frameSeconds > 0 ? frameSeconds : 0;
  double clamped = std::min(raw, clock_.maximumDeltaTime);
  clock_.frameCount += 1;
  clock_.unscaledDeltaTime = clamped;
  clock_.deltaTime = clamped * clock_.timeScale;
  clock_.unscaledTime += clamped;
  clock_.time += clock_.deltaTime;
}

// 2. Key and pointer edges of this frame.
void Engine::ReadInput() {
  input_.BeginFrame(clock_.frameCount);
  ForEachSystem("FrameBegin", [&](EngineSystem& s) { s.FrameBegin(*this); });
}

// 3. Physics steps at the fixed step while enough scaled time has accumulated.
void Engine::RunPhysicsSteps() {
  const double fixed = clock_.fixedDeltaTime;
  physicsAccumulator_ += clock_.deltaTime;
  while (physicsAccumulator_ + 1e-9 >= fixed) {
    physicsAccumulator_ -= fixed;
    clock_.fixedTime += fixed;
    clock_.inFixedStep = true;
    RunPendingStarts();
    CallStarted<&Behaviour::FixedUpdate>(fixedUpdaters_, fixedUpdaters_.size());
    const float dt = static_cast<float>(fixed);
    ForEachSystem("BeforePhysicsStep", [&](EngineSystem& s) { s.BeforePhysicsStep(*this, dt); });
    ForEachSystem("PhysicsStep", [&](EngineSystem& s) { s.PhysicsStep(*this, dt); });
    ForEachSystem("DeliverContacts", [&](EngineSystem& s) { s.DeliverContacts(*this); });
    routines_.ResumePhysicsStep();
    clock_.inFixedStep = false;
  }
}

// 4. Update of every enabled behaviour in creation order (Start first where pending).
void Engine::RunUpdate() {
  const size_t n = updaters_.size();  // behaviours created during this pass start next frame
  RunPendingStarts();
  CallStarted<&Behaviour::Update>(updaters_, n);
}

// 5. Routines waiting for the next frame, for elapsed time or for a condition.
void Engine::ResumeFrameRoutines() {
  routines_.ResumeFrame();
  const float dt = static_cast<float>(clock_.deltaTime);
  ForEachSystem("AfterUpdate", [&](EngineSystem& s) { s.AfterUpdate(*this, dt); });
}

// 6. Animation controllers and players advance; animation events fire.
void Engine::AdvanceAnimation() {
  const float dt = static_cast<float>(clock_.deltaTime);
  ForEachSystem("Animate", [&](EngineSystem& s) { s.Animate(*this, dt); });
}

// 7. LateUpdate.
void Engine::RunLateUpdate() {
  CallStarted<&Behaviour::LateUpdate>(lateUpdaters_, lateUpdaters_.size());
  const float dt = static_cast<float>(clock_.deltaTime);
  ForEachSystem("AfterLateUpdate", [&](EngineSystem& s) { s.AfterLateUpdate(*this, dt); });
}

// 8. Rendering, in windowed runs only.
void Engine::Render() {
  if (!options_.rendering) return;
  ForEachSystem("Render", [&](EngineSystem& s) { s.Render(*this); });
}

// 9. Routines waiting for the end of the frame.
void Engine::ResumeEndOfFrameRoutines() { routines_.ResumeEndOfFrame(); }

// 10. Deferred and due delayed destruction, then scene loads.
void Engine::ApplyDestructionAndSceneLoads() {
  ApplyDestruction();
  ApplySceneLoads();
  CompactLists();
  ForEachSystem("FrameEnd", [&](EngineSystem& s) { s.FrameEnd(*this); });
}

// One per-frame callback of the first `count` behaviours of a list that are enabled on an
// active node and started. Callbacks may create behaviours (the list grows, so it is read
// by index); a behaviour gone since the list was built reads as an empty handle.
template <void (Behaviour::*Callback)()>
void Engine::CallStarted(const std::vector<Ref<Behaviour>>& list, size_t count) noexcept {
  const ObjectTable& objects = Objects();
  for (size_t i = 0; i < count; ++i) {
    const Ref<Behaviour>& ref = list[i];
    Object* o = objects.Lookup(ref.Index(), ref.GenerationValue());
    if (!o) continue;
    auto* b = static_cast<Behaviour*>(o);
    if (b->live_ && b->started_) Guard(*b, [b] { (b->*Callback)(); });
  }
}

void Engine::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // Start may create behaviours that start in this pass too; a bounded number of rounds
  // keeps a behaviour that creates one in every Start from spinning here forever.
  std::vector<Ref<Behaviour>> waiting;
  for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
    std::vector<Ref<Behaviour>> batch;
    batch.swap(pendingStart_);
    for (const Ref<Behaviour>& ref : batch) {
      Behaviour* b = ref.Get();
      if (!b || b->started_ || b->destroyed_) continue;
      if (!b->live_) {
        waiting.push_back(ref);
        continue;
      }
      b->started_ = true;
      Guard(*b, [b] { b->Start(); });
    }
  }
  pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
}

}  // namespace cr
