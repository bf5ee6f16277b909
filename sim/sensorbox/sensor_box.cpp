/*
 * Serves frames from one producer thread to many clients. The producer simulates people or replays
 * a recording and publishes each message as the latest frame; a connection thread waits for a
 * request byte, fetches a frame through NextFrame and sends it. The latest frame is shared under
 * frameMutex_ with frameChanged_ as its signal, whereas the connection list is touched only by the
 * data port's thread. Stop wakes the producer and the two port threads, and the data thread passes
 * the stop on to its connections.
 */
#include "sim/sensorbox/sensor_box.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/log.h"
#include "tracking/stream/stream_codecs.h"
#include "tracking/stream/stream_protocol.h"

namespace sensorbox {

namespace {

using namespace std::chrono_literals;
using velkora::SocketWrapper;

// At this number ServeData has to drop an idle connection before it takes a new one, or else
// refuses the newcomer.
constexpr size_t kMaxConnections = 8;
// The box waits this long for a client's next byte before it gives the connection up.
constexpr std::chrono::milliseconds kClientTimeout{5000};
// A new client has this long, as a whole, to take the greeting and send its set-up bytes.
constexpr std::chrono::milliseconds kGreetingTimeout{1000};
// A connection whose client has sent nothing for this long may be dropped for a newcomer;
// a streaming client asks again within milliseconds.
constexpr uint64_t kIdleAfterUs = 500'000;
constexpr uint8_t kWrongType = 3;
// Declares 1073741824 bytes, while the huge-length fault sends just the frame's real payload after
// it.
constexpr int32_t kHugeLength = 1 << 30;

}  // namespace

const char* const kDefaultScript =
    "stand 1; tpose 3; wave 3 right; punch 1 right 150 250 1900; swing 1.5 left -300 100 2000; "
    "swipe 1 left; stand 2; loop";

// Matches the exact lower-case names; anything else gives nullopt, which main turns into exit code
// 2.
std::optional<Fault> ParseFault(const std::string& text) {
  if (text == "none") return Fault::None;
  if (text == "close") return Fault::Close;
  if (text == "stall") return Fault::Stall;
  if (text == "truncate") return Fault::Truncate;
  if (text == "wrong-type") return Fault::WrongType;
  if (text == "huge-length") return Fault::HugeLength;
  if (text == "drip") return Fault::Drip;
  return std::nullopt;
}

// Converts simulator output into the type the stream codec compresses. A joint's slot number
// doubles as its joint type, so both sides must number the joints alike.
std::shared_ptr<velkora::SkeletonData> ToSkeletonData(
    const std::vector<sim::SimSkeleton>& skeletons, uint64_t timestamp) {
  velkora::SkeletonData::SkeletonList list;
  list.reserve(skeletons.size());
  for (const sim::SimSkeleton& s : skeletons) {
    velkora::Skeleton::JointArray joints{};
    for (int slot = 0; slot < sim::kJointCount; ++slot) {
      const sim::SimJoint& in = s.joints[static_cast<size_t>(slot)];
      // A skipped joint keeps the value-initialised state from the array above.
      if (in.type == 0 && in.confidence == 0) continue;  // not reported
      velkora::Joint& out = joints[static_cast<size_t>(slot)];
      out.type = static_cast<velkora::JointType>(slot);
      out.confidence = in.confidence;
      out.real = velkora::Vector3(in.real.x, in.real.y, in.real.z);
      out.proj = velkora::Vector3(in.proj.x, in.proj.y, in.proj.z);
      std::array<float, 9> m;
      // The simulator's matrix is indexed column first and the target is a flat array by rows, so
      // this transposes: m[1], row 0 column 1, comes from orient[1][0].
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[static_cast<size_t>(r * 3 + c)] = in.orient[c][r];
      out.orient = velkora::Orientation(m);
    }
    list.push_back(std::make_shared<velkora::Skeleton>(s.id, joints));
  }
  return std::make_shared<velkora::SkeletonData>(std::move(list), timestamp);
}

SensorBox::SensorBox(Options options)
    : options_(std::move(options)),
      start_(std::chrono::steady_clock::now()),
      updater_(velkora::Endpoint::Parse(options_.bind, options_.updaterPort)),
      data_(velkora::Endpoint::Parse(options_.bind, options_.dataPort)) {
  // The checks run before any thread starts, so a bad option simply throws out of the constructor.
  // Zero must be refused because fps is a divisor further down, and with at most 1000 the pause of
  // 1000 / fps ms in ProduceReplay never rounds down to zero.
  if (options_.fps <= 0 || options_.fps > 1000) throw std::invalid_argument("fps must be 1..1000");
  if (options_.people < 0 || options_.people > 6)
    throw std::invalid_argument("people must be 0..6");
  if (options_.faultAfter < 0) throw std::invalid_argument("fault-after must not be negative");
  if (options_.stallMs < 0 || options_.dripMs < 0)
    throw std::invalid_argument("stall-ms and drip-ms must not be negative");
  // A replay takes the place of the simulation, so the motion script is not even parsed then.
  if (!options_.replayPath.empty()) {
    replay_ = ReadRecording(options_.replayPath);
    if (replay_.empty()) throw std::runtime_error(options_.replayPath + " holds no messages");
  } else {
    std::string error;
    auto script =
        sim::Script::Parse(options_.script.empty() ? kDefaultScript : options_.script, &error);
    if (!script) throw std::runtime_error("Motion script: " + error);
    script_ = std::move(*script);
  }
  if (!options_.recordPath.empty())
    recorder_ = std::make_unique<RecordingWriter>(options_.recordPath);
  // The threads start last because they use the script, replay and recorder set up above without a
  // lock.
  producer_ = std::thread([this] { Produce(); });
  updaterThread_ = std::thread([this] { ServeUpdater(); });
  dataThread_ = std::thread([this] { ServeData(); });
}

SensorBox::~SensorBox() { Stop(); }

void SensorBox::Stop() {
  // The exchange lets one caller through; a later call, such as the destructor's after main's,
  // returns at once.
  if (stopped_.exchange(true)) return;
  interrupt_.Trigger();
  { std::lock_guard lock(frameMutex_); }
  // The empty lock before this closes a gap: a thread in NextFrame may have just seen stopped_ as
  // false but not yet be waiting. Taking the mutex once lets it reach the wait, so the notify is
  // not lost and it need not sit out its timeout.
  frameChanged_.notify_all();
  producer_.join();
  updaterThread_.join();
  dataThread_.join();  // joins its connections on the way out
}

// Taken from the steady clock, so differences between two values are not disturbed when the system
// time is changed.
uint64_t SensorBox::NowUs() const {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Builds a new Frame instead of changing the old one, so connections can go on reading the frame
// they hold without the lock. Numbering starts at 1, so a new connection, which asks with sequence
// 0, accepts any frame.
void SensorBox::Publish(uint8_t type, std::vector<uint8_t> payload) {
  {
    std::lock_guard lock(frameMutex_);
    auto frame = std::make_shared<Frame>();
    frame->sequence = frame_ ? frame_->sequence + 1 : 1;
    frame->type = type;
    frame->payload = std::move(payload);
    frame_ = std::move(frame);
  }
  frameChanged_.notify_all();
}

// Waits up to one and a half frame periods, 50 ms at 30 fps, for a frame newer than the given one.
// If none comes, the current frame is returned again, so a client still gets an answer when the
// producer is late. A slow client gets the latest frame and misses those in between.
std::shared_ptr<const SensorBox::Frame> SensorBox::NextFrame(uint64_t sequence) {
  const auto wait = std::chrono::microseconds(1500000 / options_.fps);
  std::unique_lock lock(frameMutex_);
  frameChanged_.wait_for(
      lock, wait, [&] { return stopped_.load() || (frame_ && frame_->sequence > sequence); });
  if (stopped_.load()) throw velkora::ThreadInterruptedError();
  while (!frame_) {
    // Nothing produced yet (the very first request): wait for the first frame.
    if (frameChanged_.wait_for(lock, 100ms, [&] { return stopped_.load() || frame_ != nullptr; }) &&
        stopped_.load())
      throw velkora::ThreadInterruptedError();
  }
  return frame_;
}

// The two producers loop without an exit of their own, so an interruption is the normal end and is
// not logged. After any other error no new frames appear, and clients keep getting the last one.
void SensorBox::Produce() {
  try {
    if (replay_.empty()) {
      ProduceSimulated();
    } else {
      ProduceReplay();
    }
  } catch (const velkora::ThreadInterruptedError&) {
  } catch (const std::exception& e) {
    cr::LogError("sensorbox: producer stopped: {}", e.what());
  }
}

void SensorBox::ProduceSimulated() {
  sim::World world;
  // Up to three people a row, centred in front of the sensor, a second row behind: the
  // world's default places people side by side, which takes the fourth one and beyond (and
  // with the sensor's field of view already the third) out of the picture.
  const int perRow = std::min(options_.people, 3);
  for (int i = 0; i < options_.people; ++i) {
    const int id = world.AddPerson(1650.0f + 60.0f * static_cast<float>(i));
    const int row = i / 3, column = i % 3;
    // Centres the row around x = 0. Two people stand at -300 and 300; with four, the front row is
    // at -600, 0 and 600, and the fourth starts the wider second row at -900.
    const float x = (static_cast<float>(column) - static_cast<float>(perRow - 1) / 2.0f) *
                    (600.0f + 300.0f * row);
    sim::Person* person = world.Find(id);
    person->PlaceAt({x, 2200.0f + 1000.0f * static_cast<float>(row)});
    person->SetScript(script_);
  }
  const auto period = std::chrono::microseconds(1000000 / options_.fps);
  const float dt = 1.0f / static_cast<float>(options_.fps);
  std::vector<sim::SimSkeleton> skeletons;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    world.Step(dt);
    world.Skeletons(skeletons);
    // Compressed once here, so more clients do not mean more compression work.
    Publish(velkora::kSkeletonMessageType,
            velkora::CompressSkeletonData(*ToSkeletonData(skeletons, NowUs())));
    next += period;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;  // fell behind: do not try to catch up in a burst
    // The cast drops the part below a millisecond, so the thread may wake slightly early. As next
    // moves by the exact period, that error does not add up.
    interrupt_.SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(next - now));
  }
}

void SensorBox::ProduceReplay() {
  // Each message keeps its distance to the one before. A time that goes backwards (two
  // clients' sends recorded in a slightly different order) counts as no distance, and a gap
  // is at most 10 s, so no recording stalls the replay.
  constexpr uint64_t kMaxReplayGapUs = 10'000'000;
  for (;;) {
    // Starts afresh on each pass, so a delay in one pass does not carry over. Within a pass, late
    // messages go out without a pause until the schedule is met again.
    auto due = std::chrono::steady_clock::now();
    uint64_t previous = replay_.front().timeUs;
    for (const RecordedMessage& m : replay_) {
      // Times of 1000, 41000, 40500 and 81000 give gaps of 0, 40000, 0 and 40500. The test also
      // keeps the unsigned subtraction from wrapping.
      const uint64_t gap = m.timeUs > previous ? std::min(m.timeUs - previous, kMaxReplayGapUs) : 0;
      previous = m.timeUs;
      due += std::chrono::microseconds(gap);
      const auto now = std::chrono::steady_clock::now();
      if (due > now)
        interrupt_.SleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
      Publish(m.type, m.payload);
    }
    // Separates the last message from the first of the next pass; without it a recording of a
    // single message would loop with no pause.
    interrupt_.SleepFor(std::chrono::milliseconds(1000 / options_.fps));
  }
}

// Handles one client at a time and reads a single integer from it, which is only logged. A
// SocketError ends that connection and the loop goes on to the next.
void SensorBox::ServeUpdater() {
  try {
    for (;;) {
      auto fd = updater_.Accept(200ms, &interrupt_);
      if (!fd) continue;
      updaterConnections_.fetch_add(1);
      SocketWrapper socket(std::move(*fd), &interrupt_, kClientTimeout);
      try {
        const int32_t value = socket.ReceiveInt32();
        cr::LogDebug("sensorbox: updater value {}", value);
      } catch (const velkora::SocketError& e) {
        cr::LogWarning("sensorbox: updater connection: {}", e.what());
      }
    }
  } catch (const velkora::ThreadInterruptedError&) {
  } catch (const std::exception& e) {
    cr::LogError("sensorbox: updater port stopped: {}", e.what());
  }
}

// With all set, every connection is triggered before the first join, so they wind down side by
// side instead of one after another. Otherwise just finished threads are joined. The join must
// precede the erase, because destroying a joinable std::thread terminates the program.
void SensorBox::ReapConnections(bool all) {
  if (all) {
    for (Connection& c : connections_) c.interrupt.Trigger();
  }
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (all || it->done.load()) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void SensorBox::ServeData() {
  try {
    for (;;) {
      auto fd = data_.Accept(200ms, &interrupt_);
      // Accept returns at least every 200 ms, so finished connections are cleared even when no
      // client arrives.
      ReapConnections(false);
      if (!fd) continue;
      if (connections_.size() >= kMaxConnections && !DropOldestIdleConnection()) {
        cr::LogWarning("sensorbox: too many data connections; refusing one");
        continue;
      }
      dataConnections_.fetch_add(1);
      // The thread keeps a reference to this element, so the container must not move its elements,
      // and the element may be erased only after the join.
      Connection& c = connections_.emplace_back();
      // Set before the thread starts, so a newcomer counts as idle from now on. It stays at this
      // value during the greeting, until Serve waits for the first request.
      c.idleSinceUs.store(NowUs());
      c.thread = std::thread([this, &c, fd = std::move(*fd)]() mutable {
        SocketWrapper socket(std::move(fd), &c.interrupt, kClientTimeout);
        try {
          Serve(socket, c);
        } catch (const velkora::ThreadInterruptedError&) {
        } catch (const std::exception& e) {
          cr::LogDebug("sensorbox: data connection ended: {}", e.what());
        }
        // Must stay the thread's last step, since ReapConnections takes it to mean that a join
        // will not wait long.
        c.done.store(true);
      });
    }
  } catch (const velkora::ThreadInterruptedError&) {
  } catch (const std::exception& e) {
    cr::LogError("sensorbox: data port stopped: {}", e.what());
  }
  // Reached after an interruption and after an error alike. Connections listen to their own
  // interrupt rather than interrupt_, so this is where a stop gets to them.
  ReapConnections(true);
}

bool SensorBox::DropOldestIdleConnection() {
  const uint64_t now = NowUs();
  auto oldest = connections_.end();
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const uint64_t since = it->idleSinceUs.load();
    // kBusy marks a connection that is answering a request. A connection may store a newer time
    // after now was read, and the test now < since keeps the subtraction from wrapping. With now
    // at 10000000, a connection idle since 9400000 qualifies, one idle since 9700000 does not.
    if (it->done.load() || since == kBusy || now < since || now - since < kIdleAfterUs) continue;
    if (oldest == connections_.end() || since < oldest->idleSinceUs.load()) oldest = it;
  }
  if (oldest == connections_.end()) return false;
  cr::LogWarning("sensorbox: too many data connections; dropping the one idle the longest");
  oldest->interrupt.Trigger();
  oldest->thread.join();
  connections_.erase(oldest);
  return true;
}

// Sends the payload length as four bytes, highest first, then the type and the payload; 300 goes
// out as 00 00 01 2C. The last two parameters let a fault declare a length that differs from what
// is sent.
void SensorBox::Send(SocketWrapper& socket, uint8_t type, const std::vector<uint8_t>& payload,
                     std::optional<int32_t> declaredLength, size_t sendBytes) {
  std::vector<uint8_t> frame;
  const auto length =
      static_cast<uint32_t>(declaredLength.value_or(static_cast<int32_t>(payload.size())));
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
  frame.push_back(type);
  frame.insert(frame.end(), payload.begin(),
               payload.begin() + static_cast<ptrdiff_t>(std::min(sendBytes, payload.size())));
  socket.SendAll(frame);
  messagesSent_.fetch_add(1);
  // Messages with a forced length or a cut payload are left out of the recording, so it stays
  // replayable. A wrong-type message uses neither and is recorded with the type it was sent with.
  if (recorder_ && !declaredLength && sendBytes == SIZE_MAX)
    recorder_->Write(NowUs(), type, payload);
}

// Sends a correct message one byte at a time, with a pause after each: a 1000-byte payload at 10
// ms takes about 10 s, as the 5 header bytes are dripped too. Sleeping on the connection's
// interrupt lets a stop cut this short.
void SensorBox::Drip(SocketWrapper& socket, Connection& connection, uint8_t type,
                     const std::vector<uint8_t>& payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> frame;
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
  frame.push_back(type);
  frame.insert(frame.end(), payload.begin(), payload.end());
  for (uint8_t b : frame) {
    socket.Send(b);
    connection.interrupt.SleepFor(std::chrono::milliseconds(options_.dripMs));
  }
  messagesSent_.fetch_add(1);
}

// Runs one connection: greeting, set-up bytes, then one message per request byte until the client
// hangs up. The counters are local, so each connection gets its own fault.
void SensorBox::Serve(SocketWrapper& socket, Connection& connection) {
  std::vector<uint8_t> setUp(velkora::kSetUpBytes.size());
  {
    // The deadline covers the whole exchange and ends with this block; the time limit per byte
    // alone would let a client trickle its set-up bytes for much longer.
    velkora::ChannelDeadline deadline(socket, kGreetingTimeout);
    socket.Send(int32_t{0});  // the greeting
    socket.ReceiveAll(setUp);
  }
  // A mismatch is only logged, and the client is served all the same.
  if (!std::equal(setUp.begin(), setUp.end(), velkora::kSetUpBytes.begin()))
    cr::LogWarning("sensorbox: unexpected set-up bytes from a client");
  int sent = 0;
  bool faulted = false;
  uint64_t sequence = 0;
  for (;;) {
    // Only the wait for a request counts as idle. Marking the connection busy right after it keeps
    // DropOldestIdleConnection from cutting off a client that is owed an answer, even during a
    // long stall.
    connection.idleSinceUs.store(NowUs());
    const auto request = socket.ReceiveByteOrEnd();
    connection.idleSinceUs.store(kBusy);
    if (!request) return;  // the client hung up
    if (*request != velkora::kRequestByte) {
      cr::LogWarning("sensorbox: unknown request byte {}", *request);
      return;
    }
    const auto frame = NextFrame(sequence);
    sequence = frame->sequence;
    // With faultAfter at 3, three requests are answered normally and the fourth gets the fault;
    // with 0 it is the first.
    if (options_.fault != Fault::None && !faulted && sent >= options_.faultAfter) {
      faulted = true;
      cr::Log("sensorbox: injecting a fault after {} messages", sent);
      switch (options_.fault) {
        case Fault::None:
          break;
        case Fault::Close:
          return;
        case Fault::Stall:
          connection.interrupt.SleepFor(std::chrono::milliseconds(options_.stallMs));
          // Leaves the switch and goes on to the normal send, so the client gets the frame chosen
          // before the stall, just late.
          break;
        case Fault::Truncate:
          // Declares the full length but sends half: of 1000 bytes 500 arrive, and then the
          // connection ends.
          Send(socket, frame->type, frame->payload, static_cast<int32_t>(frame->payload.size()),
               frame->payload.size() / 2);
          return;
        case Fault::WrongType:
          Send(socket, kWrongType, frame->payload);
          ++sent;
          // Skips the normal send below, so the request still gets exactly one message.
          continue;
        case Fault::HugeLength:
          Send(socket, frame->type, frame->payload, kHugeLength);
          return;
        case Fault::Drip:
          Drip(socket, connection, frame->type, frame->payload);
          ++sent;
          continue;
      }
    }
    Send(socket, frame->type, frame->payload);
    ++sent;
  }
}

}  // namespace sensorbox
