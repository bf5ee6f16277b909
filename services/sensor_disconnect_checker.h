#pragma once
// Tells the rest of the game when the depth sensor stops delivering data and when it is
// back. A sensor issue in the runtime's issue report means the connection is in trouble;
// either a later report without one or a new image from the sensor image display proves
// that data flows again.
//
// SensorConnectionTimeOut is raised on every report that carries a sensor issue;
// SensorReconnected once per recovery, by whichever sign of it comes first. Both are
// process-wide and raised only while a checker is enabled. The issue source is connected
// by the runtime only for subscriptions made while it is initialised: a checker enabled
// before that hears only the images until it is enabled again.

#include <memory>

#include "platform/core/event.h"
#include "platform/engine/engine.h"
#include "platform/render/texture.h"
#include "tracking/model/issues.h"

namespace cr {

class SensorDisconnectChecker : public Behaviour {
  CR_TYPE_NAME(SensorDisconnectChecker)

 public:
  using ConnectionStatusChange = Delegate<void()>;

  static inline Event<> SensorConnectionTimeOut;
  static inline Event<> SensorReconnected;

  // A sensor issue was reported and nothing has shown recovery since. Kept while disabled.
  bool connectionProblem = false;

  void OnEnable() override;
  void OnDisable() override;

  // The two reactions, public so that a scene or a test can feed them directly.
  void OnIssues(const std::shared_ptr<velkora::issues::IssuesData>& issues);
  void OnNewTexture(const TexturePtr& colour, const TexturePtr& user);

  static void ResetForTests();

 private:
  void Recovered();
};

}  // namespace cr
