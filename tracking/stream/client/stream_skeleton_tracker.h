#pragma once
// The stream skeleton tracker with its network client: in DEBUG mode it keeps a connection
// to the sensor box on a worker thread, decodes every skeleton message and hands the newest
// set to the main thread, where the next Velkora::Update() delivers it.
//
// The server address is "Settings.IPAddress" from the runtime's configuration (or the
// default), unless the sensor box setting (stream_settings.h) replaces it; the ports come
// from the same setting. Release() or destruction stops the worker at once, whatever it is
// waiting for. The connection state (WirelessSkeletonTracker::Connection) follows the
// worker: lost after a failed attempt or session, streaming again with the next message.

#include <memory>

#include "tracking/runtime/wireless.h"
#include "tracking/stream/stream_codecs.h"
#include "tracking/stream/stream_worker.h"

namespace velkora {

class StreamSkeletonTracker : public WirelessSkeletonTracker {
 public:
  // Starts the worker thread. options.address is replaced by the tracker's server address;
  // the pauses of options are kept (tests shorten them).
  StreamSkeletonTracker(std::shared_ptr<WirelessVelkora> runtime, StreamWorkerOptions options);
  // With the sensor box setting's ports and the default pauses.
  explicit StreamSkeletonTracker(std::shared_ptr<WirelessVelkora> runtime);
  ~StreamSkeletonTracker() override;

  // Stops the worker; the tracker delivers nothing more. Idempotent.
  void Release() override;

  const StreamWorkerOptions& WorkerOptions() const { return worker_.Options(); }

 private:
  static StreamWorkerOptions DefaultOptions();
  StreamWorkerOptions WithAddress(StreamWorkerOptions options);
  // Worker thread: one received message.
  void OnMessage(StreamMessage& message);

  SkeletonDataDecompressor decompressor;
  StreamWorker worker_;  // last: its thread starts once everything above exists
};

// Makes SkeletonTracker::Create() in DEBUG mode build a StreamSkeletonTracker. Called once
// at start-up by programs that can stream from a sensor box.
void InstallStreamClient();
// Back to the runtime's plain stream tracker (which delivers nothing).
void UninstallStreamClient();

}  // namespace velkora
