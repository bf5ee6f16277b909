#pragma once
// The simulated network sensor box: a TCP server that speaks the tracking stream.
//
// The updater port takes one int32 per connection. The data port greets each client with
// an int32, reads its set-up bytes and answers every request byte 4 with one framed
// skeleton message (type 2) of the current virtual people, at most one new frame per
// sensor frame. A client must send its set-up bytes within a second of connecting; a full
// box makes room for a newcomer by dropping the connection that has waited longest for its
// client. Instead of simulating it can replay a recording; it can record what it
// sends; and it can inject faults for tests.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/body/body.h"
#include "sim/sensorbox/recording.h"
#include "tracking/model/model.h"
#include "tracking/stream/socket_wrapper.h"
#include "tracking/stream/stream_protocol.h"

namespace sensorbox {

enum class Fault {
  None,
  Close,       // close the data connection
  Stall,       // wait stallMs before the next answer, once
  Truncate,    // send a message with only half its payload, then close
  WrongType,   // answer once with type 3 instead of 2
  HugeLength,  // declare a length far larger than the payload, then close
  Drip,        // send one message a byte at a time, dripMs apart, however long it takes
};

// Parses "none", "close", "stall", "truncate", "wrong-type", "huge-length" or "drip".
std::optional<Fault> ParseFault(const std::string& text);

struct Options {
  std::string bind = "127.0.0.1";
  uint16_t updaterPort = 8050;  // 0: any free port
  uint16_t dataPort = 8049;     // 0: any free port
  int people = 1;
  std::string script;      // motion script text for every person; empty: the built-in one
  std::string recordPath;  // record every sent message here
  std::string replayPath;  // replay this recording instead of simulating
  int fps = 30;
  Fault fault = Fault::None;
  int faultAfter = 10;  // normal messages on a connection before the fault
  int stallMs = 2000;
  int dripMs = 100;
};

// The built-in motion of every person: stand, T-pose, wave, strike, over and over.
extern const char* const kDefaultScript;

// Skeletons of the virtual people as the tracking runtime's data set.
std::shared_ptr<velkora::SkeletonData> ToSkeletonData(
    const std::vector<sim::SimSkeleton>& skeletons, uint64_t timestamp);

class SensorBox {
 public:
  // Binds both ports and starts serving. Throws on a bad option, a script that does not
  // parse, a recording that does not read, or a port that cannot be bound.
  explicit SensorBox(Options options);
  ~SensorBox();
  SensorBox(const SensorBox&) = delete;
  SensorBox& operator=(const SensorBox&) = delete;

  uint16_t UpdaterPort() const { return updater_.LocalPort(); }
  uint16_t DataPort() const { return data_.LocalPort(); }

  // Stops every thread and closes every connection. Idempotent.
  void Stop();

  // Counters for tests and the summary line.
  int UpdaterConnections() const { return updaterConnections_.load(); }
  int DataConnections() const { return dataConnections_.load(); }
  long MessagesSent() const { return messagesSent_.load(); }

 private:
  struct Frame {
    uint64_t sequence = 0;
    uint8_t type = velkora::kSkeletonMessageType;
    std::vector<uint8_t> payload;
  };
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
    velkora::WorkerInterrupt interrupt;  // ends this connection (and every one on Stop)
    // Since when (NowUs) the box waits for the client's next byte; kBusy while it answers.
    std::atomic<uint64_t> idleSinceUs{0};
  };
  static constexpr uint64_t kBusy = UINT64_MAX;

  void Produce();
  void ProduceSimulated();
  void ProduceReplay();
  void Publish(uint8_t type, std::vector<uint8_t> payload);
  // Waits up to a frame and a half for a frame newer than sequence; returns the newest.
  std::shared_ptr<const Frame> NextFrame(uint64_t sequence);
  void ServeUpdater();
  void ServeData();
  void Serve(velkora::SocketWrapper& socket, Connection& connection);
  // Sends one whole message a byte at a time (the drip fault).
  void Drip(velkora::SocketWrapper& socket, Connection& connection, uint8_t type,
            const std::vector<uint8_t>& payload);
  // Makes room in a full box: ends the connection idle the longest, if one has been idle
  // long enough. Returns whether one was dropped.
  bool DropOldestIdleConnection();
  void Send(velkora::SocketWrapper& socket, uint8_t type, const std::vector<uint8_t>& payload,
            std::optional<int32_t> declaredLength = std::nullopt, size_t sendBytes = SIZE_MAX);
  void ReapConnections(bool all);
  uint64_t NowUs() const;

  Options options_;
  std::vector<RecordedMessage> replay_;
  std::unique_ptr<RecordingWriter> recorder_;
  sim::Script script_;
  std::chrono::steady_clock::time_point start_;

  velkora::WorkerInterrupt interrupt_;
  velkora::ServerSocket updater_;
  velkora::ServerSocket data_;

  std::mutex frameMutex_;
  std::condition_variable frameChanged_;
  std::shared_ptr<const Frame> frame_;

  std::atomic<int> updaterConnections_{0};
  std::atomic<int> dataConnections_{0};
  std::atomic<long> messagesSent_{0};

  std::list<Connection> connections_;  // touched by the data thread only (and Stop after it)
  std::atomic<bool> stopped_{false};
  std::thread producer_;
  std::thread updaterThread_;
  std::thread dataThread_;
};

}  // namespace sensorbox
