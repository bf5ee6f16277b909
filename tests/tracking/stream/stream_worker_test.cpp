/*
 * Tests a stream worker against a scripted server on loopback, using real sockets and the worker's
 * own thread. A script greets the client, reads the set-up bytes, then answers request bytes with
 * framed messages or misbehaves on purpose by closing, lying about a length, dripping or staying
 * silent. Handed-over messages are collected under a lock, and the tests poll for a condition with
 * a time limit instead of sleeping. Failures are judged by the captured log texts and by how many
 * data connections the server saw. Objects the worker or a script refers to are declared ahead of
 * it, so that they outlive it.
 */
#include "tracking/stream/stream_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <span>

#include "fake_box.h"
#include "platform/core/log.h"

namespace velkora {
namespace {

using namespace std::chrono_literals;
using test::FakeBox;
using test::WaitFor;

// Collects the messages the worker hands over (on its thread).
struct Received {
  // Guards messages, which the worker's thread appends to while the test thread polls the count.
  std::mutex mutex;
  std::vector<StreamMessage> messages;

  StreamMessageHandler Handler() {
    // Captures this, so the Received must stay in place until the worker is done with the handler.
    return [this](StreamMessage& m) {
      std::lock_guard lock(mutex);
      messages.push_back(m);
    };
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return messages.size();
  }
  std::vector<uint8_t> Types() {
    std::lock_guard lock(mutex);
    std::vector<uint8_t> t;
    for (auto& m : messages) t.push_back(m.type);
    return t;
  }
};

StreamWorkerOptions OptionsFor(const FakeBox& box) {
  StreamWorkerOptions o;
  o.address = "127.0.0.1";
  o.updaterPort = box.UpdaterPort();
  o.dataPort = box.DataPort();
  return o;
}

// A port on loopback where nothing listens.
uint16_t ClosedPort() {
  // Port 0 makes the system pick a free port. The listener is gone once the function returns, so a
  // later connect to that number is refused.
  ServerSocket s(Endpoint::Parse("127.0.0.1", 0));
  return s.LocalPort();
}

// Greets and then answers every request with the next of the given messages; after the
// last one it keeps the connection until the client hangs up.
FakeBox::Script Serve(std::vector<StreamMessage> messages, std::vector<uint8_t>* setUp = nullptr,
                      std::mutex* setUpMutex = nullptr) {
  // Copies the messages but just the pointers to setUp and its mutex; what they point at has to
  // outlive the box.
  return [=](SocketWrapper& s, int index) {
    s.Send(int32_t{index});
    // Takes exactly the set-up bytes: one fewer and the loop below would read a leftover as a
    // request, one more and it would swallow the first request.
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    if (setUp) {
      std::lock_guard lock(*setUpMutex);
      *setUp = bytes;
    }
    for (const auto& m : messages) {
      if (s.ReceiveByte() != kRequestByte) return;
      SendMessage(s, m.type, m.payload);
    }
    while (s.ReceiveByteOrEnd()) {
    }
  };
}

TEST(StreamWorker, AnnouncesOnTheUpdaterPortAndSendsTheFixedSetUpBytes) {
  std::mutex mutex;
  std::vector<uint8_t> setUp;
  FakeBox box(Serve({{2, {1, 2, 3}}}, &setUp, &mutex));
  Received received;
  StreamWorker worker(OptionsFor(box), received.Handler());
  ASSERT_TRUE(WaitFor([&] { return received.Count() >= 1; }));
  // The announcement travels over a different connection from the message, so the message's
  // arrival doesn't prove that the box has recorded it yet.
  ASSERT_TRUE(WaitFor([&] { return !box.UpdaterBytes().empty(); }));
  worker.Stop();

  EXPECT_EQ(box.UpdaterBytes()[0], (std::vector<uint8_t>{0, 0, 0, 6}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(setUp, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x78, 0x01,
                                         0x00, 0x00, 0x01, 0x01}));
}

TEST(StreamWorker, EachRequestIsTheSingleByte04AndOtherTypesAreConsumedWhole) {
  std::mutex mutex;
  std::vector<uint8_t> requests;
  FakeBox box([&](SocketWrapper& s, int) {
    s.Send(int32_t{0});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    // Long and empty payloads alternate with short ones. If the worker left any of the 1000 bytes
    // of type 3 unread, it would take 0xAB bytes for the next header and the types below would not
    // come out as 3, 2, 3, 2.
    const StreamMessage sequence[] = {
        {3, std::vector<uint8_t>(1000, 0xAB)}, {2, {5}}, {3, {}}, {2, {6}}};
    for (const auto& m : sequence) {
      // Recorded without being checked here, so a wrong byte shows up in the final comparison.
      const uint8_t r = s.ReceiveByte();
      {
        std::lock_guard lock(mutex);
        requests.push_back(r);
      }
      SendMessage(s, m.type, m.payload);
    }
    // The worker may ask a fifth time before it is stopped; that byte is drained here and not
    // recorded, which keeps requests at four entries.
    while (s.ReceiveByteOrEnd()) {
    }
  });
  Received received;
  StreamWorker worker(OptionsFor(box), received.Handler());
  ASSERT_TRUE(WaitFor([&] { return received.Count() >= 4; }));
  worker.Stop();
  EXPECT_EQ(received.Types(), (std::vector<uint8_t>{3, 2, 3, 2}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(requests, (std::vector<uint8_t>{4, 4, 4, 4}));
  EXPECT_EQ(box.DataConnections(), 1);  // nothing was misread, so no reconnect
}

TEST(StreamWorker, ServerClosingTheConnectionIsASocketErrorAndTheWorkerReconnects) {
  FakeBox box([](SocketWrapper& s, int index) {
    s.Send(int32_t{index});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    s.ReceiveByte();
    SendMessage(s, 2, std::vector<uint8_t>{static_cast<uint8_t>(index)});
    // End the stream but keep reading: the client's next request goes out and its receive
    // then reads no bytes.
    s.ShutdownSend();
    while (s.ReceiveByteOrEnd()) {
    }
  });
  cr::LogCapture log;
  Received received;
  auto options = OptionsFor(box);
  options.retryPause = 50ms;
  StreamWorker worker(options, received.Handler());
  // A connection delivers one message before its stream ends, so a second message proves that the
  // worker has reconnected.
  ASSERT_TRUE(WaitFor([&] { return received.Count() >= 2; }));
  worker.Stop();
  EXPECT_GE(box.DataConnections(), 2);
  EXPECT_TRUE(log.Contains("Can't connect to 127.0.0.1: The remote host closed the connection"));
}

TEST(StreamWorker, DeclaredLengthOutOfRangeIsAProtocolErrorWithoutTheErrorText) {
  FakeBox box([](SocketWrapper& s, int) {
    s.Send(int32_t{0});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    s.ReceiveByte();
    // The smallest length above the limit. Length goes first and type second, the same order as in
    // a valid message, so the length is the one thing wrong with it.
    s.Send(int32_t{kMaxPayloadBytes + 1});
    s.Send(uint8_t{2});
    while (s.ReceiveByteOrEnd()) {
    }
  });
  cr::LogCapture log;
  Received received;
  auto options = OptionsFor(box);
  options.retryPause = 50ms;
  StreamWorker worker(options, received.Handler());
  // No message ever arrives to wait for, so a second connection is the sign that the first was
  // given up.
  ASSERT_TRUE(WaitFor([&] { return box.DataConnections() >= 2; }));
  worker.Stop();
  EXPECT_EQ(received.Count(), 0u);
  EXPECT_TRUE(log.Contains("Can't connect to 127.0.0.1"));
}

// Sends bytes one by one with a pause between them until the client hangs up.
void Drip(SocketWrapper& s, const FakeBox& box, std::span<const uint8_t> bytes,
          std::chrono::milliseconds pause) {
  for (uint8_t b : bytes) {
    s.Send(b);
    box.Interrupt().SleepFor(pause);
  }
}

// A box that drips, 100 ms a byte, what a healthy box sends at once, on its first data
// connection: the greeting, or the answer to the first request. Every single receive gets
// its next byte in time; the exchange as a whole does not.
TEST(StreamWorker, AServerThatDripsBytesIsGivenUpAndTheStreamFlowsAgain) {
  const std::vector<uint8_t> payload(2000, 0x5A);  // 200 s at the dripping pace
  // The message written out as raw bytes so that it can be dripped: the length 0x07D0 is 7 * 256 +
  // 208 = 2000, followed by type 2.
  std::vector<uint8_t> framed = {0x00, 0x00, 0x07, 0xD0, 2};
  framed.insert(framed.end(), payload.begin(), payload.end());
  struct Case {
    const char* name;
    bool dripGreeting;
  };
  for (const Case c : {Case{"greeting", true}, Case{"message", false}}) {
    SCOPED_TRACE(c.name);
    // The script needs the box to drip, but the box is built from the script, so the pointer is
    // filled in afterwards.
    std::atomic<const FakeBox*> self{nullptr};
    FakeBox box([&](SocketWrapper& s, int index) {
      const uint8_t greeting[4] = {0, 0, 0, 0};
      if (index == 0 && c.dripGreeting) Drip(s, *self.load(), greeting, 100ms);
      if (index != 0 || !c.dripGreeting) s.SendAll(greeting);
      std::vector<uint8_t> bytes(kSetUpBytes.size());
      s.ReceiveAll(bytes);
      while (s.ReceiveByte() == kRequestByte) {
        // The first connection drips its answer in both cases, so even a greeting that got through
        // would not lead to a quick message. Later connections answer at once.
        if (index == 0) {
          Drip(s, *self.load(), framed, 100ms);
        } else {
          SendMessage(s, 2, std::vector<uint8_t>{7});
        }
      }
    });
    // Has to come before the worker starts, since its first connection makes the script load the
    // pointer.
    self = &box;
    cr::LogCapture log;
    Received received;
    auto options = OptionsFor(box);
    options.retryPause = 50ms;
    StreamWorker worker(options, received.Handler());
    // The dripped message would need 2005 bytes * 100 ms, about 200 s, so one that arrives within
    // 10 s came from a later connection.
    ASSERT_TRUE(WaitFor([&] { return received.Count() >= 1; }, 10s));
    worker.Stop();
    EXPECT_GE(box.DataConnections(), 2);
    EXPECT_TRUE(log.Contains("Can't connect to 127.0.0.1: Connection timed out"));
  }
}

TEST(StreamWorker, WithoutAServerReportsTheUpdaterFailureThenTheDataFailure) {
  cr::LogCapture log;
  StreamWorkerOptions options;
  options.address = "127.0.0.1";
  options.updaterPort = ClosedPort();
  options.dataPort = ClosedPort();
  options.retryPause = 20ms;
  StreamWorker worker(options, [](StreamMessage&) {});
  // Two data failures mean that the worker went round again after the retry pause.
  ASSERT_TRUE(
      WaitFor([&] { return log.Count("Can't connect to 127.0.0.1: Connection refused") >= 2; }));
  worker.Stop();
  const auto texts = log.Texts();
  ASSERT_GE(texts.size(), 2u);
  // The updater port is tried first and its failure is logged without the address, which tells the
  // two refusals apart.
  EXPECT_EQ(texts[0], "Connection refused");
  EXPECT_EQ(texts[1], "Can't connect to 127.0.0.1: Connection refused");
}

TEST(StreamWorker, AnAddressThatDoesNotParseIsReportedWithoutErrorText) {
  cr::LogCapture log;
  StreamWorkerOptions options;
  options.address = "not an address";
  options.retryPause = 20ms;
  StreamWorker worker(options, [](StreamMessage&) {});
  // The second report shows that the worker keeps retrying even though the address can never
  // parse.
  ASSERT_TRUE(WaitFor([&] { return log.Count("Can't connect to not an address") >= 2; }));
}

TEST(StreamWorker, StopReturnsAtOnceDuringTheRetryPause) {
  cr::LogCapture log;
  StreamWorkerOptions options;
  options.address = "127.0.0.1";
  options.updaterPort = ClosedPort();
  options.dataPort = ClosedPort();
  options.retryPause = 60s;  // a stop that waited the pause out would hang the test
  auto worker = std::make_unique<StreamWorker>(options, [](StreamMessage&) {});
  ASSERT_TRUE(WaitFor([&] { return log.Count("Connection refused") >= 1; }));
  const auto start = std::chrono::steady_clock::now();
  worker->Stop();
  // Half the retry pause: far too short for a stop that sat it out, yet generous to a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_FALSE(worker->Working());
}

TEST(StreamWorker, StopWakesAWorkerBlockedInAReceive) {
  std::atomic<bool> requested{false};
  FakeBox box([&](SocketWrapper& s, int) {
    s.Send(int32_t{0});
    std::vector<uint8_t> bytes(kSetUpBytes.size());
    s.ReceiveAll(bytes);
    s.ReceiveByte();
    // Set once the request has arrived, so the client has nothing left to do but wait for the
    // answer when Stop is called.
    requested = true;
    // Never answer: the client waits in its receive.
    while (s.ReceiveByteOrEnd()) {
    }
  });
  cr::LogCapture log;
  auto options = OptionsFor(box);
  StreamWorker worker(options, [](StreamMessage&) {});
  ASSERT_TRUE(WaitFor([&] { return requested.load(); }));
  worker.Stop();
  // The interrupted wait is reported in the same form as a connection failure, with the
  // interruption as its error text.
  EXPECT_TRUE(
      log.Contains("Can't connect to 127.0.0.1: Thread was interrupted from a waiting state."));
}

}  // namespace
}  // namespace velkora
