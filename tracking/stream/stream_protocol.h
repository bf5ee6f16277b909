#pragma once
// The message framing of the tracking stream, shared by the client and the sensor box.
//
// After connecting to the data port the client receives a greeting int32, sends its fixed
// set-up bytes and then asks for one message at a time with the request byte; each answer
// is a big-endian int32 payload length, a type byte and the payload.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tracking/stream/socket_wrapper.h"

namespace velkora {

inline constexpr uint16_t kDefaultUpdaterPort = 8050;
inline constexpr uint16_t kDefaultDataPort = 8049;
inline constexpr int32_t kUpdaterValue = 6;
inline constexpr uint8_t kRequestByte = 4;
inline constexpr uint8_t kSkeletonMessageType = 2;
// The time one framed exchange may take as a whole: the greeting, or a request with the
// whole answer to it. A peer that drips its bytes past it counts as a timed-out socket.
inline constexpr std::chrono::milliseconds kMessageTimeout{500};
// The largest payload accepted from a peer; a longer declared length is a protocol error.
inline constexpr int32_t kMaxPayloadBytes = 16 << 20;

// The bytes the client sends after the greeting: uint8 0, int32 160, int32 120, uint8 1, 0,
// 0, 1, 1 (integers big-endian).
inline constexpr std::array<uint8_t, 14> kSetUpBytes = {0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00,
                                                        0x00, 0x78, 0x01, 0x00, 0x00, 0x01, 0x01};

struct StreamMessage {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

// Receives one framed message. A declared length below 0 or above kMaxPayloadBytes is a
// ProtocolError, raised before anything is allocated.
StreamMessage ReceiveMessage(ByteChannel& channel);

// Bounds every wait of a channel by one deadline while it lives.
class ChannelDeadline {
 public:
  ChannelDeadline(ByteChannel& channel, std::chrono::milliseconds limit) : channel_(channel) {
    channel_.SetDeadline(std::chrono::steady_clock::now() + limit);
  }
  ~ChannelDeadline() { channel_.SetDeadline(std::nullopt); }
  ChannelDeadline(const ChannelDeadline&) = delete;
  ChannelDeadline& operator=(const ChannelDeadline&) = delete;

 private:
  ByteChannel& channel_;
};

// Sends one framed message (the sensor box's side).
void SendMessage(ByteChannel& channel, uint8_t type, std::span<const uint8_t> payload);

// Called on the worker thread with every message received; may throw to end the session.
using StreamMessageHandler = std::function<void(StreamMessage&)>;

// The client's part of one data connection once it is connected: receive the greeting,
// send the set-up bytes, then request and receive messages while working is true, pausing
// between requests (the pause is cut short by the interrupt). The greeting and each request
// with its answer must be done within messageTimeout. Ends only by an exception (or when
// working turns false).
void RunStreamSession(ByteChannel& channel, const std::atomic<bool>& working,
                      const StreamMessageHandler& handler, const WorkerInterrupt* interrupt,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(1),
                      std::chrono::milliseconds messageTimeout = kMessageTimeout);

}  // namespace velkora
