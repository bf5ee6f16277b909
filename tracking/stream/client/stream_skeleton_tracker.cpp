/*
 * Feeds skeleton sets from a network worker into the base tracker's hand-over slot. The worker
 * passes each received message to OnMessage, which marks the connection as streaming, decodes
 * skeleton messages and stores the result; a second callback marks the connection as lost.
 * InstallStreamClient makes the runtime build this tracker.
 */
#include "tracking/stream/client/stream_skeleton_tracker.h"

#include "tracking/stream/stream_settings.h"

namespace velkora {

StreamWorkerOptions StreamSkeletonTracker::DefaultOptions() {
  StreamWorkerOptions options;
  const SensorBoxPorts ports = SensorBoxPortsSetting();
  options.updaterPort = ports.updater;
  options.dataPort = ports.data;
  return options;
}

// Runs while worker_ is being initialised, when the base part holding serverIPAddress already
// exists. An override is written to that member too, so ServerIPAddress() reports the address in
// use.
StreamWorkerOptions StreamSkeletonTracker::WithAddress(StreamWorkerOptions options) {
  if (auto address = SensorBoxAddressOverride()) serverIPAddress = *address;
  options.address = serverIPAddress;
  return options;
}

StreamSkeletonTracker::StreamSkeletonTracker(std::shared_ptr<WirelessVelkora> runtime,
                                             StreamWorkerOptions options)
    : WirelessSkeletonTracker(std::move(runtime)),
      worker_(
          WithAddress(std::move(options)), [this](StreamMessage& m) { OnMessage(m); },
          [this] { StoreConnection(Connection::Lost); }) {}

StreamSkeletonTracker::StreamSkeletonTracker(std::shared_ptr<WirelessVelkora> runtime)
    : StreamSkeletonTracker(std::move(runtime), DefaultOptions()) {}

// The worker's callbacks capture this, so it is stopped before the decompressor and the base state
// are destroyed.
StreamSkeletonTracker::~StreamSkeletonTracker() { worker_.Stop(); }

void StreamSkeletonTracker::Release() { worker_.Stop(); }

void StreamSkeletonTracker::OnMessage(StreamMessage& message) {
  // Any message proves that the sensor box delivers.
  StoreConnection(Connection::Streaming);
  // Other message types carry nothing for this tracker; they were read whole and are dropped.
  if (message.type != kSkeletonMessageType) return;
  std::shared_ptr<SkeletonData> data;
  uint64_t timestamp = 0;
  decompressor.Decompress(message.payload, data, timestamp);  // a bad payload ends the session
  // Storing null would drop an earlier set that still waits for delivery.
  if (data) StoreSkeletonBuffer(std::move(data));
  RecordFrameInterval();
}

void InstallStreamClient() {
  WirelessVelkora::SetSkeletonTrackerFactory(
      [](const std::shared_ptr<WirelessVelkora>& runtime) -> std::shared_ptr<SkeletonTracker> {
        return std::make_shared<StreamSkeletonTracker>(runtime);
      });
}

void UninstallStreamClient() { WirelessVelkora::SetSkeletonTrackerFactory(nullptr); }

}  // namespace velkora
