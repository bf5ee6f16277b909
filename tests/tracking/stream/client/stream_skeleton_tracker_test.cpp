#include "tracking/stream/client/stream_skeleton_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "tests/tracking/stream/fake_box.h"
#include "tracking/runtime/velkora.h"
#include "tracking/stream/stream_settings.h"

namespace velkora {
namespace {

using namespace std::chrono_literals;
using test::FakeBox;
using test::WaitFor;

std::vector<uint8_t> SkeletonPayload(uint64_t timestamp) {
  return CompressSkeletonData(SkeletonData({}, timestamp));
}

// Collects the sets the tracker signals on the main thread.
struct Events {
  std::vector<std::shared_ptr<SkeletonData>> sets;
  void OnSkeleton(const std::shared_ptr<SkeletonData>& data) { sets.push_back(data); }
};

class StreamSkeletonTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Velkora::Reset();
    ResetSensorBoxSettings();
    Velkora::Init("", Velkora::DEBUG);
  }
  void TearDown() override {
    UninstallStreamClient();
    ResetSensorBoxSettings();
    Velkora::Reset();
  }

  static std::shared_ptr<WirelessVelkora> Runtime() {
    return std::dynamic_pointer_cast<WirelessVelkora>(Velkora::Impl());
  }
  static StreamWorkerOptions OptionsFor(const FakeBox& box) {
    StreamWorkerOptions o;
    o.updaterPort = box.UpdaterPort();
    o.dataPort = box.DataPort();
    o.retryPause = 50ms;
    return o;
  }
};

TEST_F(StreamSkeletonTrackerTest, CreateInDebugModeBuildsTheNetworkClientWithTheConfiguredAddress) {
  // Nothing listens at these addresses' ports on loopback; the worker only has to be aimed.
  SetSensorBoxPorts(1, 1);
  InstallStreamClient();
  Velkora::SetConfigValue("Settings.IPAddress", "192.168.43.1");
  auto tracker = std::dynamic_pointer_cast<StreamSkeletonTracker>(SkeletonTracker::Create());
  ASSERT_TRUE(tracker);
  EXPECT_EQ(tracker->ServerIPAddress(), "192.168.43.1");
  EXPECT_EQ(tracker->WorkerOptions().address, "192.168.43.1");
  EXPECT_EQ(tracker->WorkerOptions().dataPort, 1);
  tracker->Release();

  // The sensor box setting replaces the configured address.
  SetSensorBoxAddress("127.0.0.1");
  tracker = std::dynamic_pointer_cast<StreamSkeletonTracker>(SkeletonTracker::Create());
  ASSERT_TRUE(tracker);
  EXPECT_EQ(tracker->ServerIPAddress(), "127.0.0.1");
  EXPECT_EQ(tracker->WorkerOptions().address, "127.0.0.1");
}

TEST_F(StreamSkeletonTrackerTest, SetsArrivingBetweenTwoUpdatesGiveOneEventWithTheNewest) {
  // Two skeleton messages with a type-3 message between them, then silence.
  std::atomic<int> requests{0};
  FakeBox box([&](SocketWrapper& s, int) {
    s.Send(int32_t{0});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    const StreamMessage messages[] = {
        {2, SkeletonPayload(111)}, {3, std::vector<uint8_t>(64, 7)}, {2, SkeletonPayload(222)}};
    for (const auto& m : messages) {
      s.ReceiveByte();
      requests.fetch_add(1);
      SendMessage(s, m.type, m.payload);
    }
    // The fourth request shows the client has handled all three.
    while (auto b = s.ReceiveByteOrEnd()) requests.fetch_add(1);
  });
  SetSensorBoxAddress("127.0.0.1");
  auto tracker = std::make_shared<StreamSkeletonTracker>(Runtime(), OptionsFor(box));
  Events events;
  tracker->OnSkeletonUpdateEvent.Add<&Events::OnSkeleton>(&events);
  ASSERT_TRUE(WaitFor([&] { return requests.load() >= 4; }));

  Velkora::Update();
  Velkora::Update();
  ASSERT_EQ(events.sets.size(), 1u);
  EXPECT_EQ(events.sets[0]->Timestamp(), 222u);
  EXPECT_EQ(tracker->GetSkeletonData(), events.sets[0]);
  EXPECT_EQ(box.DataConnections(), 1);  // the type-3 message was read whole
  EXPECT_NE(tracker->GetPerformanceInfo(), "");
  EXPECT_EQ(tracker->GetProcessingTime(), 0.0f);
  tracker->OnSkeletonUpdateEvent.Remove<&Events::OnSkeleton>(&events);
}

TEST_F(StreamSkeletonTrackerTest, APayloadThatDoesNotDecodeEndsTheSessionAndTheClientReconnects) {
  FakeBox box([](SocketWrapper& s, int index) {
    s.Send(int32_t{0});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    s.ReceiveByte();
    std::vector<uint8_t> payload = SkeletonPayload(static_cast<uint64_t>(index) + 1);
    if (index == 0) payload.resize(5);  // cut inside the timestamp
    SendMessage(s, 2, payload);
    while (s.ReceiveByteOrEnd()) {
    }
  });
  cr::LogCapture log;
  SetSensorBoxAddress("127.0.0.1");
  auto tracker = std::make_shared<StreamSkeletonTracker>(Runtime(), OptionsFor(box));
  Events events;
  tracker->OnSkeletonUpdateEvent.Add<&Events::OnSkeleton>(&events);
  ASSERT_TRUE(WaitFor([&] {
    Velkora::Update();
    return !events.sets.empty();
  }));
  tracker->Release();
  EXPECT_EQ(events.sets[0]->Timestamp(), 2u);  // from the second connection
  EXPECT_TRUE(log.Contains("Can't connect to 127.0.0.1"));
  tracker->OnSkeletonUpdateEvent.Remove<&Events::OnSkeleton>(&events);
}

// The issue reports the runtime's issue event carries, in order: true for a report with the
// sensor issue.
struct IssueReports {
  std::vector<bool> sensorLost;
  void OnIssues(const std::shared_ptr<issues::IssuesData>& data) {
    sensorLost.push_back(data->GetIssue<issues::SensorIssue>().has_value());
  }
  bool Any(bool lost) const {
    return std::find(sensorLost.begin(), sensorLost.end(), lost) != sensorLost.end();
  }
};

TEST_F(StreamSkeletonTrackerTest, ALostConnectionIsReportedAsASensorIssueUntilDataFlowsAgain) {
  // The first connection streams until the test has seen data reported, and ends; the
  // second waits until the test has seen the loss reported, then streams.
  std::atomic<bool> flowSeen{false};
  std::atomic<bool> lossSeen{false};
  FakeBox box([&](SocketWrapper& s, int index) {
    if (index > 0 && !WaitFor([&] { return lossSeen.load(); })) return;
    s.Send(int32_t{0});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    while (s.ReceiveByteOrEnd()) {
      if (index == 0 && flowSeen.load()) return;
      SendMessage(s, 2, SkeletonPayload(static_cast<uint64_t>(index) + 1));
    }
  });
  IssueReports reports;
  Velkora::onIssueUpdateEvent += IssueHandler::Bind<&IssueReports::OnIssues>(&reports);
  SetSensorBoxAddress("127.0.0.1");
  auto tracker = std::make_shared<StreamSkeletonTracker>(Runtime(), OptionsFor(box));
  using Connection = WirelessSkeletonTracker::Connection;

  // Data flows: reports without the sensor issue.
  ASSERT_TRUE(WaitFor([&] {
    Velkora::Update();
    return reports.Any(false);
  }));
  EXPECT_FALSE(reports.Any(true));
  flowSeen.store(true);

  // The box closes the connection: every update reports the sensor issue until data comes.
  ASSERT_TRUE(WaitFor([&] {
    Velkora::Update();
    return reports.Any(true);
  }));
  EXPECT_EQ(tracker->CurrentConnection(), Connection::Lost);
  reports.sensorLost.clear();
  Velkora::Update();
  Velkora::Update();
  EXPECT_EQ(reports.sensorLost, (std::vector<bool>{true, true}));

  lossSeen.store(true);
  reports.sensorLost.clear();
  ASSERT_TRUE(WaitFor([&] {
    Velkora::Update();
    return !reports.sensorLost.empty() && !reports.sensorLost.back();
  }));
  EXPECT_EQ(tracker->CurrentConnection(), Connection::Streaming);
  ASSERT_TRUE(tracker->GetSkeletonData());
  EXPECT_EQ(tracker->GetSkeletonData()->Timestamp(), 2u);
  tracker->Release();
  Velkora::onIssueUpdateEvent -= IssueHandler::Bind<&IssueReports::OnIssues>(&reports);
}

TEST_F(StreamSkeletonTrackerTest, NothingIsReportedBeforeTheFirstConnectionAttemptEnds) {
  // The tracker without a network: its connection is set by hand.
  IssueReports reports;
  Velkora::onIssueUpdateEvent += IssueHandler::Bind<&IssueReports::OnIssues>(&reports);
  auto tracker = std::make_shared<WirelessSkeletonTracker>(Runtime());
  for (int i = 0; i < 3; ++i) Velkora::Update();
  EXPECT_TRUE(reports.sensorLost.empty());
  EXPECT_EQ(tracker->CurrentConnection(), WirelessSkeletonTracker::Connection::Starting);
  // A failed attempt is the first report.
  tracker->StoreConnection(WirelessSkeletonTracker::Connection::Lost);
  Velkora::Update();
  EXPECT_EQ(reports.sensorLost, (std::vector<bool>{true}));
  Velkora::onIssueUpdateEvent -= IssueHandler::Bind<&IssueReports::OnIssues>(&reports);
}

TEST_F(StreamSkeletonTrackerTest, ReleaseStopsTheWorkerAtOnceDuringItsPause) {
  cr::LogCapture log;
  StreamWorkerOptions options;
  {
    ServerSocket closed(Endpoint::Parse("127.0.0.1", 0));
    options.updaterPort = options.dataPort = closed.LocalPort();
  }
  options.retryPause = 60s;  // a release that waited the pause out would hang the test
  SetSensorBoxAddress("127.0.0.1");
  auto tracker = std::make_shared<StreamSkeletonTracker>(Runtime(), options);
  ASSERT_TRUE(WaitFor([&] { return log.Count("Connection refused") >= 1; }));
  const auto start = std::chrono::steady_clock::now();
  tracker->Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  tracker.reset();  // and destruction after a release is harmless
}

}  // namespace
}  // namespace velkora
