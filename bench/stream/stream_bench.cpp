// The tracking stream's payload decoders and encoders against memcpy of the same bytes,
// and the latency from a server's send to the skeleton event on loopback.
//
// Goals: a 6-user skeleton decode within 20 x the memcpy of its bytes; the label-map
// decode at least 1 output pixel per nanosecond (items_per_second >= 1e9); send-to-event
// on loopback well under 2 ms.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tracking/runtime/velkora.h"
#include "tracking/stream/client/stream_skeleton_tracker.h"
#include "tracking/stream/stream_codecs.h"
#include "tracking/stream/stream_protocol.h"
#include "tracking/stream/stream_settings.h"

namespace velkora {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kRows = 480;
constexpr int kCols = 640;

// Builds six skeletons whose values depend only on joint and user, so each call encodes the same
// poses. Only the timestamp varies, and the loopback benchmark uses it to carry the send time.
std::shared_ptr<SkeletonData> SixUsers(uint64_t timestamp) {
  SkeletonData::SkeletonList list;
  for (int user = 1; user <= 6; ++user) {
    Skeleton::JointArray joints{};
    for (JointType t : kStreamJoints) {
      Joint& j = joints[static_cast<size_t>(t)];
      // The phase separates joints and users: joint value 3 of user 2 gets 3.74, so their poses
      // are not copies of one another.
      const float k = static_cast<float>(t) + static_cast<float>(user) * 0.37f;
      j.type = t;
      j.confidence = 0.9f;
      j.real = Vector3(100 * std::sin(k), 800 * std::cos(k), 2000 + 10 * k);
      j.proj = Vector3(0.5f + 0.3f * std::sin(k), 0.5f, 2000 + 10 * k);
      const float c = std::cos(k), s = std::sin(k);
      // A rotation by k radians about the y axis, which keeps the matrix orthonormal for whatever
      // k is.
      j.orient = Orientation(std::array<float, 9>{c, 0, s, 0, 1, 0, -s, 0, c});
    }
    list.push_back(std::make_shared<Skeleton>(user, joints));
  }
  return std::make_shared<SkeletonData>(std::move(list), timestamp);
}

// Three people as filled ellipses with arms: long runs per row, as a body mask gives.
std::shared_ptr<UserFrame> RealisticLabels() {
  std::vector<uint16_t> labels(static_cast<size_t>(kRows * kCols), 0);
  const struct {
    float cx, cy, rx, ry;
    uint16_t label;
  } people[] = {{160, 260, 60, 200, 1}, {330, 250, 55, 190, 2}, {500, 270, 65, 180, 3}};
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kCols; ++x) {
      // People are painted in order and a later one overwrites an earlier one. At x = 250, y = 175
      // the arms of people 1 and 2 overlap, and the pixel ends with label 2.
      for (const auto& p : people) {
        const float dx = (static_cast<float>(x) - p.cx) / p.rx,
                    dy = (static_cast<float>(y) - p.cy) / p.ry;
        const bool body = dx * dx + dy * dy <= 1.0f;
        // The arms are one horizontal bar 80 pixels above the body's centre, 23 rows high and
        // reaching twice the body's half-width to each side.
        const bool arm = std::abs(static_cast<float>(y) - (p.cy - 80)) < 12 &&
                         std::abs(static_cast<float>(x) - p.cx) < 2 * p.rx;
        if (body || arm) labels[static_cast<size_t>(y * kCols + x)] = p.label;
      }
    }
  }
  auto frame = std::make_shared<UserFrame>(kRows, kCols, 0, 1, labels);
  frame->SetFloor(Vector3(0, -800, 2500), Vector3(0, 1, 0));
  return frame;
}

// Scatters depths over 800 to 3799 so that neighbours differ widely, unlike the long runs of the
// label map. The first three samples are 800, 3561 and 3322.
std::shared_ptr<DepthFrame> DepthImage() {
  std::vector<uint16_t> depth(static_cast<size_t>(kRows * kCols));
  for (size_t i = 0; i < depth.size(); ++i)
    depth[i] = static_cast<uint16_t>(800 + (i * 2654435761u) % 3000);
  return std::make_shared<DepthFrame>(kRows, kCols, 0, 1, depth);
}

// The baseline for the decoders: it copies the encoded payload, not the decoded result. The target
// buffer is allocated once outside the loop, and ClobberMemory keeps the compiler from dropping
// the copies.
void Memcpy(benchmark::State& state, const Bytes& bytes) {
  Bytes out(bytes.size());
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Times one decoder on a fixed payload. The result pointer is new in each iteration, so creating
// and freeing the decoded object is part of the cost. Bytes are counted on the encoded input, as
// in Memcpy, so the two rates compare directly; items count the output.
template <class Decoder, class Data>
void Decode(benchmark::State& state, const Bytes& bytes, int64_t itemsPerPayload) {
  for (auto _ : state) {
    std::shared_ptr<Data> data;
    uint64_t ts = 0;
    Decoder().Decompress(bytes, data, ts);
    benchmark::DoNotOptimize(data.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations() * itemsPerPayload);
}

// The payload is encoded on the first call and then shared by the memcpy and decode benchmarks.
// That call is made before the timing loop starts, so encoding is not measured.
const Bytes& SkeletonBytes() {
  static const Bytes bytes = CompressSkeletonData(*SixUsers(1));
  return bytes;
}
const Bytes& LabelBytes() {
  static const Bytes bytes = CompressUserFrame(*RealisticLabels());
  return bytes;
}
const Bytes& DepthBytes() {
  static const Bytes bytes = CompressDepthFrame(*DepthImage());
  return bytes;
}

void BM_SkeletonMemcpy(benchmark::State& state) { Memcpy(state, SkeletonBytes()); }
void BM_SkeletonDecode6Users(benchmark::State& state) {
  Decode<SkeletonDataDecompressor, SkeletonData>(state, SkeletonBytes(), 6);
}
void BM_SkeletonEncode6Users(benchmark::State& state) {
  const auto data = SixUsers(1);
  // The returned buffer is built anew each time, so its allocation counts towards the encode time.
  for (auto _ : state) benchmark::DoNotOptimize(CompressSkeletonData(*data));
  state.SetItemsProcessed(state.iterations() * 6);
}
void BM_LabelMapMemcpy(benchmark::State& state) { Memcpy(state, LabelBytes()); }
// items: output pixels.
void BM_LabelMapDecode640x480(benchmark::State& state) {
  Decode<SegmentationDataDecompressor, UserFrame>(state, LabelBytes(), int64_t{kRows} * kCols);
}
void BM_LabelMapEncode640x480(benchmark::State& state) {
  const auto frame = RealisticLabels();
  for (auto _ : state) benchmark::DoNotOptimize(CompressUserFrame(*frame));
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
void BM_DepthMemcpy(benchmark::State& state) { Memcpy(state, DepthBytes()); }
void BM_DepthDecode640x480(benchmark::State& state) {
  Decode<DepthDataDecompressor, DepthFrame>(state, DepthBytes(), int64_t{kRows} * kCols);
}

BENCHMARK(BM_SkeletonMemcpy);
BENCHMARK(BM_SkeletonDecode6Users);
BENCHMARK(BM_SkeletonEncode6Users);
BENCHMARK(BM_LabelMapMemcpy);
BENCHMARK(BM_LabelMapDecode640x480);
BENCHMARK(BM_LabelMapEncode640x480);
BENCHMARK(BM_DepthMemcpy);
BENCHMARK(BM_DepthDecode640x480);

// A steady clock cannot jump when the system time is set. Its readings can be subtracted here
// because the box's thread and the main thread live in one process.
uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A minimal box on loopback that answers every request at once with a 6-user skeleton
// payload stamped with the time of its send.
class StampingBox {
 public:
  // Port 0 lets the system pick free ports, so the real numbers must be asked for through
  // UpdaterPort and DataPort.
  StampingBox()
      : updater_(Endpoint::Parse("127.0.0.1", 0)),
        data_(Endpoint::Parse("127.0.0.1", 0)),
        updaterThread_([this] { ServeUpdater(); }),
        dataThread_([this] { ServeData(); }) {}
  // Both threads use the sockets and the interrupt, so they are woken and joined before any member
  // is destroyed.
  ~StampingBox() {
    interrupt_.Trigger();
    updaterThread_.join();
    dataThread_.join();
  }
  uint16_t UpdaterPort() const { return updater_.LocalPort(); }
  uint16_t DataPort() const { return data_.LocalPort(); }

 private:
  // Takes one integer from each client, sends nothing back and closes the connection. A socket
  // error ends only that connection, while an interrupt ends the thread.
  void ServeUpdater() {
    try {
      for (;;) {
        auto fd = updater_.Accept(std::chrono::milliseconds(100), &interrupt_);
        // No client came within 100 ms; wait again.
        if (!fd) continue;
        SocketWrapper s(std::move(*fd), &interrupt_);
        try {
          s.ReceiveInt32();
        } catch (const SocketError&) {
        }
      }
    } catch (const ThreadInterruptedError&) {
    }
  }
  // Serves one client at a time: sends a zero, reads the set-up message without looking at its
  // content, then answers each request byte with one skeleton message.
  void ServeData() {
    try {
      for (;;) {
        auto fd = data_.Accept(std::chrono::milliseconds(100), &interrupt_);
        if (!fd) continue;
        SocketWrapper s(std::move(*fd), &interrupt_, std::chrono::milliseconds(5000));
        try {
          s.Send(int32_t{0});
          Bytes setUp(kSetUpBytes.size());
          s.ReceiveAll(setUp);
          while (s.ReceiveByteOrEnd()) {
            // The stamp is taken before the skeletons are built and compressed, so the measured
            // latency includes that work as well as the transfer.
            const Bytes payload = CompressSkeletonData(*SixUsers(NowNs()));
            SendMessage(s, kSkeletonMessageType, payload);
          }
        } catch (const SocketError&) {
        }
      }
    } catch (const ThreadInterruptedError&) {
    }
  }

  // Members are built in this order, and the threads start using the interrupt and the sockets at
  // once, so the threads must stay last.
  WorkerInterrupt interrupt_;
  ServerSocket updater_;
  ServerSocket data_;
  std::thread updaterThread_;
  std::thread dataThread_;
};

// Keeps the stamp of the last skeleton delivered. The benchmark clears fresh before each wait and
// pumps until the handler sets it.
struct Latest {
  uint64_t timestamp = 0;
  bool fresh = false;
  void OnSkeleton(const std::shared_ptr<SkeletonData>& data) {
    timestamp = data->Timestamp();
    fresh = true;
  }
};

// Iteration time: from the box's send to the event on the main thread, which pumps the
// runtime without pause (the frame wait of a game adds at most one frame on top).
void BM_LoopbackSendToSkeletonEvent(benchmark::State& state) {
  // The box must be listening before the settings below can name its ports, and it outlives the
  // client that connects to it.
  StampingBox box;
  Velkora::Reset();
  Velkora::Init("", Velkora::DEBUG);
  SetSensorBoxAddress("127.0.0.1");
  SetSensorBoxPorts(box.UpdaterPort(), box.DataPort());
  InstallStreamClient();
  {
    // The inner scope ends the tracker and its listener before the stream client is uninstalled.
    auto tracker = SkeletonTracker::Create();
    Latest latest;
    tracker->OnSkeletonUpdateEvent.Add<&Latest::OnSkeleton>(&latest);
    // A client that never connects (or a box that stops answering) ends the benchmark with
    // an error instead of spinning for ever.
    constexpr uint64_t kGiveUpNs = 5'000'000'000;
    for (auto _ : state) {
      latest.fresh = false;
      // The deadline is renewed for each iteration, so it limits a single wait and not the whole
      // run.
      const uint64_t giveUp = NowNs() + kGiveUpNs;
      while (!latest.fresh && NowNs() < giveUp) Velkora::Update();
      if (!latest.fresh) {
        state.SkipWithError("no skeleton arrived within 5 s: the client never connected");
        // Leaving the loop instead of returning lets the clean-up below run after a failure too.
        break;
      }
      // Only the time since the box's stamp counts, not the wait for the request to reach it. A
      // difference of 250000 ns is reported as 0.00025 s, or 250 microseconds.
      state.SetIterationTime(static_cast<double>(NowNs() - latest.timestamp) * 1e-9);
    }
    // The event was given the address of a local, so the handler is removed before that local goes
    // away.
    tracker->OnSkeletonUpdateEvent.Remove<&Latest::OnSkeleton>(&latest);
    tracker->Release();
  }
  UninstallStreamClient();
  ResetSensorBoxSettings();
  Velkora::Reset();
}
// Manual time makes the library report the values set in the loop, and the fixed count spares it
// the search for a number of iterations.
BENCHMARK(BM_LoopbackSendToSkeletonEvent)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

}  // namespace
}  // namespace velkora
