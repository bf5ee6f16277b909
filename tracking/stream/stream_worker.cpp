/*
 * Keeps a sensor box connection going on one thread. Run loops over announcing, streaming and
 * pausing, with working_ and interrupt_ as the state shared with Stop. An ordinary failure leads
 * to another round, whereas ThreadInterruptedError leaves the loop for good.
 */
#include "tracking/stream/stream_worker.h"

#include "platform/core/log.h"

namespace velkora {

StreamWorker::StreamWorker(StreamWorkerOptions options, StreamMessageHandler handler,
                           StreamLostHandler lost)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      lost_(std::move(lost)),
      update_([this] { Run(); }) {}

StreamWorker::~StreamWorker() { Stop(); }

void StreamWorker::Stop() {
  working_.store(false);
  interrupt_.Trigger();
  // A thread cannot join itself, so a Stop called from within a handler only clears the flag and
  // triggers the interrupt.
  if (update_.joinable() && update_.get_id() != std::this_thread::get_id()) update_.join();
}

void StreamWorker::AnnounceToUpdater(const Endpoint& updater) {
  try {
    SocketWrapper socket(&interrupt_);
    while (!socket.ConnectTo(updater)) {
    }
    socket.Send(kUpdaterValue);
    socket.Close();
  } catch (const SocketError& e) {
    cr::Log(e.what());
    interrupt_.SleepFor(options_.retryPause);
  } catch (const ThreadInterruptedError&) {
    // Must come before the std::exception clause, which would otherwise swallow the interruption
    // and let the round go on.
    throw;
  } catch (const std::exception&) {
    cr::Log("No updater connect");
    interrupt_.SleepFor(options_.retryPause);
  }
}

void StreamWorker::StreamFrom(const Endpoint& data) {
  SocketWrapper socket(&interrupt_);
  while (!socket.ConnectTo(data)) {
  }
  RunStreamSession(socket, working_, handler_, &interrupt_, options_.requestPause);
}

void StreamWorker::Run() {
  const std::string& address = options_.address;
  while (working_.load()) {
    try {
      const Endpoint updater = Endpoint::Parse(address, options_.updaterPort);
      const Endpoint data = Endpoint::Parse(address, options_.dataPort);
      // A failed announcement is logged and waited out inside, so the data connection is tried
      // regardless.
      AnnounceToUpdater(updater);
      StreamFrom(data);
    } catch (const SocketError& e) {
      cr::Log("Can't connect to " + address + ": " + e.what());
    } catch (const ThreadInterruptedError& e) {
      cr::Log("Can't connect to " + address + ": " + e.what());
      return;
    } catch (const std::exception&) {
      cr::Log("Can't connect to " + address);
    }
    // Checked before lost_, so a session that ends because of Stop is not reported as a loss.
    if (!working_.load()) return;
    if (lost_) lost_();
    try {
      interrupt_.SleepFor(options_.retryPause);
    } catch (const ThreadInterruptedError&) {
      return;
    }
  }
}

}  // namespace velkora
