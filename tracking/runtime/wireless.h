#pragma once
// The network-stream implementation of the runtime (DEBUG mode) and its module variants.
//
// Only the skeleton tracker carries data in this mode; the other stream modules exist so
// that every Create() succeeds, and answer with fixed values. The network client itself is
// plugged in through SetSkeletonTrackerFactory(): the factory builds a
// WirelessSkeletonTracker subclass whose worker thread hands each decoded skeleton set to
// StoreSkeletonBuffer(). Without a factory, SkeletonTracker::Create() in DEBUG mode gives
// a plain WirelessSkeletonTracker, which delivers only what is stored into it.
//
// The stream's issue reports tell of the connection to the sensor box, as the engine's do
// of its sensor: while the client's connection is lost, each update reports a sensor issue;
// once data flows, each delivered skeleton set (and the first update after a loss) brings a
// report without one. Nothing is reported before the client has tried to connect.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/atomic_shared.h"
#include "platform/core/event.h"
#include "tracking/runtime/modules.h"
#include "tracking/runtime/velkora.h"

namespace velkora {

class WirelessVelkora : public VelkoraImpl {
 public:
  using UpdateHandler = cr::Delegate<void(uint64_t)>;
  using SkeletonTrackerFactory =
      std::function<std::shared_ptr<SkeletonTracker>(const std::shared_ptr<WirelessVelkora>&)>;

  void connectIssueCallback() override;
  void disconnectIssueCallback() override {}
  // Starts an empty configuration store; the config text is ignored.
  void Init(const std::string& config) override;
  void Run() override;
  // Raise onUpdate with timestamp 0: every registered stream module delivers its pending data.
  void Update() override { onUpdate.Invoke(0); }
  void Update(Module&) override { onUpdate.Invoke(0); }
  void WaitUpdate(Module&) override { onUpdate.Invoke(0); }
  void Release() override {}
  // Throws std::invalid_argument when the key is already present.
  void SetConfigValue(const std::string& key, const std::string& value) override;
  // The stored value, or "" when the key is absent.
  std::string GetConfigValue(const std::string& key) override;
  std::string GetInstancesJson() override { return ""; }

  // Main thread, from a stream module's delivery step: one issue report of the stream, with
  // the sensor issue kSensorIssueName when the sensor box's connection is lost. Reaches the
  // issue event only while an issue source is connected.
  void ReportStreamIssues(bool sensorLost);
  static constexpr const char* kSensorIssueName = "SensorBoxConnectionLost";

  cr::Event<uint64_t> onUpdate;

  // The stream skeleton tracker's builder (the network client); null restores the plain one.
  static void SetSkeletonTrackerFactory(SkeletonTrackerFactory factory);
  // Builds the stream skeleton tracker on the active WirelessVelkora (DEBUG mode only;
  // throws ModuleNotInitializedException when the facade holds no stream implementation).
  static std::shared_ptr<SkeletonTracker> CreateSkeletonTracker();

 private:
  static void Ignore(uint64_t) {}

  std::map<std::string, std::string> velkoraConfig;
  std::shared_ptr<class WirelessIssueTracker> issueTracker_;
};

// The stream skeleton tracker without a network: the hand-over slot, the delivery step on
// WirelessVelkora::onUpdate and the fixed answers of stream mode.
class WirelessSkeletonTracker : public SkeletonTracker {
 public:
  static constexpr const char* kDefaultServerAddress = "192.168.1.1";

  // Reads "Settings.IPAddress" from the runtime's store (a non-empty value replaces the
  // default address) and registers the delivery step.
  explicit WirelessSkeletonTracker(std::shared_ptr<WirelessVelkora> runtime);
  ~WirelessSkeletonTracker() override;

  void SetNumActiveUsers(int) override {}
  bool IsAutoTracking() override { return true; }
  void SetAutoTracking(bool) override {}
  bool IsTracking(int) override { return true; }
  void StartTracking(int) override {}
  void StopTracking(int) override {}
  float GetProcessingTime() override { return static_cast<float>(processingTime); }

  const std::string& ServerIPAddress() const { return serverIPAddress; }

  // The network client's view of the sensor box: not tried yet, data flowing, or the last
  // connection attempt or session failed and no data came since.
  enum class Connection { Starting, Streaming, Lost };
  // Any thread.
  void StoreConnection(Connection state) { connection_.store(state); }
  Connection CurrentConnection() const { return connection_.load(); }

  // Any thread: hands over one complete skeleton set; the next Velkora::Update() delivers
  // the newest one stored (earlier undelivered sets are dropped).
  void StoreSkeletonBuffer(std::shared_ptr<SkeletonData> data) {
    skeletonBuffer.store(std::move(data));
  }
  // Any thread: records a frame interval and publishes the statistics.
  void RecordFrameInterval() { SetPerformanceInfo(perf.Tick()); }

 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}

  // Main thread, on each update: takes the pending set and signals it.
  void DeliverPending(uint64_t timestamp);

  std::shared_ptr<WirelessVelkora> runtime_;
  cr::AtomicShared<SkeletonData> skeletonBuffer;
  std::string serverIPAddress = kDefaultServerAddress;
  double processingTime = 0;

 private:
  // Main thread: the update's issue report, from the connection state.
  void ReportConnection(bool delivered);

  std::atomic<Connection> connection_{Connection::Starting};
  bool lossReported_ = false;
};

class WirelessDepthSensor : public DepthSensor {
 public:
  WirelessDepthSensor();
  bool IsMirror() override { return false; }
  void SetMirror(bool) override {}

 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}
};

class WirelessColorSensor : public ColorSensor {
 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}
};

class WirelessUserTracker : public UserTracker {
 public:
  float GetProcessingTime() override { return 0; }

 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}
};

class WirelessHandTracker : public HandTracker {
 public:
  float GetProcessingTime() override { return 0; }

 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}
};

class WirelessGestureRecognizer : public GestureRecognizer {
 public:
  float GetProcessingTime() override { return 0; }
  // No engine module to act on in stream mode.
  void SetControlGesturesStatus(bool) override {}

 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}
};

class WirelessIssueTracker : public IssueTracker {
 public:
  float GetProcessingTime() override { return 0; }
  // Main thread: keeps the report as the latest issues and signals it.
  void Report(const std::shared_ptr<issues::IssuesData>& data) {
    issuesData = data;
    SignalOnUpdate(data);
  }

 protected:
  void subscribeImpl() override {}
  void unsubscribeImpl() override {}
};

}  // namespace velkora
