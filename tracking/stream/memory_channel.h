#pragma once
// A byte channel over memory: reads come from a fixed byte string, writes are collected.
// Used to replay recorded streams and to feed the message loop in tests and fuzzing.

#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "tracking/stream/binary_io.h"
#include "tracking/stream/socket_wrapper.h"

namespace velkora {

class MemoryChannel : public ByteChannel {
 public:
  explicit MemoryChannel(std::span<const uint8_t> input) : input_(input) {}

  void SendAll(std::span<const uint8_t> bytes) override {
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
  }
  // Once the input is used up the channel behaves like a peer that closed the connection.
  void ReceiveAll(std::span<uint8_t> bytes) override {
    if (input_.size() - pos_ < bytes.size()) {
      pos_ = input_.size();
      throw SocketError(ECONNRESET, "The remote host closed the connection");
    }
    if (!bytes.empty()) std::memcpy(bytes.data(), input_.data() + pos_, bytes.size());
    pos_ += bytes.size();
  }

  const std::vector<uint8_t>& Sent() const { return sent_; }
  size_t Consumed() const { return pos_; }

 private:
  std::span<const uint8_t> input_;
  size_t pos_ = 0;
  std::vector<uint8_t> sent_;
};

}  // namespace velkora
