// The module registry: modules, callback registrations, the engine's latest items and the
// references callers hold on data items, and the counters tests read.

#include <algorithm>
#include <string>

#include "sim/engine/engine.h"

namespace velkorasim {
namespace {

// Keeps the modules, the callback registrations and the reference counts that decide how long a
// data item lives. A module handle from a caller is compared with the stored pointers before it is
// used, so an unknown one is counted under badHandleCalls and not dereferenced. Data items report
// themselves to the engine when built and destroyed, and image items also give their pixel buffers
// back for the next render. Registrations point at modules without owning them, so they must go
// before their module does.
const char* KindName(DataKind k) {
  switch (k) {
    case DataKind::Depth:
      return "Depth";
    case DataKind::Color:
      return "Color";
    case DataKind::User:
      return "User";
    case DataKind::Skeleton:
      return "Skeleton";
    case DataKind::Hand:
      return "Hand";
    case DataKind::Gestures:
      return "Gestures";
    case DataKind::StateChanges:
      return "StateChanges";
    case DataKind::GestureStates:
      return "GestureStates";
    case DataKind::Issues:
      return "Issues";
  }
  return "?";
}

}  // namespace

DataItem::DataItem(DataKind k) : kind(k) { Engine::Get().Track(this); }
DataItem::~DataItem() { Engine::Get().Untrack(this); }

// The derived destructor body runs before the members and the base are destroyed, so the buffer is
// moved out while it still exists and the item is still tracked.
DepthItem::~DepthItem() { Engine::Get().Recycle(std::move(pixels), DataKind::Depth); }
ColorItem::~ColorItem() { Engine::Get().Recycle(std::move(pixels)); }
UserItem::~UserItem() { Engine::Get().Recycle(std::move(labels), DataKind::User); }

namespace {
constexpr size_t kSpareImages = 3;  // of each kind: the latest, one held in dispatch, one more
}  // namespace

// Depth pixels and labels have the same element type, so kind picks the list. A buffer that is
// empty, or that finds three spares already there, is not moved from and is freed with its item.
void Engine::Recycle(std::vector<uint16_t>&& pixels, DataKind kind) {
  auto& spare = kind == DataKind::Depth ? spareDepth_ : spareLabels_;
  if (!pixels.empty() && spare.size() < kSpareImages) spare.push_back(std::move(pixels));
}

void Engine::Recycle(std::vector<velkora::Color3>&& pixels) {
  if (!pixels.empty() && spareColour_.size() < kSpareImages)
    spareColour_.push_back(std::move(pixels));
}

bool Engine::HasModule(ModuleKind kind) const {
  for (const auto& m : modules_)
    if (m->kind == kind) return true;
  return false;
}

// A module that has been polled counts without a callback. The null test on r.module is needed
// because issue registrations belong to no module.
bool Engine::WantsImage(ModuleKind kind, CallbackKind callback) const {
  for (const auto& m : modules_)
    if (m->kind == kind && m->polled) return true;
  for (const Registration& r : registrations_)
    if (r.kind == callback && r.module && r.module->kind == kind) return true;
  return false;
}

// The count of the new item is not raised, so it must arrive with a reference for this slot. The
// old item loses only the engine's reference: with refs at 2 it drops to 1 and lives until
// ReleaseRef.
void Engine::ReplaceLatest(DataKind kind, DataItem* item) {
  DataItem*& slot = latest_[static_cast<int>(kind)];
  if (slot && --slot->refs == 0) delete slot;
  slot = item;
}

int32_t Engine::Create(ModuleKind kind, ModulePtr* out) {
  if (!out) return Fail(nullptr, kException, "no place for the module handle");
  *out = nullptr;
  if (!initialized_) return Fail(nullptr, kModuleNotInitialized, "engine not initialised");
  if (kind == ModuleKind::Depth && depthCreateResult_ != kOk)
    return Fail(nullptr, depthCreateResult_, "simulated depth sensor failure");
  modules_.push_back(std::make_unique<Module>());
  modules_.back()->kind = kind;
  *out = modules_.back().get();
  lastError_.clear();
  return kOk;
}

// Both address and kind must match, so a depth handle given to a colour call finds nothing.
Module* Engine::FindModule(ModulePtr handle, ModuleKind kind) {
  for (auto& m : modules_)
    if (m.get() == handle && m->kind == kind) return m.get();
  ++counters_["badHandleCalls"];
  return nullptr;
}

Module* Engine::FindAny(ModulePtr handle) {
  for (auto& m : modules_)
    if (m.get() == handle) return m.get();
  ++counters_["badHandleCalls"];
  return nullptr;
}

void Engine::Destroy(Module* module, ModuleKind kind) {
  Module* m = FindModule(module, kind);
  if (!m) return;
  size_t before = registrations_.size();
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [m](const Registration& r) { return r.module == m; }),
                       registrations_.end());
  // With five registrations, two of them on this module, three remain and the counter grows by 2.
  counters_["destroyedWithCallbacks"] += static_cast<int64_t>(before - registrations_.size());
  modules_.erase(std::remove_if(modules_.begin(), modules_.end(),
                                [m](const std::unique_ptr<Module>& p) { return p.get() == m; }),
                 modules_.end());
}

Connection Engine::Connect(ModulePtr handle, ModuleKind kind, CallbackKind callback, void* fn) {
  Module* m = nullptr;
  // Issue callbacks ignore the handle and are stored with a null module. For the other kinds a
  // failed lookup returns 0, as a null function does.
  if (callback != CallbackKind::Issues) {
    m = FindModule(handle, kind);
    if (!m) return 0;
  }
  if (!fn) {
    ++counters_["badHandleCalls"];
    return 0;
  }
  Connection id = nextConnection_++;
  registrations_.push_back({id, m, callback, fn});
  ++counters_["connectCalls"];
  return id;
}

void Engine::Disconnect(ModulePtr handle, CallbackKind callback, Connection id) {
  auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
    return r.id == id && r.kind == callback &&
           (callback == CallbackKind::Issues || r.module == handle);
  });
  if (it == registrations_.end()) {
    ++counters_["badHandleCalls"];
    return;
  }
  registrations_.erase(it);
  ++counters_["disconnectCalls"];
}

DataPtr Engine::Latest(ModulePtr handle, ModuleKind kind, DataKind data) {
  Module* m = FindModule(handle, kind);
  if (!m) return nullptr;
  if (data == DataKind::Depth || data == DataKind::Color || data == DataKind::User) {
    // Set before drawing, and from then on WantsImage reports true for this module's kind. The
    // pointer returned carries no added reference, so a caller that keeps it past the next
    // replacement needs AddRef.
    m->polled = true;
    CatchUpImage(data);
  }
  return latest_[static_cast<int>(data)];
}

void Engine::AddRef(DataPtr handle, DataKind kind) {
  DataItem* item = Find<DataItem>(handle, kind);
  if (!item) return;
  ++item->refs;
  ++counters_["addRefCalls"];
  ++counters_[std::string("addRef.") + KindName(kind)];
}

void Engine::ReleaseRef(DataPtr handle, DataKind kind) {
  DataItem* item = Find<DataItem>(handle, kind);
  if (!item) return;
  ++counters_["releaseCalls"];
  ++counters_[std::string("release.") + KindName(kind)];
  if (--item->refs == 0) delete item;
}

int64_t Engine::Counter(const std::string& name) {
  // These three are sizes of live containers, so ResetCounters does not change them. Other names
  // use find, which reads an unknown one as 0 without creating an entry.
  if (name == "liveDataItems") return static_cast<int64_t>(live_.size());
  if (name == "registeredCallbacks") return static_cast<int64_t>(registrations_.size());
  if (name == "liveModules") return static_cast<int64_t>(modules_.size());
  auto it = counters_.find(name);
  return it == counters_.end() ? 0 : it->second;
}

void Engine::ResetCounters() { counters_.clear(); }

}  // namespace velkorasim
