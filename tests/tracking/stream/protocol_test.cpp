/*
 * Checks the framing layer over a MemoryChannel, which plays back prepared bytes and records what
 * was sent and how much was read. A message is a big-endian 32-bit length, a type byte and the
 * payload. A session sends the set-up bytes and then asks for messages one at a time, until the
 * input runs out and raises SocketError.
 */
#include <gtest/gtest.h>

#include "tracking/stream/memory_channel.h"
#include "tracking/stream/stream_protocol.h"

namespace velkora {
namespace {

// The length is passed separately from the payload so that a test can announce a size the payload
// does not have. The shifts 24, 16, 8, 0 put the high byte first: length 3 becomes 0, 0, 0, 3.
std::vector<uint8_t> Frame(int32_t length, uint8_t type, std::vector<uint8_t> payload) {
  std::vector<uint8_t> out;
  const auto u = static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (24 - 8 * i)));
  out.push_back(type);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

TEST(ByteChannel, FramingIntegersAreBigEndian) {
  MemoryChannel c({});
  // The braces fix the argument's type, which selects the overload and so the number of bytes: 2,
  // 4 and 8 here, 14 in total.
  c.Send(int16_t{0x0102});
  c.Send(int32_t{160});
  c.Send(int64_t{-2});
  EXPECT_EQ(c.Sent(), (std::vector<uint8_t>{0x01, 0x02, 0, 0, 0, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFE}));
  const std::vector<uint8_t> in = {0, 0, 0, 0x78, 0x80, 0, 0, 0, 0, 0, 0, 1};
  MemoryChannel r(in);
  EXPECT_EQ(r.ReceiveInt32(), 120);
  EXPECT_EQ(r.ReceiveInt64(), static_cast<int64_t>(0x8000000000000001ull));
}

TEST(ReceiveMessage, ReadsLengthTypeAndPayload) {
  const auto bytes = Frame(3, 2, {7, 8, 9});
  MemoryChannel c(bytes);
  const StreamMessage m = ReceiveMessage(c);
  EXPECT_EQ(m.type, 2);
  EXPECT_EQ(m.payload, (std::vector<uint8_t>{7, 8, 9}));
}

TEST(ReceiveMessage, LengthOutOfRangeIsRejectedBeforeAllocating) {
  // The values sit on both sides of the valid range; kMaxPayloadBytes + 1 is the smallest length
  // that is too large.
  for (int32_t length : {-1, INT32_MIN, kMaxPayloadBytes + 1, INT32_MAX}) {
    SCOPED_TRACE(length);
    const auto bytes = Frame(length, 2, {});
    MemoryChannel c(bytes);
    EXPECT_THROW(ReceiveMessage(c), ProtocolError);
    EXPECT_EQ(c.Consumed(), 4u);  // not even the type byte was read
  }
}

TEST(ReceiveMessage, TruncatedPayloadIsASocketError) {
  // Ten bytes are announced and three follow, so the channel ends in the middle of the payload.
  const auto bytes = Frame(10, 2, {1, 2, 3});
  MemoryChannel c(bytes);
  EXPECT_THROW(ReceiveMessage(c), SocketError);
}

TEST(ReceiveMessage, LargePayloadArrivesWholeAcrossTheGrowingBlock) {
  // The payload is large enough to need the receive buffer to grow, and the varying byte values
  // reveal a lost or shifted part.
  std::vector<uint8_t> payload(300000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  const auto bytes = Frame(static_cast<int32_t>(payload.size()), 2, payload);
  MemoryChannel c(bytes);
  EXPECT_EQ(ReceiveMessage(c).payload, payload);
  EXPECT_EQ(c.Consumed(), bytes.size());
}

TEST(RunStreamSession, SendsSetUpBytesThenOneRequestPerMessage) {
  std::vector<uint8_t> in = {0, 0, 0, 42};  // greeting
  for (uint8_t type : {2, 3, 2}) {
    auto f = Frame(2, type, {type, type});
    in.insert(in.end(), f.begin(), f.end());
  }
  MemoryChannel c(in);
  std::atomic<bool> working{true};
  std::vector<uint8_t> types;
  // The call can end only by an exception here, as nothing clears the working flag. SocketError is
  // therefore the normal end of this script.
  EXPECT_THROW(RunStreamSession(
                   c, working, [&](StreamMessage& m) { types.push_back(m.type); }, nullptr),
               SocketError);  // the input ends like a closed connection
  EXPECT_EQ(types, (std::vector<uint8_t>{2, 3, 2}));
  std::vector<uint8_t> expected(kSetUpBytes.begin(), kSetUpBytes.end());
  // Three messages take four request bytes: a request goes out before each read, and the fourth is
  // already sent when the read after it finds no input.
  expected.insert(expected.end(), {4, 4, 4, 4});
  EXPECT_EQ(c.Sent(), expected);
  // The comparison above uses the same constant as the code, so the first 14 bytes are also fixed
  // as literals.
  EXPECT_EQ((std::vector<uint8_t>(c.Sent().begin(), c.Sent().begin() + 14)),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x78, 0x01, 0x00,
                                  0x00, 0x01, 0x01}));
}

}  // namespace
}  // namespace velkora
