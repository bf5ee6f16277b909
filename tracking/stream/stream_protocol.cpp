/*
 * Turns the stream's framed messages into bytes and back, and runs the client's request loop over
 * a connected channel. RunStreamSession exchanges greeting and set-up bytes once, then alternates
 * request, ReceiveMessage and handler until working is false or something throws. Errors pass
 * through to the caller, which owns the channel and the decision to reconnect.
 */
#include "tracking/stream/stream_protocol.h"

#include <string>

namespace velkora {

StreamMessage ReceiveMessage(ByteChannel& channel) {
  const int32_t length = channel.ReceiveInt32();
  if (length < 0 || length > kMaxPayloadBytes)
    throw ProtocolError("Payload length out of range: " + std::to_string(length));
  StreamMessage message;
  message.type = channel.ReceiveByte();
  message.payload = channel.Receive(static_cast<size_t>(length));
  return message;
}

void SendMessage(ByteChannel& channel, uint8_t type, std::span<const uint8_t> payload) {
  if (payload.size() > static_cast<size_t>(kMaxPayloadBytes))
    throw ProtocolError("Payload too large to send: " + std::to_string(payload.size()));
  // Header and payload leave in one send, so a message never waits on a half-sent header.
  std::vector<uint8_t> frame;
  frame.reserve(5 + payload.size());
  const auto length = static_cast<uint32_t>(payload.size());
  // Most significant byte first: a payload of 300 bytes has length 0x0000012C, so the shifts 24,
  // 16, 8 and 0 append 00 00 01 2C.
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
  frame.push_back(type);
  frame.insert(frame.end(), payload.begin(), payload.end());
  channel.SendAll(frame);
}

void RunStreamSession(ByteChannel& channel, const std::atomic<bool>& working,
                      const StreamMessageHandler& handler, const WorkerInterrupt* interrupt,
                      std::chrono::milliseconds pause, std::chrono::milliseconds messageTimeout) {
  {
    ChannelDeadline deadline(channel, messageTimeout);
    channel.ReceiveInt32();  // the greeting; its value means nothing to the client
    channel.SendAll(kSetUpBytes);
  }
  while (working.load()) {
    StreamMessage message;
    {
      ChannelDeadline deadline(channel, messageTimeout);
      channel.Send(kRequestByte);
      message = ReceiveMessage(channel);
    }
    // The handler runs after the deadline has been lifted, so its own running time is not charged
    // to an exchange.
    handler(message);
    if (interrupt && pause.count() > 0) interrupt->SleepFor(pause);
  }
}

}  // namespace velkora
