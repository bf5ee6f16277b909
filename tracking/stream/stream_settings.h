#pragma once
// Where the stream client finds its sensor box, beyond the tracking configuration.
//
// The game's own configuration names one of the sensor box's fixed addresses; a setting may
// replace it (for instance with a sensor box on loopback), and tests move the ports.
// An address or ports set through the functions below win over the environment variables
// CASTLE_REACH_SENSORBOX_ADDRESS, CASTLE_REACH_SENSORBOX_UPDATER_PORT and
// CASTLE_REACH_SENSORBOX_DATA_PORT; without either the client uses its defaults.

#include <cstdint>
#include <optional>
#include <string>

namespace velkora {

struct SensorBoxPorts {
  uint16_t updater;
  uint16_t data;
};

// The address that replaces the configured one, if any was set.
std::optional<std::string> SensorBoxAddressOverride();
// Sets the replacing address; an empty text removes it.
void SetSensorBoxAddress(const std::string& address);

// The ports to use: 8050 and 8049 unless set.
SensorBoxPorts SensorBoxPortsSetting();
void SetSensorBoxPorts(uint16_t updater, uint16_t data);

// Forgets whatever was set through the functions (the environment applies again).
void ResetSensorBoxSettings();

}  // namespace velkora
