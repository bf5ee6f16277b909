/*
 * Runs the tracking runtime on a network stream instead of the native engine. Raising onUpdate
 * makes each skeleton tracker take the pending set from its buffer, report the connection state,
 * and then signal the skeletons. Connection reports pass through the runtime's issue tracker to
 * its issue event. A tracker reads its server address once, on construction, so that setting must
 * be written beforehand.
 */
#include "tracking/runtime/wireless.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "tracking/model/exceptions.h"

namespace velkora {
namespace {

std::mutex gSkeletonFactoryMutex;
WirelessVelkora::SkeletonTrackerFactory gSkeletonFactory;

// One update's issues in stream mode: no user issues, and the sensor issue when the sensor
// box's connection is lost.
class StreamIssuesData : public issues::IssuesData {
 public:
  explicit StreamIssuesData(std::optional<issues::SensorIssue> sensorIssue)
      : sensorIssue_(std::move(sensorIssue)) {}
  std::shared_ptr<IssuesData> Clone() const override {
    return std::make_shared<StreamIssuesData>(sensorIssue_);
  }

 protected:
  std::optional<issues::SensorIssue> FindSensorIssue() const override { return sensorIssue_; }

 private:
  std::optional<issues::SensorIssue> sensorIssue_;
};

}  // namespace

// Each call installs a new tracker and unhooks this runtime from the old one, so somebody still
// holding the old tracker cannot raise the event through it.
void WirelessVelkora::connectIssueCallback() {
  auto tracker = std::make_shared<WirelessIssueTracker>();
  tracker->OnUpdateEvent.Add(IssueHandler::Bind<&WirelessVelkora::SignalOnIssuesUpdate>(this));
  if (issueTracker_) issueTracker_->OnUpdateEvent.RemoveTarget(this);
  issueTracker_ = std::move(tracker);
}

// Reports are dropped until an issue callback has been connected. With sensorLost false, data
// without a sensor issue is still sent, which lets handlers see that the loss is over.
void WirelessVelkora::ReportStreamIssues(bool sensorLost) {
  if (!issueTracker_) return;
  std::optional<issues::SensorIssue> issue;
  if (sensorLost) issue.emplace(kSensorIssueName);
  issueTracker_->Report(std::make_shared<StreamIssuesData>(std::move(issue)));
}

// Ignores the config text. Clearing the map allows keys to be set again, since SetConfigValue
// refuses a key that is already present.
void WirelessVelkora::Init(const std::string&) { velkoraConfig.clear(); }

void WirelessVelkora::Run() { onUpdate.Add(UpdateHandler::Bind<&WirelessVelkora::Ignore>()); }

// The first value wins: setting a key a second time throws and leaves the stored value as it was.
void WirelessVelkora::SetConfigValue(const std::string& key, const std::string& value) {
  if (!velkoraConfig.emplace(key, value).second) {
    throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  }
}

std::string WirelessVelkora::GetConfigValue(const std::string& key) {
  auto it = velkoraConfig.find(key);
  return it == velkoraConfig.end() ? std::string() : it->second;
}

void WirelessVelkora::SetSkeletonTrackerFactory(SkeletonTrackerFactory factory) {
  std::lock_guard lock(gSkeletonFactoryMutex);
  gSkeletonFactory = std::move(factory);
}

// The cast yields null both before Init and when the active runtime is not a stream one, so both
// cases raise the same exception.
std::shared_ptr<SkeletonTracker> WirelessVelkora::CreateSkeletonTracker() {
  auto runtime = std::dynamic_pointer_cast<WirelessVelkora>(Velkora::Impl());
  if (!runtime) throw ModuleNotInitializedException("");
  // Copied under the lock and called outside it, so a factory may call SetSkeletonTrackerFactory
  // without deadlocking.
  SkeletonTrackerFactory factory;
  {
    std::lock_guard lock(gSkeletonFactoryMutex);
    factory = gSkeletonFactory;
  }
  if (factory) return factory(runtime);
  return std::make_shared<WirelessSkeletonTracker>(runtime);
}

// Registers with onUpdate last, so an exception earlier in the constructor leaves no handler bound
// to a destroyed tracker. Without a configured address, serverIPAddress keeps its default.
WirelessSkeletonTracker::WirelessSkeletonTracker(std::shared_ptr<WirelessVelkora> runtime)
    : runtime_(std::move(runtime)) {
  if (!runtime_) throw ArgumentNullException("runtime");
  const std::string address = runtime_->GetConfigValue("Settings.IPAddress");
  if (!address.empty()) serverIPAddress = address;
  runtime_->onUpdate.Add(
      WirelessVelkora::UpdateHandler::Bind<&WirelessSkeletonTracker::DeliverPending>(this));
}

// runtime_ is an owning pointer, so the event still exists here however late the tracker is
// destroyed.
WirelessSkeletonTracker::~WirelessSkeletonTracker() { runtime_->onUpdate.RemoveTarget(this); }

// The exchange takes the set and empties the buffer in one step, so no set is delivered twice.
// With nothing pending, the connection is still reported, but skeletonData keeps the earlier set
// and no signal is raised.
void WirelessSkeletonTracker::DeliverPending(uint64_t) {
  std::shared_ptr<SkeletonData> pending = skeletonBuffer.exchange(nullptr);
  // The issue report first: a skeleton handler may drop the tracker.
  ReportConnection(pending != nullptr);
  if (!pending) return;
  skeletonData = pending;
  // The handlers get this call's own reference: one may drop the tracker, and with it the
  // latest-item field, while later handlers still read the set.
  SignalOnSkeletonUpdate(pending);
}

// Reports on every update while the connection is lost, on every delivery, and once more after a
// loss ends. For example, lost, then restored without data, then idle gives a report with the
// issue, one without it, and then none.
void WirelessSkeletonTracker::ReportConnection(bool delivered) {
  const bool lost = connection_.load() == Connection::Lost;
  if (lost || delivered || lossReported_) runtime_->ReportStreamIssues(lost);
  lossReported_ = lost;
}

// Sets only the resolution; the other mode fields keep their initial values.
WirelessDepthSensor::WirelessDepthSensor() {
  mode.xres = 640;
  mode.yres = 480;
}

}  // namespace velkora
