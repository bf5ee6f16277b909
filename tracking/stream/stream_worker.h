#pragma once
// The network side of a stream skeleton tracker: one worker thread that keeps a connection
// to the sensor box and hands every message it receives to a handler.
//
// The worker announces itself on the updater port, opens the data connection, and then runs
// the request/response loop. Any failure closes the connection, waits 1000 ms and starts
// over, as long as the worker is meant to run. Besides the console lines, the lost handler
// hears of every failed connection attempt or session to the data port, so that the owner
// can tell the game that the sensor box stopped delivering. Stop() ends the worker at once,
// whatever it is waiting for.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tracking/stream/socket_wrapper.h"
#include "tracking/stream/stream_protocol.h"

namespace velkora {

struct StreamWorkerOptions {
  std::string address;  // dotted IPv4 address of the sensor box
  uint16_t updaterPort = kDefaultUpdaterPort;
  uint16_t dataPort = kDefaultDataPort;
  std::chrono::milliseconds retryPause{1000};
  std::chrono::milliseconds requestPause{1};
};

// Called on the worker thread after a data connection failed or ended with an error (not
// when the worker is stopped).
using StreamLostHandler = std::function<void()>;

class StreamWorker {
 public:
  // Starts the worker thread. handler runs on that thread for every message, lost (if set)
  // after every failed attempt or session.
  StreamWorker(StreamWorkerOptions options, StreamMessageHandler handler,
               StreamLostHandler lost = {});
  ~StreamWorker();
  StreamWorker(const StreamWorker&) = delete;
  StreamWorker& operator=(const StreamWorker&) = delete;

  // Tells the worker to end, wakes it out of any wait and waits for it. Idempotent.
  void Stop();

  bool Working() const { return working_.load(); }
  const StreamWorkerOptions& Options() const { return options_; }

 private:
  void Run();
  void AnnounceToUpdater(const Endpoint& updater);
  void StreamFrom(const Endpoint& data);

  const StreamWorkerOptions options_;
  const StreamMessageHandler handler_;
  const StreamLostHandler lost_;
  std::atomic<bool> working_{true};
  WorkerInterrupt interrupt_;
  std::thread update_;  // last: starts once everything above exists
};

}  // namespace velkora
