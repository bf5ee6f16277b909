#pragma once
// The native implementation of the runtime: every operation goes straight to the engine,
// and the engine's issue reports reach the implementation that registered for them.
//
// The issue registration is process-wide: the first connectIssueCallback() registers and
// remembers its implementation; Release() and later implementations leave it in place; only
// disconnectIssueCallback() removes it. The remembered implementation is kept alive until
// then, so reports never reach a destroyed one.
//
// An error thrown by an event handler inside an engine callback is kept while the engine
// finishes its update and is thrown by the Update call that fired it.

#include <memory>
#include <string>

#include "tracking/native/binding.h"
#include "tracking/runtime/velkora.h"

namespace velkora {

class NativeVelkora : public VelkoraImpl {
 public:
  // engineConfig: "key=value" lines that every Init passes to the engine ahead of the
  // caller's own config text, so the caller's lines win.
  explicit NativeVelkora(std::string engineConfig = {});

  void connectIssueCallback() override;
  void disconnectIssueCallback() override;
  void Init(const std::string& config) override;
  void Run() override;
  void Update() override;
  void Update(Module& module) override;
  void WaitUpdate(Module& module) override;
  void Release() override;
  void SetConfigValue(const std::string& key, const std::string& value) override;
  std::string GetConfigValue(const std::string& key) override;
  std::string GetInstancesJson() override;

  // The engine's issue callback.
  static void OnIssueCallback(native::DataPtr dataPtr);
  // 0 while no issue callback is registered.
  static native::Connection CallbackHandle();
  static std::shared_ptr<VelkoraImpl> IssueCallbackReceiver();

 private:
  std::string engineConfig_;
};

// Installs the native implementation and the six native modules behind the runtime's
// native factory seam (Velkora::Init in RELEASE mode and the modules' Create()). The
// program's own engine settings, if any, are engineConfig (see NativeVelkora).
void InstallNativeBinding(std::string engineConfig = {});

// Whether the engine library can be loaded (it is looked for as binding.h says).
bool NativeEngineAvailable();

}  // namespace velkora
