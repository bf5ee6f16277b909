#pragma once
// Inside the scripted engine: the state its runtime, modules and wrappers share. Data items
// are kept by handle with a reference count of the wrappers that hold them and the engine's
// own reference on the latest item of each kind. Handles are unique in the process, so the
// one release function (ReleaseScriptedItem) finds the engine that owns a handle.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tracking/runtime/testing/scripted_engine.h"

namespace velkora::testing {

struct ScriptedCore : std::enable_shared_from_this<ScriptedCore> {
  struct Item {
    int64_t refs = 0;         // wrapper references
    bool engineHeld = false;  // the engine's own reference on its latest item
    std::shared_ptr<void> payload;
  };

  ScriptedCore() = default;
  ~ScriptedCore();
  ScriptedCore(const ScriptedCore&) = delete;
  ScriptedCore& operator=(const ScriptedCore&) = delete;

  // The engine that owns the handle, or null once that engine or the item is gone.
  static std::shared_ptr<ScriptedCore> Owner(NativeHandle handle);

  Script* script = nullptr;
  int32_t initCode = 0, runCode = 0, updateCode = 0;
  std::map<std::string, int32_t> createCodes;
  int initCalls = 0, runCalls = 0, updateCalls = 0, releaseCalls = 0;
  uint64_t frameNumber = 0;

  std::map<NativeHandle, Item> items;
  std::map<DataKind, NativeHandle> latest;
  int64_t addRefs = 0, releaseRefs = 0;

  std::map<std::string, int> live, subscribes;
  std::map<std::string, std::vector<Module*>> connected;

  std::vector<int> newUsers, lostUsers;
  std::vector<std::shared_ptr<issues::IssuesData>> pendingIssues;
  std::function<void(uint64_t)> hook;
  std::map<std::string, std::string> config;
  bool issueRegistered = false;
  std::weak_ptr<VelkoraImpl> issueReceiver;

  // A new latest item of the kind; the engine drops its reference on the one it replaces.
  NativeHandle NewItem(DataKind kind, std::shared_ptr<void> payload);
  void DropEngineRef(NativeHandle handle);
  void AddRef(NativeHandle handle);
  void ReleaseRef(NativeHandle handle);

  template <class T>
  const T& Payload(NativeHandle handle) const {
    auto it = items.find(handle);
    if (it == items.end()) ThrowUnknownHandle();
    return *static_cast<const T*>(it->second.payload.get());
  }

  void Connect(const std::string& cls, Module* module);
  void Disconnect(const std::string& cls, Module* module);
  std::vector<Module*> Receivers(const std::string& cls) { return connected[cls]; }
  void CheckCreate(const std::string& cls);

 private:
  [[noreturn]] static void ThrowUnknownHandle();
  void Erase(std::map<NativeHandle, Item>::iterator it);
};

// The deleter of every scripted wrapper: one release on the item's engine.
void ReleaseScriptedItem(NativeHandle handle);

}  // namespace velkora::testing
