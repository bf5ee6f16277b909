/*
 * Moves bytes over IPv4 TCP sockets without blocking in a system call other than poll. Sends and
 * receives try the socket first; when it would block, they go through Wait to PollUntil, which
 * watches the socket and the worker's eventfd together, and then try again. The integer and block
 * helpers of the channel are built on SendAll and ReceiveAll, so they inherit the same time-outs,
 * deadline and interruption. Failures surface as exceptions carrying the errno value, while a
 * listening socket reports a plain time-out as an empty result.
 */
#include "tracking/stream/socket_wrapper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace velkora {

namespace {

using Clock = std::chrono::steady_clock;

std::string ErrorText(int code) {
  // The text may lie in this local buffer, so it is copied into the returned string before the
  // buffer goes away.
  char buffer[256];
  // The GNU variant returns the text (possibly a static string), not an error code.
  return ::strerror_r(code, buffer, sizeof buffer);
}

// Clamped at 0 because a negative time-out would make poll wait forever. The cast drops fractions:
// 0.9 ms left becomes 0, so poll can return shortly before the deadline and callers must check the
// clock again.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Polls fd for events together with the interrupt until the deadline. Returns false on
// time-out; throws ThreadInterruptedError when interrupted.
bool PollUntil(int fd, short events, const WorkerInterrupt* interrupt, Clock::time_point deadline) {
  for (;;) {
    // A signal restarts the loop with the time still left, not with the full time-out.
    pollfd fds[2] = {{fd, events, 0}, {interrupt ? interrupt->Fd() : -1, POLLIN, 0}};
    const int n = ::poll(fds, interrupt ? 2 : 1, RemainingMs(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SocketError(errno);
    }
    // Tested before the socket, so an interrupt wins even when the socket is ready in the same
    // poll.
    if (interrupt && (fds[1].revents & POLLIN)) throw ThreadInterruptedError();
    if (n == 0) {
      if (Clock::now() >= deadline) return false;
      continue;
    }
    // Any event counts, including POLLERR and POLLHUP, which poll reports unasked; the caller's
    // next socket call then yields the actual error.
    if (fds[0].revents != 0) return true;
  }
}

sockaddr_in ToSockaddr(const Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(e.port);
  sa.sin_addr.s_addr = htonl(e.address);
  return sa;
}

UniqueFd NewStreamSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw SocketError(errno);
  return UniqueFd(fd);
}

void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

SocketError::SocketError(int code) : SocketError(code, ErrorText(code)) {}

void UniqueFd::Reset(int fd) {
  // The old descriptor is closed before the new one is stored; an empty holder (-1) closes
  // nothing, so repeated resets are harmless.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

WorkerInterrupt::WorkerInterrupt() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!fd_) throw std::system_error(errno, std::generic_category(), "eventfd");
}

void WorkerInterrupt::Trigger() {
  const uint64_t one = 1;
  // The counter stays non-zero (readable) from now on; a full counter is as good.
  [[maybe_unused]] ssize_t n = ::write(fd_.Get(), &one, sizeof one);
}

// Polls with a zero time-out and does not read the counter, so looking at the trigger does not use
// it up for other waits.
bool WorkerInterrupt::Triggered() const {
  pollfd p{fd_.Get(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void WorkerInterrupt::Check() const {
  if (Triggered()) throw ThreadInterruptedError();
}

void WorkerInterrupt::SleepFor(std::chrono::milliseconds duration) const {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    pollfd p{fd_.Get(), POLLIN, 0};
    const int n = ::poll(&p, 1, RemainingMs(deadline));
    // Only the trigger can make this descriptor ready, so the sleep runs its full length only when
    // poll keeps timing out.
    if (n > 0) throw ThreadInterruptedError();
    if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
    if (n == 0 && Clock::now() >= deadline) return;
  }
}

Endpoint Endpoint::Parse(const std::string& address, uint16_t port) {
  in_addr a{};
  // inet_pton returns 1 only for a complete dotted address; host names and shortened forms end in
  // the exception.
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1)
    throw std::invalid_argument("An invalid IP address was specified: \"" + address + "\"");
  return {ntohl(a.s_addr), port};
}

std::string Endpoint::ToString() const {
  in_addr a{htonl(address)};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return std::string(text) + ":" + std::to_string(port);
}

void ByteChannel::Send(int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  const uint8_t b[2] = {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
  SendAll(b);
}

void ByteChannel::Send(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  uint8_t b[4];
  // Highest byte first: 258 goes out as 0, 0, 1, 2. Shifting the unsigned copy keeps negative
  // values well defined.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
  SendAll(b);
}

void ByteChannel::Send(int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
  SendAll(b);
}

std::vector<uint8_t> ByteChannel::Receive(size_t size) {
  if (size > kMaxBlockBytes)
    throw ProtocolError("Refusing a block of " + std::to_string(size) + " bytes");
  // The block grows with the bytes that have arrived (doubling, from 64 KiB), so a peer that
  // declares a long block and then sends nothing costs no more than a small one.
  constexpr size_t kFirstChunk = 64u << 10;
  std::vector<uint8_t> block;
  while (block.size() < size) {
    const size_t have = block.size();
    // For 200 KiB the steps are 64, 64 and 72 KiB: at least the first chunk, otherwise as much as
    // is already held, capped by what remains. A size of 0 skips the loop and returns an empty
    // block.
    const size_t next = std::min(size - have, std::max(kFirstChunk, have));
    block.resize(have + next);
    ReceiveAll(std::span<uint8_t>(block).subspan(have, next));
  }
  return block;
}

uint8_t ByteChannel::ReceiveByte() {
  uint8_t b = 0;
  ReceiveAll(std::span<uint8_t>(&b, 1));
  return b;
}

int32_t ByteChannel::ReceiveInt32() {
  uint8_t b[4];
  ReceiveAll(b);
  // Each byte is widened to unsigned first, since shifting a promoted int left by 24 could run
  // into the sign bit.
  return static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
                              (uint32_t{b[2]} << 8) | uint32_t{b[3]});
}

int64_t ByteChannel::ReceiveInt64() {
  uint8_t b[8];
  ReceiveAll(b);
  uint64_t u = 0;
  for (uint8_t x : b) u = (u << 8) | x;
  return static_cast<int64_t>(u);
}

SocketWrapper::SocketWrapper(const WorkerInterrupt* interrupt, std::chrono::milliseconds timeout)
    : client_(NewStreamSocket()), interrupt_(interrupt), timeout_(timeout) {
  SetNoDelay(client_.Get());
}

SocketWrapper::SocketWrapper(UniqueFd connected, const WorkerInterrupt* interrupt,
                             std::chrono::milliseconds timeout)
    : client_(std::move(connected)), interrupt_(interrupt), timeout_(timeout) {
  // The present flags are read first so that adding O_NONBLOCK keeps the others.
  const int flags = ::fcntl(client_.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(client_.Get(), F_SETFL, flags | O_NONBLOCK);
  SetNoDelay(client_.Get());
}

void SocketWrapper::Wait(short events) {
  if (!client_) throw SocketError(EBADF);
  const auto now = Clock::now();
  if (deadline_ && now >= *deadline_) throw SocketError(ETIMEDOUT);
  // The earlier limit wins: with a 500 ms time-out and a deadline 200 ms away, this wait lasts 200
  // ms. Each call starts a fresh time-out, so only the deadline bounds a transfer made of many
  // waits.
  const auto until = deadline_ ? std::min(now + timeout_, *deadline_) : now + timeout_;
  if (!PollUntil(client_.Get(), events, interrupt_, until)) throw SocketError(ETIMEDOUT);
}

bool SocketWrapper::ConnectTo(const Endpoint& endpoint) {
  if (!client_) throw SocketError(EBADF);
  // Needed because a connect that succeeds at once never reaches Wait, where the interrupt is
  // otherwise noticed.
  if (interrupt_) interrupt_->Check();
  const sockaddr_in sa = ToSockaddr(endpoint);
  if (::connect(client_.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    // After EINTR the attempt continues in the kernel, so it is awaited like EINPROGRESS instead
    // of being started again.
    if (errno != EINPROGRESS && errno != EINTR) throw SocketError(errno);
    Wait(POLLOUT);
    // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded or why
    // it failed.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(client_.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
      throw SocketError(errno);
    if (error != 0) throw SocketError(error);
  }
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  return ::getpeername(client_.Get(), reinterpret_cast<sockaddr*>(&peer), &len) == 0;
}

void SocketWrapper::ShutdownSend() {
  if (client_) ::shutdown(client_.Get(), SHUT_WR);
}

void SocketWrapper::SendAll(std::span<const uint8_t> bytes) {
  if (!client_) throw SocketError(EBADF);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the process by default.
    const ssize_t n =
        ::send(client_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Wait(POLLOUT);
    } else if (n < 0 && errno != EINTR) {
      throw SocketError(errno);
    }
  }
}

void SocketWrapper::ReceiveAll(std::span<uint8_t> bytes) {
  if (!client_) throw SocketError(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::recv(client_.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n > 0) {
      // Shrinks the view to the unfilled part; if a later receive throws, the bytes before it are
      // already in the caller's buffer.
      bytes = bytes.subspan(static_cast<size_t>(n));
    } else if (n == 0) {
      // The peer closed the connection: no more bytes will ever come.
      throw SocketError(ECONNRESET, "The remote host closed the connection");
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Wait(POLLIN);
    } else if (errno != EINTR) {
      throw SocketError(errno);
    }
  }
}

std::optional<uint8_t> SocketWrapper::ReceiveByteOrEnd() {
  if (!client_) throw SocketError(EBADF);
  for (;;) {
    uint8_t b = 0;
    const ssize_t n = ::recv(client_.Get(), &b, 1, MSG_DONTWAIT);
    if (n == 1) return b;
    // An end of stream here is a normal result, whereas ReceiveAll treats it as an error because
    // its buffer is still incomplete.
    if (n == 0) return std::nullopt;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Wait(POLLIN);
    } else if (errno != EINTR) {
      throw SocketError(errno);
    }
  }
}

ServerSocket::ServerSocket(const Endpoint& endpoint, int backlog) : fd_(NewStreamSocket()) {
  int one = 1;
  ::setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in sa = ToSockaddr(endpoint);
  if (::bind(fd_.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
    throw SocketError(errno);
  if (::listen(fd_.Get(), backlog) != 0) throw SocketError(errno);
  // Reads the address back because with port 0 the system chooses the port during bind.
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&bound), &len) != 0)
    throw SocketError(errno);
  port_ = ntohs(bound.sin_port);
}

std::optional<UniqueFd> ServerSocket::Accept(std::chrono::milliseconds timeout,
                                             const WorkerInterrupt* interrupt) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const int fd = ::accept4(fd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return UniqueFd(fd);
    // ECONNABORTED means a queued client left before it was accepted, so the server goes on
    // waiting for the next one.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
      throw SocketError(errno);
    // Reached only after accept found nothing, so even a zero time-out picks up a connection that
    // is already queued.
    if (!PollUntil(fd_.Get(), POLLIN, interrupt, deadline)) return std::nullopt;
  }
}

}  // namespace velkora
