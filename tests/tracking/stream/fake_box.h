#pragma once
// A scripted sensor box on loopback for the client tests: it records what arrives on the
// updater port and runs a test-given script for each data connection, one after another.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tracking/stream/socket_wrapper.h"
#include "tracking/stream/stream_protocol.h"

namespace velkora::test {

class FakeBox {
 public:
  // script runs on the box's thread for every accepted data connection (index from 0);
  // a socket error or interruption inside it ends that connection.
  using Script = std::function<void(SocketWrapper& data, int index)>;

  explicit FakeBox(Script script)
      : script_(std::move(script)),
        updaterSocket_(Endpoint::Parse("127.0.0.1", 0)),
        dataSocket_(Endpoint::Parse("127.0.0.1", 0)),
        updaterThread_([this] { ServeUpdater(); }),
        dataThread_([this] { ServeData(); }) {}

  ~FakeBox() {
    interrupt_.Trigger();
    updaterThread_.join();
    dataThread_.join();
  }

  uint16_t UpdaterPort() const { return updaterSocket_.LocalPort(); }
  uint16_t DataPort() const { return dataSocket_.LocalPort(); }
  int DataConnections() const { return dataConnections_.load(); }

  std::vector<std::vector<uint8_t>> UpdaterBytes() const {
    std::lock_guard lock(mutex_);
    return updaterBytes_;
  }

  const WorkerInterrupt& Interrupt() const { return interrupt_; }

 private:
  void ServeUpdater() {
    try {
      for (;;) {
        auto fd = updaterSocket_.Accept(std::chrono::milliseconds(100), &interrupt_);
        if (!fd) continue;
        SocketWrapper s(std::move(*fd), &interrupt_);
        std::vector<uint8_t> bytes;
        try {
          while (auto b = s.ReceiveByteOrEnd()) bytes.push_back(*b);
        } catch (const SocketError&) {
        }
        std::lock_guard lock(mutex_);
        updaterBytes_.push_back(std::move(bytes));
      }
    } catch (const ThreadInterruptedError&) {
    }
  }

  void ServeData() {
    try {
      for (int index = 0;; ++index) {
        std::optional<UniqueFd> fd;
        while (!(fd = dataSocket_.Accept(std::chrono::milliseconds(100), &interrupt_))) {
        }
        dataConnections_.fetch_add(1);
        SocketWrapper s(std::move(*fd), &interrupt_);
        try {
          script_(s, index);
        } catch (const SocketError&) {
        }
      }
    } catch (const ThreadInterruptedError&) {
    }
  }

  Script script_;
  WorkerInterrupt interrupt_;
  ServerSocket updaterSocket_;
  ServerSocket dataSocket_;
  mutable std::mutex mutex_;
  std::vector<std::vector<uint8_t>> updaterBytes_;
  std::atomic<int> dataConnections_{0};
  std::thread updaterThread_;
  std::thread dataThread_;
};

// Waits (polling) until done() holds or the time runs out; returns done().
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace velkora::test
