/*
 * Keeps data items alive through two separate holds, wrapper references and the engine's own flag,
 * and erases an item when both are gone. NewItem enters the handle in a process-wide owner map and
 * moves the engine's hold from the previous item of that kind to the new one. ReleaseScriptedItem
 * goes the other way, from a bare handle through that map to the owning engine. Unbalanced
 * references throw std::logic_error.
 */
#include "tracking/runtime/testing/scripted_core.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "tracking/model/exceptions.h"

namespace velkora::testing {
namespace {

// Which engine owns each live handle; wrappers may be released from any thread.
std::mutex gOwnersMutex;
std::map<NativeHandle, std::weak_ptr<ScriptedCore>>& Owners() {
  // Never destroyed, so a release during static destruction can still use the map.
  static auto* owners = new std::map<NativeHandle, std::weak_ptr<ScriptedCore>>;
  return *owners;
}

std::atomic<NativeHandle> gNextHandle{0x1000};

}  // namespace

ScriptedCore::~ScriptedCore() {
  std::lock_guard lock(gOwnersMutex);
  for (const auto& [handle, item] : items) Owners().erase(handle);
}

std::shared_ptr<ScriptedCore> ScriptedCore::Owner(NativeHandle handle) {
  std::lock_guard lock(gOwnersMutex);
  auto it = Owners().find(handle);
  return it == Owners().end() ? nullptr : it->second.lock();
}

NativeHandle ScriptedCore::NewItem(DataKind kind, std::shared_ptr<void> payload) {
  const NativeHandle handle = gNextHandle++;
  items[handle] = Item{0, true, std::move(payload)};
  {
    std::lock_guard lock(gOwnersMutex);
    Owners()[handle] = weak_from_this();
  }
  // An old item that a wrapper still holds survives this and is erased by its last ReleaseRef.
  if (auto it = latest.find(kind); it != latest.end()) DropEngineRef(it->second);
  latest[kind] = handle;
  return handle;
}

void ScriptedCore::DropEngineRef(NativeHandle handle) {
  auto it = items.find(handle);
  if (it == items.end()) return;
  it->second.engineHeld = false;
  if (it->second.refs == 0) Erase(it);
}

void ScriptedCore::AddRef(NativeHandle handle) {
  auto it = items.find(handle);
  if (it == items.end()) throw std::logic_error("scripted engine: add-reference on a dead item");
  ++it->second.refs;
  ++addRefs;
}

void ScriptedCore::ReleaseRef(NativeHandle handle) {
  auto it = items.find(handle);
  if (it == items.end() || it->second.refs == 0) {
    throw std::logic_error("scripted engine: release without a reference");
  }
  ++releaseRefs;
  if (--it->second.refs == 0 && !it->second.engineHeld) Erase(it);
}

void ScriptedCore::Erase(std::map<NativeHandle, Item>::iterator it) {
  {
    // The inner scope unlocks before items.erase, so the erased item's payload is let go without
    // the global mutex held.
    std::lock_guard lock(gOwnersMutex);
    Owners().erase(it->first);
  }
  items.erase(it);
}

void ScriptedCore::ThrowUnknownHandle() {
  throw std::logic_error("scripted engine: unknown data handle");
}

void ScriptedCore::Connect(const std::string& cls, Module* module) {
  connected[cls].push_back(module);
  // Counts connections ever made; Disconnect does not reduce it.
  ++subscribes[cls];
}

void ScriptedCore::Disconnect(const std::string& cls, Module* module) {
  auto& list = connected[cls];
  list.erase(std::remove(list.begin(), list.end(), module), list.end());
}

void ScriptedCore::CheckCreate(const std::string& cls) {
  auto it = createCodes.find(cls);
  // The code stays in the map, so later checks of the same class meet it too.
  if (it != createCodes.end()) ThrowIfError(it->second);
}

void ReleaseScriptedItem(NativeHandle handle) {
  // The shared pointer keeps the engine alive through the release.
  std::shared_ptr<ScriptedCore> core = ScriptedCore::Owner(handle);
  if (!core) throw std::logic_error("scripted engine: release without a reference");
  core->ReleaseRef(handle);
}

}  // namespace velkora::testing
