#include "sim/sensorbox/sensor_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/log.h"
#include "tracking/stream/stream_codecs.h"
#include "tracking/stream/stream_worker.h"

namespace sensorbox {
namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

Options LoopbackOptions() {
  Options o;
  o.updaterPort = 0;
  o.dataPort = 0;
  o.fps = 60;
  return o;
}

using Clock = std::chrono::steady_clock;

// A stream client that decodes what it receives.
struct Client {
  std::mutex mutex;
  std::vector<uint8_t> types;
  std::vector<std::shared_ptr<velkora::SkeletonData>> skeletons;
  std::vector<Clock::time_point> arrivals;  // of the skeleton sets
  std::unique_ptr<velkora::StreamWorker> worker;

  explicit Client(const SensorBox& box, std::chrono::milliseconds retryPause = 50ms) {
    velkora::StreamWorkerOptions o;
    o.address = "127.0.0.1";
    o.updaterPort = box.UpdaterPort();
    o.dataPort = box.DataPort();
    o.retryPause = retryPause;
    worker = std::make_unique<velkora::StreamWorker>(o, [this](velkora::StreamMessage& m) {
      std::shared_ptr<velkora::SkeletonData> data;
      uint64_t ts = 0;
      if (m.type == velkora::kSkeletonMessageType)
        velkora::SkeletonDataDecompressor().Decompress(m.payload, data, ts);
      std::lock_guard lock(mutex);
      types.push_back(m.type);
      if (data) {
        skeletons.push_back(data);
        arrivals.push_back(Clock::now());
      }
    });
  }
  // The longest time between two skeleton sets.
  Clock::duration LongestGap() {
    std::lock_guard lock(mutex);
    Clock::duration longest{};
    for (size_t i = 1; i < arrivals.size(); ++i)
      longest = std::max(longest, arrivals[i] - arrivals[i - 1]);
    return longest;
  }
  size_t Skeletons() {
    std::lock_guard lock(mutex);
    return skeletons.size();
  }
  std::shared_ptr<velkora::SkeletonData> Last() {
    std::lock_guard lock(mutex);
    return skeletons.empty() ? nullptr : skeletons.back();
  }
  std::vector<uint8_t> Types() {
    std::lock_guard lock(mutex);
    return types;
  }
};

TEST(SensorBox, StreamsTheVirtualPeopleAsSkeletonMessages) {
  auto options = LoopbackOptions();
  options.people = 6;  // the most a set carries; every one of them is in view
  SensorBox box(options);
  Client client(box);
  ASSERT_TRUE(WaitFor([&] { return client.Skeletons() >= 5; }));
  client.worker->Stop();
  EXPECT_GE(box.UpdaterConnections(), 1);
  const auto last = client.Last();
  ASSERT_EQ(last->NumUsers(), 6);
  const auto torso = last->Skeletons()[0]->GetJoint(velkora::JointType::Torso);
  EXPECT_EQ(torso.type, velkora::JointType::Torso);
  EXPECT_GT(torso.confidence, 0.5f);
  EXPECT_GT(torso.real.z, 1000.0f);  // standing in front of the sensor
  ASSERT_TRUE(torso.orient.matrix);
  // Frames arrive in order: timestamps grow.
  std::lock_guard lock(client.mutex);
  for (size_t i = 1; i < client.skeletons.size(); ++i)
    EXPECT_GE(client.skeletons[i]->Timestamp(), client.skeletons[i - 1]->Timestamp());
}

// Every connection breaks after three messages; with the client's real 1000 ms pause
// between attempts the skeletons flow again within 2 s of each fault.
TEST(SensorBox, ClientRecoversFromEveryInjectedFaultWithinTwoSeconds) {
  struct Case {
    Fault fault;
    const char* line;  // a console line of the client the fault must cause
  };
  const Case cases[] = {
      {Fault::Close, "Can't connect to 127.0.0.1: The remote host closed the connection"},
      {Fault::Truncate, "Can't connect to 127.0.0.1: The remote host closed the connection"},
      {Fault::HugeLength, "Can't connect to 127.0.0.1"},
      {Fault::Stall, "Can't connect to 127.0.0.1: Connection timed out"},
      {Fault::Drip, "Can't connect to 127.0.0.1: Connection timed out"},
      {Fault::WrongType, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    cr::LogCapture log;
    auto options = LoopbackOptions();
    options.fault = c.fault;
    options.faultAfter = 3;
    options.stallMs = 800;  // beyond the client's 500 ms message time-out
    options.dripMs = 100;   // well within the time-out of each single receive
    SensorBox box(options);
    Client client(box, 1000ms);
    ASSERT_TRUE(WaitFor([&] { return client.Skeletons() >= 8; }, 20s));
    client.worker->Stop();
    EXPECT_LT(client.LongestGap(), 2s);
    if (c.line) {
      EXPECT_TRUE(log.Contains(c.line));
      EXPECT_GE(box.DataConnections(), 2);
    } else {
      // A wrong type is consumed and dropped; the connection stays.
      const auto types = client.Types();
      EXPECT_EQ(std::count(types.begin(), types.end(), 3), 1);
      EXPECT_EQ(box.DataConnections(), 1);
    }
  }
}

TEST(SensorBox, ReplaysWhatItRecorded) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("sensorbox_test_" + std::to_string(::getpid()) + ".rec");
  {
    auto options = LoopbackOptions();
    options.recordPath = path.string();
    SensorBox box(options);
    Client client(box);
    ASSERT_TRUE(WaitFor([&] { return client.Skeletons() >= 5; }));
    client.worker->Stop();
    box.Stop();
  }
  const auto recorded = ReadRecording(path.string());
  ASSERT_GE(recorded.size(), 5u);
  std::set<uint64_t> timestamps;
  for (const auto& m : recorded) {
    std::shared_ptr<velkora::SkeletonData> data;
    uint64_t ts = 0;
    velkora::SkeletonDataDecompressor().Decompress(m.payload, data, ts);
    timestamps.insert(ts);
  }

  auto options = LoopbackOptions();
  options.replayPath = path.string();
  SensorBox box(options);
  Client client(box);
  ASSERT_TRUE(WaitFor([&] { return client.Skeletons() >= 3; }));
  client.worker->Stop();
  std::lock_guard lock(client.mutex);
  for (const auto& s : client.skeletons) {
    // Every replayed set is one of the recorded ones.
    EXPECT_EQ(timestamps.count(s->Timestamp()), 1u);
  }
  std::filesystem::remove(path);
}

TEST(SensorBox, RefusesBadRecordingsAndScripts) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("sensorbox_bad_" + std::to_string(::getpid()) + ".rec");
  {
    std::ofstream out(path, std::ios::binary);
    out << "CRSTREAM";
    const uint8_t header[13] = {0, 0, 0,    0,    0,    0,   0,
                                0, 2, 0xFF, 0xFF, 0xFF, 0x7F};  // 2 GiB payload
    out.write(reinterpret_cast<const char*>(header), sizeof header);
  }
  auto options = LoopbackOptions();
  options.replayPath = path.string();
  EXPECT_THROW(SensorBox box(options), std::runtime_error);
  std::filesystem::remove(path);

  options = LoopbackOptions();
  options.script = "jump 1";
  EXPECT_THROW(SensorBox box(options), std::runtime_error);
}

// A raw client connection that reads the greeting; reports whether the box has ended it.
struct RawConnection {
  velkora::SocketWrapper socket{nullptr, 10s};

  explicit RawConnection(const SensorBox& box) {
    socket.ConnectTo(velkora::Endpoint::Parse("127.0.0.1", box.DataPort()));
  }
  void SendSetUp() { socket.SendAll(velkora::kSetUpBytes); }
  // Waits up to limit for the box to end the connection (bytes before the end are read).
  bool EndedWithin(std::chrono::milliseconds limit) {
    socket.SetDeadline(Clock::now() + limit);
    try {
      while (socket.ReceiveByteOrEnd()) {
      }
      return true;
    } catch (const velkora::SocketError& e) {
      socket.SetDeadline(std::nullopt);
      return e.Code() != ETIMEDOUT;
    }
  }
};

TEST(SensorBox, ClosesAConnectionThatDripsItsSetUpBytes) {
  SensorBox box(LoopbackOptions());
  RawConnection client(box);
  // One set-up byte every 300 ms: each one well within the box's wait for the next byte.
  size_t sent = 0;
  bool ended = false;
  for (; sent < velkora::kSetUpBytes.size() && !ended; ++sent) {
    try {
      client.socket.Send(velkora::kSetUpBytes[sent]);
    } catch (const velkora::SocketError&) {
      ended = true;
      break;
    }
    ended = client.EndedWithin(300ms);
  }
  EXPECT_TRUE(ended || client.EndedWithin(3s));
  EXPECT_LT(sent, velkora::kSetUpBytes.size());
}

TEST(SensorBox, AFullBoxDropsItsOldestIdleConnectionForANewcomer) {
  SensorBox box(LoopbackOptions());
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<RawConnection>(box));
    idle.back()->SendSetUp();  // a finished greeting, then silence
    ASSERT_TRUE(WaitFor([&] { return box.DataConnections() == i + 1; }));
    std::this_thread::sleep_for(100ms);  // so that the first is idle the longest
  }
  std::this_thread::sleep_for(600ms);  // every one of them idle for a while

  Client client(box);
  ASSERT_TRUE(WaitFor([&] { return client.Skeletons() >= 3; }));
  client.worker->Stop();
  // One made room, the first; the box's own 5 s wait for a request has not run out.
  int ended = 0;
  for (auto& connection : idle) ended += connection->EndedWithin(10ms) ? 1 : 0;
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(idle.front()->EndedWithin(10ms));
}

TEST(SensorBox, StopsAtOnceWithAClientConnected) {
  auto box = std::make_unique<SensorBox>(LoopbackOptions());
  Client client(*box);
  ASSERT_TRUE(WaitFor([&] { return client.Skeletons() >= 1; }));
  box->Stop();
  box.reset();
  client.worker->Stop();
}

}  // namespace
}  // namespace sensorbox
