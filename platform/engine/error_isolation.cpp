// Error isolation: a throw out of a callback or a system hook is counted and logged, and
// the frame goes on.
#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {

void Engine::ReportError(const Component& owner, std::string_view what) noexcept {
  ++errorCount_;
  try {
    LogError("{}/{}: {}", owner.node_ ? owner.name() : std::string("?"), owner.TypeName(), what);
  } catch (...) {
  }
}

void Engine::ReportSystemError(const EngineSystem& system, const char* hook,
                               const char* what) noexcept {
  ++errorCount_;
  try {
    if (what) {
      LogError("{}: {}", system.Name(), what);
    } else {
      LogError("{}: unknown exception in {}", system.Name(), hook);
    }
  } catch (...) {
  }
}

}  // namespace cr
