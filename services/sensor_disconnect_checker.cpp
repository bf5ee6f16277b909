/*
 * Turns two sources, the runtime's issue reports and the arrival of new pictures, into a lost and
 * a reconnected event. connectionProblem links them: OnIssues sets it, and Recovered, reached from
 * both sources, raises the reconnect only while it is set.
 */
#include "services/sensor_disconnect_checker.h"

#include "services/back_texture_creator.h"
#include "tracking/runtime/velkora.h"

namespace cr {

void SensorDisconnectChecker::OnEnable() {
  velkora::Velkora::onIssueUpdateEvent +=
      velkora::IssueHandler::Bind<&SensorDisconnectChecker::OnIssues>(this);
  BackTextureCreator::newTextureEvent +=
      BackTextureCreator::NewBackGroundCreate::Bind<&SensorDisconnectChecker::OnNewTexture>(this);
}

void SensorDisconnectChecker::OnDisable() {
  velkora::Velkora::onIssueUpdateEvent -=
      velkora::IssueHandler::Bind<&SensorDisconnectChecker::OnIssues>(this);
  BackTextureCreator::newTextureEvent.RemoveTarget(this);
}

void SensorDisconnectChecker::OnIssues(const std::shared_ptr<velkora::issues::IssuesData>& issues) {
  // A null report counts as one without a sensor issue. Two reports with an issue, then a picture,
  // then a clean report raise two time-outs and one reconnect, at the picture.
  if (issues && issues->GetIssue<velkora::issues::SensorIssue>()) {
    SensorConnectionTimeOut.Invoke();
    connectionProblem = true;
    return;
  }
  Recovered();
}

void SensorDisconnectChecker::OnNewTexture(const TexturePtr& /*colour*/,
                                           const TexturePtr& /*user*/) {
  Recovered();
}

void SensorDisconnectChecker::Recovered() {
  // Listeners run before the flag is cleared, so they still read connectionProblem as true.
  if (connectionProblem) SensorReconnected.Invoke();
  connectionProblem = false;
}

void SensorDisconnectChecker::ResetForTests() {
  SensorConnectionTimeOut.Clear();
  SensorReconnected.Clear();
}

}  // namespace cr
