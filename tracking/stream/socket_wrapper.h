#pragma once
// IPv4 TCP sockets for the tracking stream, with a time-out on every wait and a way for
// another thread to wake a waiting worker at once.
//
// Every socket is non-blocking underneath; a wait polls the socket together with the
// worker's interrupt, so Stop() of a worker never has to wait out a time-out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkora {

// A failed socket operation (refused, timed out, reset, closed by the peer). The message is
// the system's description of the failure.
class SocketError : public std::runtime_error {
 public:
  SocketError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  explicit SocketError(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

// The peer broke the protocol (a length out of range, a block too large to accept).
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A waiting worker was woken because it has to end.
class ThreadInterruptedError : public std::runtime_error {
 public:
  ThreadInterruptedError() : std::runtime_error("Thread was interrupted from a waiting state.") {}
};

// One file descriptor, closed exactly once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Wakes a worker out of any wait. Trigger() may be called from any thread, any number of
// times; once triggered it stays so.
class WorkerInterrupt {
 public:
  WorkerInterrupt();
  WorkerInterrupt(const WorkerInterrupt&) = delete;
  WorkerInterrupt& operator=(const WorkerInterrupt&) = delete;

  void Trigger();
  bool Triggered() const;
  int Fd() const { return fd_.Get(); }  // readable once triggered

  // Sleeps for the given time; throws ThreadInterruptedError at once when triggered.
  void SleepFor(std::chrono::milliseconds duration) const;
  // Throws ThreadInterruptedError when triggered.
  void Check() const;

 private:
  UniqueFd fd_;
};

struct Endpoint {
  uint32_t address = 0;  // IPv4 address, host byte order
  uint16_t port = 0;

  // Parses a dotted IPv4 address; anything else is an argument error.
  static Endpoint Parse(const std::string& address, uint16_t port);
  std::string ToString() const;
};

// A byte stream in both directions. Integers of the framing go big-endian.
class ByteChannel {
 public:
  virtual ~ByteChannel() = default;

  // Sends every byte or throws.
  virtual void SendAll(std::span<const uint8_t> bytes) = 0;
  // Fills the whole buffer, looping over partial receives, or throws.
  virtual void ReceiveAll(std::span<uint8_t> bytes) = 0;

  // Bounds every wait from now on by one deadline (none: each wait only by its own
  // time-out). Past the deadline a send or receive fails as a time-out, however steadily
  // bytes keep trickling in. A channel that never waits ignores it.
  virtual void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    (void)deadline;
  }

  void Send(uint8_t v) { SendAll(std::span<const uint8_t>(&v, 1)); }
  void Send(int16_t v);
  void Send(int32_t v);
  void Send(int64_t v);

  // Receives exactly size bytes into a new block. A block larger than kMaxBlockBytes is a
  // protocol error, raised before anything is allocated; below it, memory is taken as the
  // bytes arrive, not all at once for the declared size.
  std::vector<uint8_t> Receive(size_t size);
  uint8_t ReceiveByte();
  int32_t ReceiveInt32();
  int64_t ReceiveInt64();

  static constexpr size_t kMaxBlockBytes = 16u << 20;
};

// One IPv4 TCP stream socket with send and receive time-outs.
class SocketWrapper : public ByteChannel {
 public:
  static constexpr std::chrono::milliseconds kTimeout{500};

  // Creates the socket. Waits are cut short by interrupt (when given) and last at most
  // timeout each, connecting included.
  explicit SocketWrapper(const WorkerInterrupt* interrupt = nullptr,
                         std::chrono::milliseconds timeout = kTimeout);
  // Takes over an accepted connection.
  SocketWrapper(UniqueFd connected, const WorkerInterrupt* interrupt,
                std::chrono::milliseconds timeout = kTimeout);
  SocketWrapper(SocketWrapper&&) noexcept = default;
  SocketWrapper& operator=(SocketWrapper&&) noexcept = default;

  // Connects; a failure raises SocketError. Returns whether the socket reports a peer.
  bool ConnectTo(const Endpoint& endpoint);
  void Close() { client_.Reset(); }
  bool IsOpen() const { return static_cast<bool>(client_); }
  // Half-closes the sending side (the peer reads the end of the stream).
  void ShutdownSend();

  void SendAll(std::span<const uint8_t> bytes) override;
  void ReceiveAll(std::span<uint8_t> bytes) override;
  void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    deadline_ = deadline;
  }
  // Like ReceiveAll for one byte, but returns none when the peer ended the stream cleanly
  // before sending anything.
  std::optional<uint8_t> ReceiveByteOrEnd();

  using ByteChannel::Send;

 private:
  // Waits until the socket is ready for events, at most the time-out and never past the
  // deadline; throws on time-out or interruption.
  void Wait(short events);

  UniqueFd client_;
  const WorkerInterrupt* interrupt_ = nullptr;
  std::chrono::milliseconds timeout_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// A listening IPv4 TCP socket (the sensor box's side and tests).
class ServerSocket {
 public:
  // Binds with address reuse, so a restarted server gets its port back at once. Port 0
  // picks a free port; LocalPort() tells which.
  ServerSocket(const Endpoint& endpoint, int backlog = 8);
  uint16_t LocalPort() const { return port_; }

  // Waits up to timeout for a connection; none on time-out. Throws ThreadInterruptedError
  // when interrupt is triggered.
  std::optional<UniqueFd> Accept(std::chrono::milliseconds timeout,
                                 const WorkerInterrupt* interrupt);

 private:
  UniqueFd fd_;
  uint16_t port_ = 0;
};

}  // namespace velkora
