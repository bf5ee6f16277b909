/*
 * Gives behaviours routines, named messages and delayed calls. The three build on each other:
 * Invoke and InvokeRepeating start an InvokeLater routine, which waits and then delivers its
 * message through ReceiveMessage. Handles of those routines are kept in invokes_, so that
 * CancelInvoke can stop them and leave other routines running.
 */
#include "platform/engine/behaviour.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

// Refusals return an empty handle; an empty routine is refused without an error line.
RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!routine) return {};
  if (destroyed_) {
    LogError("{}/{}: cannot start a routine on a destroyed behaviour", name(), TypeName());
    return {};
  }
  if (!node().activeInHierarchy()) {
    LogError("{}/{}: cannot start a routine while the node is inactive", name(), TypeName());
    return {};
  }
  return engine().routines().Start(std::move(routine), Ref<Behaviour>(this));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { engine().routines().Stop(handle); }

void Behaviour::StopAllRoutines() { engine().routines().StopOwnedBy(*this); }

void Behaviour::RegisterMessage(std::string name, std::function<void()> handler) {
  // Wrapped to ignore the argument, so both kinds of handler share one map; registering a name
  // again replaces its handler.
  messages_[std::move(name)] = [h = std::move(handler)](const MessageArg&) { h(); };
}

void Behaviour::RegisterMessage(std::string name, std::function<void(const MessageArg&)> handler) {
  messages_[std::move(name)] = std::move(handler);
}

bool Behaviour::HasMessage(std::string_view name) const {
  return messages_.find(std::string(name)) != messages_.end();
}

bool Behaviour::ReceiveMessage(std::string_view name, const MessageArg& arg) {
  auto it = messages_.find(std::string(name));
  if (it == messages_.end()) return false;
  auto handler = it->second;  // the handler may register or replace messages
  engine().Guard(*this, [&] { handler(arg); });
  return true;
}

// The message is taken by value because the coroutine outlives the call that started it. With
// delay 2 and repeatRate 0.5 the waits are 2, then 0.5 before each repeat.
Routine Behaviour::InvokeLater(std::string message, float delay, float repeatRate) {
  co_await WaitForSeconds(delay);
  for (;;) {
    // The name is looked up at each firing, so a handler registered after Invoke is still found; a
    // missing one is logged and repeating goes on.
    if (!ReceiveMessage(message)) {
      LogError("{}/{}: no message named {} to invoke", name(), TypeName(), message);
    }
    if (repeatRate <= 0) break;
    co_await WaitForSeconds(repeatRate);
  }
}

void Behaviour::Invoke(std::string message, float delay) {
  // Drops handles of finished routines, so the list doesn't grow with every call.
  std::erase_if(invokes_, [](const RoutineHandle& h) { return !h.Running(); });
  invokes_.push_back(StartRoutine(InvokeLater(std::move(message), delay, 0)));
}

void Behaviour::InvokeRepeating(std::string message, float delay, float repeatRate) {
  std::erase_if(invokes_, [](const RoutineHandle& h) { return !h.Running(); });
  invokes_.push_back(StartRoutine(InvokeLater(std::move(message), delay, repeatRate)));
}

void Behaviour::CancelInvoke() {
  for (const auto& h : invokes_) StopRoutine(h);
  invokes_.clear();
}

}  // namespace cr
