/*
 * Holds the run's tracking source in one process-wide value, set from the command line and read
 * whenever a scene builds a tracking manager. ChooseTrackingSource() therefore has to run before
 * such a scene is built.
 */
#include "scenes/tracking_source.h"

#include <atomic>

#include "platform/core/log.h"
#include "services/velkora_manager.h"
#include "tracking/stream/stream_settings.h"

namespace scenes {
namespace {

std::atomic<cr::TrackingSource> g_source{cr::TrackingSource::Engine};

}  // namespace

void ChooseTrackingSource(const cr::AppOptions& options) {
  g_source.store(options.tracking);
  if (options.tracking != cr::TrackingSource::SensorBox) return;
  if (!options.sensorBoxAddress.empty()) velkora::SetSensorBoxAddress(options.sensorBoxAddress);
  // Starts from the ports already in force, so an option left at 0 keeps its current port: giving
  // only the data port changes that one and writes the updater port back as it was.
  velkora::SensorBoxPorts ports = velkora::SensorBoxPortsSetting();
  if (options.sensorBoxUpdaterPort != 0) ports.updater = options.sensorBoxUpdaterPort;
  if (options.sensorBoxDataPort != 0) ports.data = options.sensorBoxDataPort;
  velkora::SetSensorBoxPorts(ports.updater, ports.data);
  cr::Log("Tracking: sensor box at {}, updater port {}, data port {}",
          velkora::SensorBoxAddressOverride().value_or("the sensor's own address"), ports.updater,
          ports.data);
}

void ResetTrackingSource() {
  g_source.store(cr::TrackingSource::Engine);
  velkora::ResetSensorBoxSettings();
}

cr::TrackingSource CurrentTrackingSource() { return g_source.load(); }

void UseTrackingSource(cr::VelkoraManager& manager) {
  if (CurrentTrackingSource() == cr::TrackingSource::SensorBox)
    manager.wifiConnect = cr::WifiConnect::Sensaro;
}

}  // namespace scenes
