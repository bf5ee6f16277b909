// The callback order of one frame, and destruction at the end of the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace cr {
namespace {

using Trace = std::vector<std::string>;

// Writes its id and the callback's name to a trace it does not own. The id keeps entries apart
// when several recorders share one trace.
class Recorder : public Behaviour {
 public:
  CR_TYPE_NAME(Recorder)
  explicit Recorder(Trace* t, std::string name = "r") : trace(t), id(std::move(name)) {}
  Trace* trace;
  std::string id;
  void Add(const std::string& what) { trace->push_back(id + "." + what); }
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void Update() override { Add("Update"); }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
};

// Writes to the same trace as the recorder, which places the engine's own steps among the
// behaviour callbacks.
class FrameSystem : public EngineSystem {
 public:
  explicit FrameSystem(Trace& t) : trace(t) {}
  std::string_view Name() const override { return "FrameSystem"; }
  void PhysicsStep(Engine&, float) override { trace.push_back("physics"); }
  void DeliverContacts(Engine&) override { trace.push_back("contacts"); }
  void Animate(Engine&, float) override { trace.push_back("animate"); }
  Trace& trace;
};

TEST(FrameLoop, CallbackOrderOfTheFirstFrames) {
  Trace trace;  // outlives the engine, whose teardown still calls OnDisable/OnDestroy
  Engine engine;
  engine.AddSystem<FrameSystem>(trace);
  Node& node = engine.CreateNode("N");
  node.AddComponent<Recorder>(&trace);
  // A frame of 0.02 s runs one physics step, so FixedUpdate, physics and contacts show up once.
  // They come before Update, and animation runs between Update and LateUpdate, so LateUpdate can
  // build on the animated result.
  engine.RunFrame(0.02);
  EXPECT_EQ(trace, (Trace{"r.Awake", "r.OnEnable", "r.Start", "r.FixedUpdate", "physics",
                          "contacts", "r.Update", "animate", "r.LateUpdate"}));
}

TEST(FrameLoop, DestructionHappensAtTheEndOfTheFrame) {
  Trace trace;  // outlives the engine, whose teardown still calls OnDisable/OnDestroy
  Engine engine;
  Node& node = engine.CreateNode("N");
  node.AddComponent<Recorder>(&trace);
  Ref<Node> handle = &node;
  engine.RunFrame(0.01);
  // Drops the start-up entries, leaving just the frame in which the node is destroyed.
  trace.clear();
  Destroy(node);
  EXPECT_TRUE(handle);  // still there until the end of the frame
  // Frame time adds up: two frames of 0.01 s make the 0.02 s of one physics step, hence the
  // FixedUpdate here. The node, though already marked for destruction, still gets its callbacks
  // for the frame, then OnDisable before OnDestroy.
  engine.RunFrame(0.01);
  EXPECT_EQ(trace,
            (Trace{"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
  EXPECT_FALSE(handle);
  EXPECT_EQ(handle.Get(), nullptr);
}

}  // namespace
}  // namespace cr
