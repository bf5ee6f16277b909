// The exported C entry points of libvelkora.so: each takes the engine lock and forwards.
// Their declarations in exports.h come from the engine interface's own list, so a
// signature that differs from it fails to compile.

#include "sim/engine/exports.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "sim/engine/engine.h"

using namespace velkora::native;  // the records and handle types of the entry points
using velkorasim::CallbackKind;
using velkorasim::DataKind;
using velkorasim::Engine;
using velkorasim::ModuleKind;

namespace {

// Declared as the first local of an entry point, it holds the engine lock until the function
// returns. Return values are computed before locals are destroyed, so a number read from an item
// is copied out while the lock is still held.
struct Locked {
  // Engine::Get() runs here before the mutex is held, since the mutex itself lives in the engine.
  Locked() : lock(Engine::Get().Lock()) {}
  // Being a lock_guard on a recursive mutex, a second Locked on the same thread nests. A callback
  // that calls an entry point during an update therefore goes through instead of deadlocking on
  // its own thread.
  std::lock_guard<std::recursive_mutex> lock;
  Engine& e = Engine::Get();
};

// Turns an opaque data handle into a typed item, or null. T must be the item type that belongs to
// k, because Find checks only the kind at run time and then casts to T. It takes no lock of its
// own, so callers must have a Locked in scope before calling it.
template <class T>
T* Item(DataPtr d, DataKind k) {
  // Find looks the pointer up in the set of live items before it reads the kind, so a stale handle
  // is not dereferenced. A null, unknown or wrong-kind handle gives null and adds one to the
  // badHandleCalls counter.
  return Engine::Get().Find<T>(d, k);
}

// Guards the indexes and pixel coordinates that callers pass in. The sign is tested before the
// cast, because -1 as size_t would become a huge number. With n = 3 it accepts 0, 1 and 2; with n
// = 0 it accepts nothing, so an empty list needs no separate test.
bool InRange(int32_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }

}  // namespace

extern "C" {

// Runtime ----------------------------------------------------------------------------------

int32_t velkora_InitializeFromConfig(const char* config) {
  Locked l;
  return l.e.Initialize(config);
}
int32_t velkora_SetConfigValue(const char* key, const char* value) {
  Locked l;
  // SetConfig takes std::string references, and building a std::string from a null pointer is
  // undefined, so nulls have to be turned away before the call.
  if (!key || !value) return velkorasim::kBadConfigValue;
  return l.e.SetConfig(key, value);
}
int32_t velkora_GetConfigValue(const char* key, char* buffer, int32_t bufferSize) {
  Locked l;
  // A null key is answered like a key that does not exist, and the buffer is not written on this
  // path.
  if (!key) return velkorasim::kConfigNotFound;
  return l.e.GetConfig(key, buffer, bufferSize);
}
int32_t velkora_Run(void) {
  Locked l;
  return l.e.Run();
}
int32_t velkora_Update(void) {
  Locked l;
  // The null module means the update is not limited to one module, and false means it does not ask
  // to wait.
  return l.e.Update(nullptr, false);
}

int32_t velkora_SyncUpdate(ModulePtr module) {
  Locked l;
  // The handle is resolved under the same lock that Update then runs under, so no other thread can
  // get in through an entry point and destroy the module between the two calls.
  velkorasim::Module* m = l.e.FindAny(module);
  if (!m) return velkorasim::kModuleNotFound;
  return l.e.Update(m, false);
}
int32_t velkora_WaitSyncUpdate(ModulePtr module) {
  Locked l;
  velkorasim::Module* m = l.e.FindAny(module);
  if (!m) return velkorasim::kModuleNotFound;
  // Differs from velkora_SyncUpdate only in this flag, which asks Update to wait. A handle that is
  // not found returns kModuleNotFound first, so a bad module never leads to a wait.
  return l.e.Update(m, true);
}
int32_t velkora_Release(void) {
  Locked l;
  return l.e.Release();
}
int32_t velkora_GetInstancesJson(char* buffer, int32_t bufferSize) {
  Locked l;
  return l.e.InstancesJson(buffer, bufferSize);
}
void velkora_GetExceptionMessage(ModulePtr module, char* buffer, int32_t bufferSize) {
  Locked l;
  // Null is a legal argument here and skips the lookup. ExceptionMessage gets a null module in
  // that case, so it has to cope with one.
  velkorasim::Module* m = module ? l.e.FindAny(module) : nullptr;
  l.e.ExceptionMessage(m, buffer, bufferSize);
}
int32_t velkora_GetExceptionType(ModulePtr module) {
  Locked l;
  velkorasim::Module* m = module ? l.e.FindAny(module) : nullptr;
  return l.e.ExceptionType(m);
}
Connection velkora_OnIssueTrackerUpdate(DataCallback callback) {
  Locked l;
  // Issue callbacks belong to no module, so the module is null and CallbackKind::Issues identifies
  // the registration. The cast drops the function's type, which leaves the callback kind as the
  // only record of the signature to call it with. The two must always be paired correctly.
  return l.e.Connect(nullptr, ModuleKind::Depth, CallbackKind::Issues,
                     reinterpret_cast<void*>(callback));
}
void velkora_OnIssueTrackerUpdateDisconnect(Connection connection) {
  Locked l;
  // Passes the same null module and callback kind as the registration did, together with the
  // connection number that it returned.
  l.e.Disconnect(nullptr, CallbackKind::Issues, connection);
}

// Module families ------------------------------------------------------------------------

#define MODULE_FAMILY(Kind, CreateName, DestroyName)                         \
  int32_t velkora_##CreateName(ModulePtr* out) {                             \
    Locked l;                                                                \
    return l.e.Create(ModuleKind::Kind, out);                                \
  }                                                                          \
  void velkora_##DestroyName(ModulePtr module) {                             \
    Locked l;                                                                \
    l.e.Destroy(static_cast<velkorasim::Module*>(module), ModuleKind::Kind); \
  }
// Each use defines two entry points; this one gives velkora_CreateDepthSensor and
// velkora_DestroyDepthSensor. The destroy half only casts the handle and passes the expected kind
// along, so checking the pointer is left to Engine::Destroy.
MODULE_FAMILY(Depth, CreateDepthSensor, DestroyDepthSensor)
MODULE_FAMILY(Color, CreateColorSensor, DestroyColorSensor)
MODULE_FAMILY(User, CreateUserTracker, DestroyUserTracker)
MODULE_FAMILY(Skeleton, CreateSkeletonTracker, DestroySkeletonTracker)
MODULE_FAMILY(Hand, CreateHandTracker, DestroyHandTracker)
MODULE_FAMILY(Gesture, CreateGestureRecognizer, DestroyGestureRecognizer)
#undef MODULE_FAMILY

#define CALLBACK_PAIR(Kind, Callback, Type, On, OnDisconnect)            \
  Connection velkora_##On(ModulePtr module, Type cb) {                   \
    Locked l;                                                            \
    return l.e.Connect(module, ModuleKind::Kind, CallbackKind::Callback, \
                       reinterpret_cast<void*>(cb));                     \
  }                                                                      \
  void velkora_##OnDisconnect(ModulePtr module, Connection connection) { \
    Locked l;                                                            \
    l.e.Disconnect(module, CallbackKind::Callback, connection);          \
  }
CALLBACK_PAIR(Depth, DepthUpdate, DataCallback, OnDepthSensorUpdate, OnDepthSensorUpdateDisconnect)
CALLBACK_PAIR(Color, ColorUpdate, DataCallback, OnColorSensorUpdate, OnColorSensorUpdateDisconnect)
CALLBACK_PAIR(User, UserUpdate, DataCallback, OnUserTrackerUpdate, OnUserTrackerUpdateDisconnect)
CALLBACK_PAIR(User, UserNew, UserCallback, UserTrackerOnNewUser, UserTrackerOnNewUserDisconnect)
CALLBACK_PAIR(User, UserLost, UserCallback, UserTrackerOnLostUser, UserTrackerOnLostUserDisconnect)
CALLBACK_PAIR(Skeleton, SkeletonUpdate, DataCallback, OnSkeletonUpdate, OnSkeletonUpdateDisconnect)
CALLBACK_PAIR(Skeleton, SkeletonNew, ModuleUserCallback, OnNewUser, OnNewUserDisconnect)
CALLBACK_PAIR(Skeleton, SkeletonLost, ModuleUserCallback, OnLostUser, OnLostUserDisconnect)
CALLBACK_PAIR(Hand, HandUpdate, DataCallback, OnHandTrackerUpdate, OnHandTrackerUpdateDisconnect)
CALLBACK_PAIR(Gesture, NewGestures, DataCallback, OnNewGestures, OnNewGesturesDisconnect)
CALLBACK_PAIR(Gesture, StateChanges, DataCallback, OnUsersStateChanged,
              OnUsersStateChangedDisconnect)
CALLBACK_PAIR(Gesture, GestureStates, DataCallback, OnGesturesUpdate, OnGesturesUpdateDisconnect)
#undef CALLBACK_PAIR

DataPtr velkora_GetDepthSensorData(ModulePtr m) {
  Locked l;
  // Module kind and data kind are separate enums and both are passed, because they do not match
  // one to one: the gesture recogniser alone has callbacks for new gestures, state changes and
  // gesture states, each with its own data kind.
  return l.e.Latest(m, ModuleKind::Depth, DataKind::Depth);
}
DataPtr velkora_GetColorSensorData(ModulePtr m) {
  Locked l;
  return l.e.Latest(m, ModuleKind::Color, DataKind::Color);
}
DataPtr velkora_GetUserTrackerData(ModulePtr m) {
  Locked l;
  return l.e.Latest(m, ModuleKind::User, DataKind::User);
}
DataPtr velkora_GetSkeletonTrackerData(ModulePtr m) {
  Locked l;
  return l.e.Latest(m, ModuleKind::Skeleton, DataKind::Skeleton);
}
void velkora_ReceiveInnerHandTrackerData(ModulePtr m, DataPtr* out) {
  Locked l;
  // This getter hands its result back through a pointer where the other four return it. Latest is
  // called even when out is null; only the store is skipped.
  DataPtr d = l.e.Latest(m, ModuleKind::Hand, DataKind::Hand);
  if (out) *out = d;
}

// Defines the release and add-reference functions for one data kind. The kind is fixed by the
// function's name, so a handle has to be released through the function of its own kind. The frame
// data getters return pointers into the item's own pixel storage, which is why a caller needs the
// item to stay alive while using them.
#define REFS(Kind, ReleaseName, AddName)  \
  void velkora_##ReleaseName(DataPtr d) { \
    Locked l;                             \
    l.e.ReleaseRef(d, DataKind::Kind);    \
  }                                       \
  void velkora_##AddName(DataPtr d) {     \
    Locked l;                             \
    l.e.AddRef(d, DataKind::Kind);        \
  }
// For example, this line gives velkora_DestroyDepthSensorData, which calls ReleaseRef, and
// velkora_AddDepthSensorDataRef, which calls AddRef. Despite its name, the first gives up a
// reference and does not delete the item here.
REFS(Depth, DestroyDepthSensorData, AddDepthSensorDataRef)
REFS(Color, DestroyColorSensorData, AddColorSensorDataRef)
REFS(User, DestroyUserTrackerData, AddUserTrackerDataRef)
REFS(Skeleton, DestroySkeletonTrackerData, AddSkeletonTrackerDataRef)
REFS(Hand, DestroyHandTrackerData, AddHandTrackerDataRef)
REFS(Gestures, DestroyGestureRecognizerData, AddGestureRecognizerDataRef)
REFS(StateChanges, DestroyUsersStateChanges, AddUsersStateChangesRef)
REFS(GestureStates, DestroyUsersStateData, AddUsersStateDataRef)
REFS(Issues, DestroyIssueTrackerData, AddIssueTrackerDataRef)
#undef REFS

#define PROCESSING(Kind, Name)                                     \
  float velkora_##Name(ModulePtr m) {                              \
    Locked l;                                                      \
    velkorasim::Module* mod = l.e.FindModule(m, ModuleKind::Kind); \
    return mod ? mod->processingMs : 0.0f;                         \
  }
PROCESSING(User, GetUserTrackerProcessingTime)
PROCESSING(Skeleton, GetSkeletonTrackerProcessingTime)
PROCESSING(Hand, GetHandTrackerProcessingTime)
PROCESSING(Gesture, GetGestureRecognizerProcessingTime)
#undef PROCESSING

// Frames ---------------------------------------------------------------------------------

#define FRAME(Kind, Item, Field, Pixel, Zero)                            \
  int32_t velkora_Get##Kind##FrameRows(DataPtr d) {                      \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    return f ? f->rows : 0;                                              \
  }                                                                      \
  int32_t velkora_Get##Kind##FrameCols(DataPtr d) {                      \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    return f ? f->cols : 0;                                              \
  }                                                                      \
  uint64_t velkora_Get##Kind##FrameID(DataPtr d) {                       \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    return f ? f->frameId : 0;                                           \
  }                                                                      \
  uint64_t velkora_Get##Kind##FrameTimestamp(DataPtr d) {                \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    return f ? f->timestamp : 0;                                         \
  }                                                                      \
  void* velkora_Get##Kind##FrameData(DataPtr d) {                        \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    return f ? static_cast<void*>(f->Field.data()) : nullptr;            \
  }                                                                      \
  Pixel velkora_Get##Kind##FrameValueAtIndex(DataPtr d, int32_t i) {     \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    if (!f || !InRange(i, f->Field.size())) return Zero;                 \
    return f->Field[static_cast<size_t>(i)];                             \
  }                                                                      \
  Pixel velkora_Get##Kind##FrameValue(DataPtr d, int32_t x, int32_t y) { \
    Locked l;                                                            \
    auto* f = Item_<velkorasim::Item>(d, DataKind::Kind);                \
    if (!f || !InRange(x, static_cast<size_t>(f->cols)) ||               \
        !InRange(y, static_cast<size_t>(f->rows)))                       \
      return Zero;                                                       \
    return f->Field[static_cast<size_t>(y) * f->cols + x];               \
  }
#define Item_ Item
FRAME(Depth, DepthItem, pixels, uint16_t, 0)
FRAME(Color, ColorItem, pixels, velkora::Color3, (velkora::Color3{}))
FRAME(User, UserItem, labels, uint16_t, 0)
#undef Item_
#undef FRAME

void* velkora_GetRgbFrameData(DataPtr d) { return velkora_GetColorFrameData(d); }

// Sensors --------------------------------------------------------------------------------

static void OutputMode(ModulePtr m, ModuleKind k, OutputModeRecord* out) {
  // Shared by the depth and colour getters. Both read the one sensor model, so they report the
  // same rate, size and field of view; the kind only decides which modules are accepted.
  Locked l;
  if (!out) return;
  *out = {};
  // The record was cleared just above, so a handle of the wrong kind leaves the caller with a
  // zeroed record and not with old contents.
  if (!l.e.FindModule(m, k)) return;
  const sim::SensorModel& s = l.e.Sensor();
  *out = {s.fps, s.width, s.height, s.hfov};
}
void velkora_GetDepthSensorOutputMode(ModulePtr m, OutputModeRecord* out) {
  OutputMode(m, ModuleKind::Depth, out);
}
void velkora_GetColorSensorOutputMode(ModulePtr m, OutputModeRecord* out) {
  OutputMode(m, ModuleKind::Color, out);
}
int32_t velkora_IsDepthSensorMirror(ModulePtr m) {
  Locked l;
  // The conditional operator binds more loosely than &&, so this reads as (module found and
  // mirrored) ? 1 : 0. A result of 0 can therefore also mean that the handle is not a depth
  // sensor.
  return l.e.FindModule(m, ModuleKind::Depth) && l.e.Mirror() ? 1 : 0;
}
void velkora_SetDepthSensorMirror(ModulePtr m, int32_t on) {
  Locked l;
  // Mirroring is a setting of the whole simulated world, so a change made through one depth module
  // is seen through all of them. Any non-zero value turns it on.
  if (l.e.FindModule(m, ModuleKind::Depth)) l.e.SetMirror(on != 0);
}
// The module argument is unnamed and unused: the conversion needs only the sensor model, so it
// works with any handle, null included. The lock is still needed because the model is part of the
// world's settings.
Vector3Record velkora_ConvertProjToRealCoordsXYZ(ModulePtr, float x, float y, float z) {
  Locked l;
  glm::vec3 r = l.e.Sensor().ToReal(x, y, z);
  return {r.x, r.y, r.z};
}
Vector3Record velkora_ConvertProjToRealCoordsVector3(ModulePtr m, Vector3Record p) {
  // Takes no lock itself, as the XYZ form it forwards to does.
  return velkora_ConvertProjToRealCoordsXYZ(m, p.x, p.y, p.z);
}
Vector3Record velkora_ConvertRealToProjCoordsXYZ(ModulePtr, float x, float y, float z) {
  Locked l;
  // The reverse of the conversion above, from real coordinates to pixel ones, using the same
  // sensor model.
  glm::vec3 r = l.e.Sensor().ToPixel({x, y, z});
  return {r.x, r.y, r.z};
}
Vector3Record velkora_ConvertRealToProjCoordsVector3(ModulePtr m, Vector3Record p) {
  return velkora_ConvertRealToProjCoordsXYZ(m, p.x, p.y, p.z);
}

// User frames ----------------------------------------------------------------------------

int32_t velkora_GetUserFrameNumUsers(DataPtr d) {
  Locked l;
  auto* f = Item<velkorasim::UserItem>(d, DataKind::User);
  return f ? static_cast<int32_t>(f->users.size()) : 0;
}
void velkora_GetUserFrameUser(DataPtr d, int32_t index, UserRecord* out) {
  Locked l;
  auto* f = Item<velkorasim::UserItem>(d, DataKind::User);
  // With a bad handle, a null pointer or an index out of range, the record is left exactly as the
  // caller had it. The other indexed getters that fill a record follow the same rule, so callers
  // should initialise it or check the count first.
  if (f && out && InRange(index, f->users.size())) *out = f->users[static_cast<size_t>(index)];
}
void velkora_GetUserFrameFloor(DataPtr d, Vector3Record* out) {
  Locked l;
  auto* f = Item<velkorasim::UserItem>(d, DataKind::User);
  if (f && out) *out = f->floor;
}
void velkora_GetUserFrameFloorNormal(DataPtr d, Vector3Record* out) {
  Locked l;
  auto* f = Item<velkorasim::UserItem>(d, DataKind::User);
  if (f && out) *out = f->floorNormal;
}

// Skeletons ------------------------------------------------------------------------------

int32_t velkora_IsAutoTracking(ModulePtr m) {
  Locked l;
  // The flag lives in the engine and not in the module, so all skeleton trackers share it. The
  // handle only proves that the caller has one.
  return l.e.FindModule(m, ModuleKind::Skeleton) && l.e.autoTracking ? 1 : 0;
}
void velkora_SetAutoTracking(ModulePtr m, int32_t on) {
  Locked l;
  if (l.e.FindModule(m, ModuleKind::Skeleton)) l.e.autoTracking = on != 0;
}
int32_t velkora_IsTracking(ModulePtr m, int32_t userId) {
  Locked l;
  // Reads the tracked_ set, while StartTracking and StopTracking edit startedUsers. Starting a
  // user does not by itself change the answer here.
  return l.e.FindModule(m, ModuleKind::Skeleton) && l.e.IsTracked(userId) ? 1 : 0;
}
void velkora_StartTracking(ModulePtr m, int32_t userId) {
  Locked l;
  // startedUsers is a set, so starting a user twice is the same as once and a single stop undoes
  // it. The id is not checked against the people present.
  if (l.e.FindModule(m, ModuleKind::Skeleton)) l.e.startedUsers.insert(userId);
}
void velkora_StopTracking(ModulePtr m, int32_t userId) {
  Locked l;
  if (l.e.FindModule(m, ModuleKind::Skeleton)) l.e.startedUsers.erase(userId);
}
void velkora_SetNumActiveUsers(ModulePtr m, int32_t count) {
  Locked l;
  // Out-of-range counts are pulled to the nearest limit and not refused: 9 becomes 6 and -1
  // becomes 0. The upper limit equals Engine::kMaxPeople and has to be kept in step with it by
  // hand.
  if (l.e.FindModule(m, ModuleKind::Skeleton)) l.e.numActiveUsers = std::clamp(count, 0, 6);
}
int32_t velkora_GetNumUsers(DataPtr d) {
  Locked l;
  auto* s = Item<velkorasim::SkeletonItem>(d, DataKind::Skeleton);
  return s ? static_cast<int32_t>(s->skeletons.size()) : 0;
}
uint64_t velkora_GetSkeletonDataTimestamp(DataPtr d) {
  Locked l;
  auto* s = Item<velkorasim::SkeletonItem>(d, DataKind::Skeleton);
  return s ? s->timestamp : 0;
}
int32_t velkora_GetSkeletonID(DataPtr d, int32_t index) {
  Locked l;
  auto* s = Item<velkorasim::SkeletonItem>(d, DataKind::Skeleton);
  // Returns 0 for a bad handle as well as for a bad index, so the two cannot be told apart by the
  // result.
  return s && InRange(index, s->skeletons.size()) ? s->skeletons[static_cast<size_t>(index)].id : 0;
}
void velkora_GetSkeletonJoint(DataPtr d, int32_t index, int32_t jointId, JointRecord* out) {
  Locked l;
  auto* s = Item<velkorasim::SkeletonItem>(d, DataKind::Skeleton);
  // Both indexes are checked before either is used. Joint ids 0 to 24 are accepted, and the id is
  // used directly as the position in the skeleton's joint array.
  if (s && out && InRange(index, s->skeletons.size()) && InRange(jointId, 25))
    *out = s->skeletons[static_cast<size_t>(index)].joints[static_cast<size_t>(jointId)];
}

// Gestures -------------------------------------------------------------------------------

void velkora_UserGesturesSetControlStatus(ModulePtr m, int32_t on) {
  Locked l;
  // Like autoTracking, this is one engine-wide flag shared by every gesture recogniser.
  if (l.e.FindModule(m, ModuleKind::Gesture)) l.e.gestureControl = on != 0;
}
uint64_t velkora_GetUserGesturesTimestamp(DataPtr d) {
  Locked l;
  auto* g = Item<velkorasim::GestureItem>(d, DataKind::Gestures);
  return g ? g->timestamp : 0;
}
int32_t velkora_GetUserGesturesNumGestures(DataPtr d) {
  Locked l;
  auto* g = Item<velkorasim::GestureItem>(d, DataKind::Gestures);
  return g ? static_cast<int32_t>(g->gestures.size()) : 0;
}
void velkora_GetUserGesture(DataPtr d, int32_t index, GestureRecord* out) {
  Locked l;
  auto* g = Item<velkorasim::GestureItem>(d, DataKind::Gestures);
  if (g && out && InRange(index, g->gestures.size()))
    *out = g->gestures[static_cast<size_t>(index)];
}
uint64_t velkora_GetUsersStateChangesTimestamp(DataPtr d) {
  Locked l;
  auto* s = Item<velkorasim::StateChangeItem>(d, DataKind::StateChanges);
  return s ? s->timestamp : 0;
}
int32_t velkora_GetNumUsersStateChanges(DataPtr d) {
  Locked l;
  auto* s = Item<velkorasim::StateChangeItem>(d, DataKind::StateChanges);
  return s ? static_cast<int32_t>(s->changes.size()) : 0;
}
void velkora_GetUserStateChange(DataPtr d, int32_t index, UserStateRecord* out) {
  Locked l;
  auto* s = Item<velkorasim::StateChangeItem>(d, DataKind::StateChanges);
  if (s && out && InRange(index, s->changes.size())) *out = s->changes[static_cast<size_t>(index)];
}
uint64_t velkora_GetUsersGesturesStateTimestamp(DataPtr d) {
  Locked l;
  auto* s = Item<velkorasim::GestureStateItem>(d, DataKind::GestureStates);
  return s ? s->timestamp : 0;
}
int32_t velkora_GetNumUsersGestures(DataPtr d) {
  Locked l;
  auto* s = Item<velkorasim::GestureStateItem>(d, DataKind::GestureStates);
  return s ? static_cast<int32_t>(s->users.size()) : 0;
}
void velkora_GetUserStateData(DataPtr d, int32_t userIndex, UserStateRecord* out) {
  Locked l;
  auto* s = Item<velkorasim::GestureStateItem>(d, DataKind::GestureStates);
  // userIndex is the position in this item's list, not a user id; values run from 0 to
  // velkora_GetNumUsersGestures minus 1.
  if (s && out && InRange(userIndex, s->users.size()))
    *out = s->users[static_cast<size_t>(userIndex)].state;
}
int32_t velkora_GetNumUserGestureState(DataPtr d, int32_t userIndex) {
  Locked l;
  auto* s = Item<velkorasim::GestureStateItem>(d, DataKind::GestureStates);
  // The outer index must pass before users is subscripted on the next line. A known user with no
  // states also gives 0.
  if (!s || !InRange(userIndex, s->users.size())) return 0;
  return static_cast<int32_t>(s->users[static_cast<size_t>(userIndex)].states.size());
}
void velkora_GetUserGestureState(DataPtr d, int32_t userIndex, int32_t index,
                                 GestureStateRecord* out) {
  Locked l;
  auto* s = Item<velkorasim::GestureStateItem>(d, DataKind::GestureStates);
  // The early return keeps the reference below from being taken out of an element that does not
  // exist. The inner index can only be checked afterwards, because its limit is that user's own
  // number of states.
  if (!s || !out || !InRange(userIndex, s->users.size())) return;
  const auto& states = s->users[static_cast<size_t>(userIndex)].states;
  if (InRange(index, states.size())) *out = states[static_cast<size_t>(index)];
}

// Hands ----------------------------------------------------------------------------------

uint64_t velkora_GetHandTrackerDataTimestamp(DataPtr d) {
  Locked l;
  auto* h = Item<velkorasim::HandItem>(d, DataKind::Hand);
  return h ? h->timestamp : 0;
}
int32_t velkora_HandTrackerGetNumUsers(DataPtr d) {
  Locked l;
  auto* h = Item<velkorasim::HandItem>(d, DataKind::Hand);
  return h ? static_cast<int32_t>(h->users.size()) : 0;
}
void velkora_HandTrackerGetUserHands(DataPtr d, int32_t index, int32_t* userId,
                                     HandContentRecord* left, HandContentRecord* right) {
  Locked l;
  auto* h = Item<velkorasim::HandItem>(d, DataKind::Hand);
  // On a bad handle or index none of the three outputs is written, so the caller's values stay.
  if (!h || !InRange(index, h->users.size())) return;
  const auto& e = h->users[static_cast<size_t>(index)];
  // Each output is optional, so a caller that wants only one hand may pass null for the rest.
  if (userId) *userId = e.userId;
  if (left) *left = e.left;
  if (right) *right = e.right;
}

// Issues ---------------------------------------------------------------------------------

uint8_t velkora_GetOcclusionIssue(DataPtr d, int32_t userId) {
  Locked l;
  auto* i = Item<velkorasim::IssueItem>(d, DataKind::Issues);
  if (!i) return 0;
  // Looks up by user id, not by position. A user without an entry counts as not occluded, so 0
  // means either no issue or nothing known about that user.
  auto it = i->users.find(userId);
  return it != i->users.end() && it->second.occluded ? 1 : 0;
}
void velkora_GetFrameBorderIssue(DataPtr d, int32_t userId, uint8_t* left, uint8_t* right,
                                 uint8_t* top) {
  Locked l;
  auto* i = Item<velkorasim::IssueItem>(d, DataKind::Issues);
  // Starts from a default entry that is replaced only when the user is found. The outputs below
  // are therefore written on every path, even for a bad handle, unlike the getters that leave the
  // caller's record alone.
  velkorasim::IssueItem::Entry e{};
  if (i) {
    auto it = i->users.find(userId);
    if (it != i->users.end()) e = it->second;
  }
  if (left) *left = e.left;
  if (right) *right = e.right;
  if (top) *top = e.top;
}
uint8_t velkora_GetSensorIssue(DataPtr d, char* buffer, int32_t bufferSize) {
  Locked l;
  auto* i = Item<velkorasim::IssueItem>(d, DataKind::Issues);
  // Emptied before the checks, so a caller that ignores the return value still reads a valid empty
  // string when there is no issue.
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  if (!i || !i->sensorIssue) return 0;
  if (buffer && bufferSize > 0) {
    // One byte is kept for the terminator, and longer text is cut without notice. With bufferSize
    // 8 and an 11-character text, n is min(11, 7) = 7, and the terminator goes to buffer[7]. The
    // test for bufferSize > 0 has to come first, since 0 - 1 in size_t would wrap to a huge
    // length.
    size_t n = std::min(i->sensorIssue->size(), static_cast<size_t>(bufferSize) - 1);
    std::memcpy(buffer, i->sensorIssue->data(), n);
    buffer[n] = '\0';
  }
  // Reached even when there was no buffer to fill, so passing null is a way to ask only whether
  // the sensor has an issue.
  return 1;
}

// Controller -----------------------------------------------------------------------------

void velkora_OnButtonUpdate(ButtonCallback callback) {
  Locked l;
  // Controller callbacks take no module and return no connection number, so they have no matching
  // disconnect function, unlike the module callbacks.
  l.e.SetButtonCallback(callback);
}
void velkora_OnControllerCalibration(ControllerCalibrationCallback callback) {
  Locked l;
  l.e.SetCalibrationCallback(callback);
}
void velkora_doBLEScanning(void) {
  Locked l;
  l.e.StartScanning();
}
void velkora_getStickPosition(float* x, float* y) {
  Locked l;
  l.e.Stick(x, y);
}
void velkora_Recenter(int32_t userId, float sensorRotationAngle, float yAngle) {
  Locked l;
  // The engine passes this to the controller and then adds one to its recenterCalls counter.
  l.e.Recenter(userId, sensorRotationAngle, yAngle);
}

// Simulator counters ---------------------------------------------------------------------

int64_t velkorasim_GetCounter(const char* name) {
  Locked l;
  // The name becomes a std::string, which must not be built from null, so a null name reads as 0.
  return name ? l.e.Counter(name) : 0;
}
int64_t velkorasim_GetLiveDataItems(void) {
  Locked l;
  // A shortcut for velkorasim_GetCounter with a fixed name. The string must match the one
  // Engine::Counter knows, as the compiler cannot check it.
  return l.e.Counter("liveDataItems");
}
int64_t velkorasim_GetRegisteredCallbacks(void) {
  Locked l;
  return l.e.Counter("registeredCallbacks");
}
void velkorasim_ResetCounters(void) {
  Locked l;
  l.e.ResetCounters();
}

}  // extern "C"
