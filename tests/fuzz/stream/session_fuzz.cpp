// The client's side of a data connection fed from a byte stream: greeting, framed messages
// of any declared length and type, and skeleton payloads decoded as the stream tracker does.
// The session may only end with the errors a bad peer causes, and the client must have sent
// its set-up bytes followed by one request byte per message.
#include <atomic>
#include <cstring>

#include "tests/fuzz/stream/fuzz_decode.h"
#include "tracking/stream/memory_channel.h"
#include "tracking/stream/stream_codecs.h"
#include "tracking/stream/stream_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velkora;
  MemoryChannel channel({data, size});
  std::atomic<bool> working{true};
  size_t messages = 0;
  const StreamMessageHandler handler = [&](StreamMessage& m) {
    ++messages;
    if (m.type != kSkeletonMessageType) return;
    std::shared_ptr<SkeletonData> set;
    uint64_t timestamp = 0;
    SkeletonDataDecompressor().Decompress(m.payload, set, timestamp);
  };
  try {
    RunStreamSession(channel, working, handler, nullptr);
  } catch (const SocketError&) {
  } catch (const ProtocolError&) {
  } catch (const EndOfStreamError&) {
  } catch (const std::out_of_range&) {
  } catch (const std::invalid_argument&) {
  }
  const auto& sent = channel.Sent();
  if (size < 4) {
    fuzz::Require(sent.empty());  // no greeting, nothing sent
    return 0;
  }
  fuzz::Require(sent.size() >= kSetUpBytes.size());
  fuzz::Require(std::memcmp(sent.data(), kSetUpBytes.data(), kSetUpBytes.size()) == 0);
  const size_t requests = sent.size() - kSetUpBytes.size();
  for (size_t i = kSetUpBytes.size(); i < sent.size(); ++i) fuzz::Require(sent[i] == kRequestByte);
  // Every request but possibly the last was answered by a message the handler saw.
  fuzz::Require(requests == messages || requests == messages + 1);
  return 0;
}
