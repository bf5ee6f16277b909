// The frame loop calls only the per-frame callbacks a behaviour class has of its own; a
// class whose callback cannot be told apart from Behaviour's empty one still gets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace cr {
namespace {

using Trace = std::vector<std::string>;
Trace* g_trace = nullptr;
void Add(const std::string& what) { g_trace->push_back(what); }

class Nothing : public Behaviour {};
class OnlyUpdate : public Behaviour {
 public:
  void Update() override { Add("OnlyUpdate.Update"); }
};
class OnlyLate : public Behaviour {
 public:
  void LateUpdate() override { Add("OnlyLate.LateUpdate"); }
};
class OnlyFixed : public Behaviour {
 public:
  void FixedUpdate() override { Add("OnlyFixed.FixedUpdate"); }
};
class PrivateUpdate : public Behaviour {
 private:
  void Update() override { Add("PrivateUpdate.Update"); }
};
class OverloadedUpdate : public Behaviour {
 public:
  void Update() override { Add("OverloadedUpdate.Update"); }
  void Update(int) {}
};
class Middle : public Behaviour {
 public:
  void Update() override { Add("Inherited.Update"); }
};
class Inherited : public Middle {};
class Hiding : public Behaviour {  // an Update of another signature hides Behaviour's
 public:
  void Update(float) {}
};

TEST(CallbackLists, ClassesCallWhatTheyDeclare) {
  struct Case {
    const char* name;
    uint8_t mask;
    uint8_t want;
  };
  const Case cases[] = {
      {"Nothing", BehaviourCallbacksOf<Nothing>(), 0},
      {"OnlyUpdate", BehaviourCallbacksOf<OnlyUpdate>(), kCallsUpdate},
      {"OnlyLate", BehaviourCallbacksOf<OnlyLate>(), kCallsLateUpdate},
      {"OnlyFixed", BehaviourCallbacksOf<OnlyFixed>(), kCallsFixedUpdate},
      {"PrivateUpdate", BehaviourCallbacksOf<PrivateUpdate>(), kCallsUpdate},
      {"OverloadedUpdate", BehaviourCallbacksOf<OverloadedUpdate>(), kCallsUpdate},
      {"Inherited", BehaviourCallbacksOf<Inherited>(), kCallsUpdate},
      {"Hiding", BehaviourCallbacksOf<Hiding>(), kCallsUpdate},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mask, c.want) << c.name;
}

TEST(CallbackLists, EveryCallbackRunsInCreationOrderAcrossDestructionAndDisabling) {
  Trace trace;
  g_trace = &trace;
  Engine engine;
  std::vector<Node*> nodes;
  auto add = [&](auto tag) {
    using T = typename decltype(tag)::type;
    nodes.push_back(&engine.CreateNode("n"));
    return &nodes.back()->AddComponent<T>();
  };
  add(std::type_identity<OnlyLate>{});
  add(std::type_identity<PrivateUpdate>{});
  add(std::type_identity<Nothing>{});
  Behaviour* overloaded = add(std::type_identity<OverloadedUpdate>{});
  add(std::type_identity<OnlyFixed>{});
  Behaviour* doomed = add(std::type_identity<OnlyUpdate>{});
  add(std::type_identity<Inherited>{});
  add(std::type_identity<Hiding>{});

  engine.RunFrame(0.02);
  EXPECT_EQ(trace,
            (Trace{"OnlyFixed.FixedUpdate", "PrivateUpdate.Update", "OverloadedUpdate.Update",
                   "OnlyUpdate.Update", "Inherited.Update", "OnlyLate.LateUpdate"}));

  // A destroyed behaviour leaves the lists at the end of the frame; a disabled one is
  // skipped until it is enabled again.
  Destroy(*doomed);
  engine.RunFrame(0.0);
  overloaded->SetEnabled(false);
  trace.clear();
  engine.RunFrame(0.0);
  EXPECT_EQ(trace, (Trace{"PrivateUpdate.Update", "Inherited.Update", "OnlyLate.LateUpdate"}));

  overloaded->SetEnabled(true);
  add(std::type_identity<OnlyUpdate>{});  // added outside a frame: starts in the next one
  trace.clear();
  engine.RunFrame(0.0);
  EXPECT_EQ(trace, (Trace{"PrivateUpdate.Update", "OverloadedUpdate.Update", "Inherited.Update",
                          "OnlyUpdate.Update", "OnlyLate.LateUpdate"}));
  EXPECT_EQ(engine.behaviourCount(), 8u);
  g_trace = nullptr;
}

}  // namespace
}  // namespace cr
