#pragma once
// Little-endian reading and writing of the payload bytes of the tracking stream.
//
// BinaryReader reads from a borrowed byte range and never reads past its end: a read that
// needs more bytes than are left fails with EndOfStreamError. BinaryWriter appends to a
// byte vector it owns.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velkora {

// A payload ended before the contents it declares.
class EndOfStreamError : public std::runtime_error {
 public:
  EndOfStreamError() : std::runtime_error("Unable to read beyond the end of the stream.") {}
};

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }

  uint8_t ReadByte() { return Take<1>()[0]; }
  int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }
  uint16_t ReadUInt16() {
    const uint8_t* p = Take<2>();
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  uint32_t ReadUInt32() {
    const uint8_t* p = Take<4>();
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  uint64_t ReadUInt64() {
    const uint64_t lo = ReadUInt32();
    const uint64_t hi = ReadUInt32();
    return lo | (hi << 32);
  }

  // Up to count bytes: fewer when the payload ends first (as a plain binary reader does);
  // the caller checks the size where it matters. A negative count is an argument error.
  std::span<const uint8_t> ReadBytes(int64_t count) {
    if (count < 0) throw std::invalid_argument("Byte count must not be negative");
    const size_t n =
        static_cast<uint64_t>(count) < Remaining() ? static_cast<size_t>(count) : Remaining();
    std::span<const uint8_t> out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

  // Every byte not read yet.
  std::span<const uint8_t> ReadToEnd() { return ReadBytes(static_cast<int64_t>(Remaining())); }

 private:
  template <size_t N>
  const uint8_t* Take() {
    if (Remaining() < N) throw EndOfStreamError();
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += N;
    return p;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class BinaryWriter {
 public:
  BinaryWriter() = default;
  explicit BinaryWriter(size_t reserve) { bytes_.reserve(reserve); }

  void WriteByte(uint8_t v) { bytes_.push_back(v); }
  void WriteSByte(int8_t v) { WriteByte(static_cast<uint8_t>(v)); }
  void WriteUInt16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
  void WriteUInt32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
  void WriteUInt64(uint64_t v) {
    WriteUInt32(static_cast<uint32_t>(v));
    WriteUInt32(static_cast<uint32_t>(v >> 32));
  }
  void WriteBytes(std::span<const uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace velkora
