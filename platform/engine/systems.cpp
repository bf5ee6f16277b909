// Engine systems in the order they were added.
#include "platform/engine/engine.h"

namespace cr {

EngineSystem& Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
  systems_.push_back(std::move(system));
  return *systems_.back();
}

}  // namespace cr
