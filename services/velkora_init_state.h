#pragma once
// The outcome of the tracking SDK's start-up, and the event that publishes it.

#include <cstdint>

#include "platform/core/event.h"

namespace cr {

// The Java side reports the failure values as integer error ids with the same numbering.
enum VelkoraInitState : int32_t {
  INIT_OK = 0,
  INIT_VELKORA_MANAGER_NOT_INSTALLED = 1,
  INIT_VELKORA_RESOURCES_NOT_INSTALLED = 2,
  INIT_VELKORA_SERVICE_ERROR = 3,
  INIT_VELKORA_NOT_SUPPORTED = 4,
};

// A scene-configurable event with the start-up state; its listeners are bound by the scene
// builder (a message to the player, a switch to the no-sensor flow).
class InitEvent : public Event<VelkoraInitState> {};

}  // namespace cr
