#pragma once
// Recordings of a sensor box's stream: every message it sent, with the time it was sent.
//
// File layout: the 8 bytes "CRSTREAM", then one record per message: u64 microseconds since
// the recording started, u8 message type, u32 payload length, the payload (little-endian).
// A reader refuses a payload longer than the stream allows before allocating it.

#include <cstdint>
#include <fstream>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

namespace sensorbox {

struct RecordedMessage {
  uint64_t timeUs = 0;
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

class RecordingWriter {
 public:
  // Creates (truncates) the file; throws std::runtime_error when it cannot be opened.
  explicit RecordingWriter(const std::string& path);
  // Thread-safe; a write failure throws std::runtime_error.
  void Write(uint64_t timeUs, uint8_t type, const std::vector<uint8_t>& payload);

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

// Reads a whole recording; throws std::runtime_error naming the problem (missing file, bad
// header, a record cut short, a payload over the limit).
std::vector<RecordedMessage> ReadRecording(const std::string& path);
// The same from an open stream; path only names it in the errors.
std::vector<RecordedMessage> ReadRecording(std::istream& in, const std::string& path);

}  // namespace sensorbox
