/*
 * Resolves the sensor box's address and ports from two sources: values stored by the setters, then
 * environment variables read afresh on each call. The stored values sit in one process-wide
 * object, and its mutex guards each access to them. Ports fall back to built-in defaults, while a
 * missing address stays empty for the caller to handle.
 */
#include "tracking/stream/stream_settings.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "platform/core/log.h"
#include "tracking/stream/stream_protocol.h"

namespace velkora {

namespace {

struct Settings {
  std::mutex mutex;
  std::optional<std::string> address;
  std::optional<SensorBoxPorts> ports;
};

Settings& Store() {
  static Settings settings;
  return settings;
}

std::optional<uint16_t> PortFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  unsigned value = 0;
  const char* end = text + std::char_traits<char>::length(text);
  auto [p, ec] = std::from_chars(text, end, value);
  // The text must be a number to its last character: "8049x" stops short of end, and 70000 parses
  // but exceeds 65535. Both give nullopt, so the caller's value_or supplies the default.
  if (ec != std::errc() || p != end || value == 0 || value > 65535) {
    cr::LogWarning("Ignoring {}={}: not a port number", name, text);
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<std::string> SensorBoxAddressOverride() {
  {
    std::lock_guard lock(Store().mutex);
    if (Store().address) return Store().address;
  }
  const char* text = std::getenv("CASTLE_REACH_SENSORBOX_ADDRESS");
  if (text && *text) return std::string(text);
  return std::nullopt;
}

void SetSensorBoxAddress(const std::string& address) {
  std::lock_guard lock(Store().mutex);
  if (address.empty()) {
    Store().address.reset();
  } else {
    Store().address = address;
  }
}

SensorBoxPorts SensorBoxPortsSetting() {
  {
    std::lock_guard lock(Store().mutex);
    // Stored ports count as a pair; once set, neither environment variable is consulted.
    if (Store().ports) return *Store().ports;
  }
  return {PortFromEnvironment("CASTLE_REACH_SENSORBOX_UPDATER_PORT").value_or(kDefaultUpdaterPort),
          PortFromEnvironment("CASTLE_REACH_SENSORBOX_DATA_PORT").value_or(kDefaultDataPort)};
}

void SetSensorBoxPorts(uint16_t updater, uint16_t data) {
  std::lock_guard lock(Store().mutex);
  Store().ports = SensorBoxPorts{updater, data};
}

void ResetSensorBoxSettings() {
  std::lock_guard lock(Store().mutex);
  Store().address.reset();
  Store().ports.reset();
}

}  // namespace velkora
