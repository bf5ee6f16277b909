/*
 * Writes sent messages to a binary file and reads such a file back into memory. Both directions
 * share the magic bytes and the little-endian helpers, so a layout change has to be made in the
 * writer and the reader together. The writer appends under a lock as messages go out, while the
 * reader loads and checks the whole file before it returns anything.
 */
#include "sim/sensorbox/recording.h"

#include <cstring>
#include <stdexcept>

#include "tracking/stream/stream_protocol.h"

namespace sensorbox {

namespace {

// Spelled as single characters so that sizeof is exactly 8; a string literal would add a
// terminating zero.
constexpr char kMagic[8] = {'C', 'R', 'S', 'T', 'R', 'E', 'A', 'M'};

// Appends the lowest bytes first and drops whatever lies above the given count: 0x0102 in 2 bytes
// becomes 02 01.
void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

RecordingWriter::RecordingWriter(const std::string& path)
    : out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("Cannot create the recording " + path);
  out_.write(kMagic, sizeof kMagic);
  // Flushed at once, so a recording without messages already reads back as a valid, empty one.
  out_.flush();
}

void RecordingWriter::Write(uint64_t timeUs, uint8_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> header;
  PutLe(header, timeUs, 8);
  header.push_back(type);
  PutLe(header, payload.size(), 4);
  // One lock covers header and payload, so records from several connection threads cannot
  // interleave. The header is built before it to keep the lock short.
  std::lock_guard lock(mutex_);
  out_.write(reinterpret_cast<const char*>(header.data()),
             static_cast<std::streamsize>(header.size()));
  out_.write(reinterpret_cast<const char*>(payload.data()),
             static_cast<std::streamsize>(payload.size()));
  out_.flush();
  if (!out_) throw std::runtime_error("Writing the recording failed");
}

std::vector<RecordedMessage> ReadRecording(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open the recording " + path);
  return ReadRecording(in, path);
}

std::vector<RecordedMessage> ReadRecording(std::istream& in, const std::string& path) {
  char magic[sizeof kMagic] = {};
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
    throw std::runtime_error(path + " is not a stream recording");
  std::vector<RecordedMessage> messages;
  for (;;) {
    uint8_t header[13];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // No bytes at all means the file ended exactly between two records, the normal end. With 1 to
    // 12 bytes, a header was cut off.
    if (in.gcount() == 0) break;
    if (in.gcount() != static_cast<std::streamsize>(sizeof header))
      throw std::runtime_error(path + ": record " + std::to_string(messages.size()) +
                               " is cut short");
    RecordedMessage m;
    m.timeUs = GetLe(header, 8);
    m.type = header[8];
    const uint64_t length = GetLe(header + 9, 4);
    if (length > static_cast<uint64_t>(velkora::kMaxPayloadBytes))
      throw std::runtime_error(path + ": record " + std::to_string(messages.size()) +
                               " declares a payload of " + std::to_string(length) + " bytes");
    m.payload.resize(length);
    if (length > 0 &&
        !in.read(reinterpret_cast<char*>(m.payload.data()), static_cast<std::streamsize>(length)))
      throw std::runtime_error(path + ": record " + std::to_string(messages.size()) +
                               " is cut short");
    messages.push_back(std::move(m));
  }
  return messages;
}

}  // namespace sensorbox
