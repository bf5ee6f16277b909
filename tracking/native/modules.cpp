/*
 * Binds the sensor and tracker modules to the engine: it creates them, polls their latest data,
 * connects their callbacks and passes each event on to C++ handlers. An engine event enters
 * through an On...Callback method, which uses DispatchData or DispatchUser to walk the registered
 * receivers of that module type and signal them. A handler's exception cannot cross the engine's C
 * code, so it is parked per thread and must be rethrown on that same thread once the engine call
 * has returned. Each module holds its engine handle from Create() until its destructor, which
 * leaves the receiver list before destroying the engine module.
 */
#include "tracking/native/modules.h"

#include "tracking/model/exceptions.h"
#include "tracking/native/data.h"

namespace velkora {
namespace {

namespace api = native::api;

// The pending handler error of this thread, null when there is none. Callbacks run inside the
// update call that fired them, so a slot per thread keeps an error with the caller whose update
// raised it.
thread_local std::exception_ptr tCallbackError;

// Modules keep the handle as an integer, while the entry points take an opaque pointer; this cast
// and HandleOf convert between the two and move no ownership.
native::ModulePtr ModulePtrOf(NativeHandle handle) {
  return reinterpret_cast<native::ModulePtr>(handle);
}
NativeHandle HandleOf(void* p) { return reinterpret_cast<NativeHandle>(p); }

// Runs one data callback over the receivers of T: one wrapper per receiver, delivered, then
// disposed. deliver(receiver, wrapper) stores the wrapper as the latest item and signals the
// wrapper itself, which this walk owns: a handler may drop the receiver (and with it the
// latest-item field) or poll it (replacing that field), and the later handlers of the same
// event still get the same live payload.
template <class T, class Wrapper, class Deliver>
void DispatchData(native::DataPtr dataPtr, const Deliver& deliver) {
  // An event without data is dropped silently; ObjectPool::Get would throw on the zero handle.
  if (dataPtr == nullptr) return;
  using Registry = native::Receivers<T>;
  // Declared outside the try block, so the scope stays open for the whole walk and also while the
  // catch block stores an error.
  typename Registry::DispatchScope scope;
  const auto& receivers = Registry::List();
  // Nothing may be thrown into the engine's C frames. One failure ends the walk: if the first of
  // three receivers throws, the other two do not get this event.
  try {
    // The size and the entry are read afresh on each pass because handlers can change the list
    // while it is being walked; a stored iterator could be left dangling.
    for (size_t i = 0; i < receivers.size(); ++i) {
      T* receiver = receivers[i];
      if (receiver == nullptr) continue;  // destroyed during this dispatch
      // The wrapper takes its own engine reference, so the item stays alive for this receiver's
      // handlers. With three receivers, the same item is wrapped, referenced and released three
      // times.
      std::shared_ptr<Wrapper> wrapper = ObjectPool::Get<Wrapper>(HandleOf(dataPtr));
      deliver(*receiver, wrapper);
      // Releases the reference now rather than when the last shared_ptr goes, since the receiver's
      // latest-item field may still point to this wrapper. A handler that needs the data after its
      // event must call Clone() while it runs, which takes a separate reference.
      wrapper->Dispose();
    }
  } catch (...) {
    // The error ends this callback; the wrapper in hand releases its reference as it goes.
    native::StoreCallbackError(std::current_exception());
  }
}

// The same walk for events that carry only a user id: there is no engine item to wrap or release,
// and null entries are skipped in the same way.
template <class T, class Deliver>
void DispatchUser(int32_t userID, const Deliver& deliver) {
  using Registry = native::Receivers<T>;
  typename Registry::DispatchScope scope;
  const auto& receivers = Registry::List();
  try {
    for (size_t i = 0; i < receivers.size(); ++i) {
      if (T* receiver = receivers[i]) deliver(*receiver, userID);
    }
  } catch (...) {
    // As with data events, the error is kept for later and the remaining receivers miss this
    // event.
    native::StoreCallbackError(std::current_exception());
  }
}

// Finalising: leave the receivers, then destroy the engine module. Never throws.
template <class T, class Entry>
void Finalize(T* module, NativeHandle handle, const Entry& destroy) {
  // The two steps have separate try blocks so that a failure to leave the list does not keep the
  // engine module from being destroyed. Leaving first means no dispatch can find a receiver whose
  // engine module is already gone.
  try {
    native::Receivers<T>::Forget(module);
  } catch (...) {
  }
  try {
    // The handle is zero when creation failed before the engine returned a module, and then there
    // is nothing to destroy.
    if (handle != 0) destroy(ModulePtrOf(handle));
  } catch (...) {
  }
}

// Ends one connection if there is one. The handle is taken by reference and 0 means not connected,
// so calling this again, or after a registration that got only part of the way, does nothing for
// connections that are not there.
template <class Entry>
void DisconnectEntry(const Entry& entry, NativeHandle module, native::Connection& handle) {
  if (handle == 0) return;
  // Cleared before the engine is called, so the same connection is not ended twice even if the
  // call throws.
  const native::Connection connection = std::exchange(handle, 0);
  entry(ModulePtrOf(module), connection);
}

OutputMode ToOutputMode(const native::OutputModeRecord& r) {
  OutputMode mode;
  mode.fps = r.fps;
  mode.xres = r.xres;
  mode.yres = r.yres;
  mode.hfov = r.hfov;
  return mode;
}

}  // namespace

namespace native {

// Keeps the first error only: when two callbacks fail within one update, the second error is
// dropped, as the first is more likely to be the cause.
void StoreCallbackError(std::exception_ptr error) {
  if (!tCallbackError) tCallbackError = std::move(error);
}

// Empties the slot before throwing, so an error is reported once and the next update starts clean.
// Does nothing when no error is pending.
void RethrowCallbackError() {
  if (std::exception_ptr error = std::exchange(tCallbackError, nullptr))
    std::rethrow_exception(error);
}

}  // namespace native

// Depth sensor ---------------------------------------------------------------------------

std::shared_ptr<NativeDepthSensor> NativeDepthSensor::Create() {
  std::shared_ptr<NativeDepthSensor> sensor(new NativeDepthSensor);
  native::ModulePtr handle = nullptr;
  const int32_t code = api::CreateDepthSensor(&handle);
  // Stored before the result is checked: if ThrowIfError throws, the sensor's destructor runs and
  // destroys whatever module the engine did return. The other Create() methods rely on the same
  // order.
  sensor->ptr = HandleOf(handle);
  // Zero-filled, so it reads as empty text if the engine writes no message. The message is fetched
  // before the check because ThrowIfError takes it as the detail of the exception.
  char detail[native::kExceptionMessageBufferSize] = {};
  api::GetExceptionMessage(handle, detail, native::kExceptionMessageBufferSize);
  ThrowIfError(code, native::BufferText(detail, sizeof detail));
  // Read only after the check has passed, and before ComputeIntrinsics, which works from this
  // mode.
  native::OutputModeRecord mode{};
  api::GetDepthSensorOutputMode(handle, &mode);
  sensor->mode = ToOutputMode(mode);
  sensor->ComputeIntrinsics(sensor->mode);
  return sensor;
}

NativeDepthSensor::~NativeDepthSensor() { Finalize(this, ptr, api::DestroyDepthSensor); }

bool NativeDepthSensor::IsMirror() {
  return native::FromBool32(api::IsDepthSensorMirror(ModulePtrOf(ptr)));
}
void NativeDepthSensor::SetMirror(bool mirror) {
  api::SetDepthSensorMirror(ModulePtrOf(ptr), native::ToBool32(mirror));
}

// Polls the engine for its current frame. Each call makes a new wrapper with its own reference and
// replaces the stored one. If the engine has no data, Get throws ArgumentNullException and the
// stored frame stays as it was.
std::shared_ptr<DepthFrame> NativeDepthSensor::GetDepthFrame() {
  PollingRead();
  frame = ObjectPool::Get<NativeDepthFrame>(HandleOf(api::GetDepthSensorData(ModulePtrOf(ptr))));
  return frame;
}

void NativeDepthSensor::RegisterCallbacks() {
  // The returned connection is needed to disconnect later. The callback signature carries only the
  // data pointer, not the module, which is why dispatch goes through the receiver list of the
  // type.
  callbackHandle = api::OnDepthSensorUpdate(ModulePtrOf(ptr), onDepthSensorUpdate);
}

void NativeDepthSensor::UnregisterCallbacks() {
  DisconnectEntry(api::OnDepthSensorUpdateDisconnect, ptr, callbackHandle);
}

void NativeDepthSensor::OnDepthSensorUpdateCallback(native::DataPtr dataPtr) {
  DispatchData<NativeDepthSensor, NativeDepthFrame>(
      dataPtr, [](NativeDepthSensor& r, const std::shared_ptr<NativeDepthFrame>& w) {
        // Stored before signalling, so the field already holds this item when the handlers run.
        // The signal has to come last: a handler may destroy the receiver, so nothing may touch r
        // after it.
        r.frame = w;
        r.SignalOnUpdate(w);
      });
}

// Colour sensor --------------------------------------------------------------------------

std::shared_ptr<NativeColorSensor> NativeColorSensor::Create() {
  std::shared_ptr<NativeColorSensor> sensor(new NativeColorSensor);
  native::ModulePtr handle = nullptr;
  const int32_t code = api::CreateColorSensor(&handle);
  sensor->ptr = HandleOf(handle);
  // Unlike the depth sensor, this passes the result code alone, without a message from the engine.
  ThrowIfError(code);
  native::OutputModeRecord mode{};
  api::GetColorSensorOutputMode(handle, &mode);
  sensor->mode = ToOutputMode(mode);
  return sensor;
}

NativeColorSensor::~NativeColorSensor() { Finalize(this, ptr, api::DestroyColorSensor); }

std::shared_ptr<ColorFrame> NativeColorSensor::GetColorFrame() {
  PollingRead();
  frame = ObjectPool::Get<NativeColorFrame>(HandleOf(api::GetColorSensorData(ModulePtrOf(ptr))));
  return frame;
}

void NativeColorSensor::RegisterCallbacks() {
  callbackHandle = api::OnColorSensorUpdate(ModulePtrOf(ptr), onColorSensorUpdate);
}

void NativeColorSensor::UnregisterCallbacks() {
  DisconnectEntry(api::OnColorSensorUpdateDisconnect, ptr, callbackHandle);
}

void NativeColorSensor::OnColorSensorUpdateCallback(native::DataPtr dataPtr) {
  DispatchData<NativeColorSensor, NativeColorFrame>(
      dataPtr, [](NativeColorSensor& r, const std::shared_ptr<NativeColorFrame>& w) {
        r.frame = w;
        r.SignalOnUpdate(w);
      });
}

// User tracker ---------------------------------------------------------------------------

std::shared_ptr<NativeUserTracker> NativeUserTracker::Create() {
  std::shared_ptr<NativeUserTracker> tracker(new NativeUserTracker);
  native::ModulePtr handle = nullptr;
  const int32_t code = api::CreateUserTracker(&handle);
  tracker->ptr = HandleOf(handle);
  ThrowIfError(code);
  return tracker;
}

NativeUserTracker::~NativeUserTracker() { Finalize(this, ptr, api::DestroyUserTracker); }

std::shared_ptr<UserFrame> NativeUserTracker::GetUserFrame() {
  PollingRead();
  frame = ObjectPool::Get<NativeUserFrame>(HandleOf(api::GetUserTrackerData(ModulePtrOf(ptr))));
  return frame;
}

float NativeUserTracker::GetProcessingTime() {
  return api::GetUserTrackerProcessingTime(ModulePtrOf(ptr));
}

void NativeUserTracker::RegisterCallbacks() {
  // Registration is all or nothing. If the second call throws, the first connection is already
  // stored, so UnregisterCallbacks ends it and skips handles that are 0 before the error goes on
  // to the caller.
  try {
    onUpdateCallbackHandle = api::OnUserTrackerUpdate(ModulePtrOf(ptr), onUserTrackerUpdate);
    onNewUserCallbackHandle = api::UserTrackerOnNewUser(ModulePtrOf(ptr), onNewUser);
    onLostUserCallbackHandle = api::UserTrackerOnLostUser(ModulePtrOf(ptr), onLostUser);
  } catch (...) {
    UnregisterCallbacks();
    throw;
  }
}

void NativeUserTracker::UnregisterCallbacks() {
  DisconnectEntry(api::OnUserTrackerUpdateDisconnect, ptr, onUpdateCallbackHandle);
  DisconnectEntry(api::UserTrackerOnNewUserDisconnect, ptr, onNewUserCallbackHandle);
  DisconnectEntry(api::UserTrackerOnLostUserDisconnect, ptr, onLostUserCallbackHandle);
}

// Wraps the data once per registered user tracker; the two user events below carry just an id and
// need no wrapper.
void NativeUserTracker::OnUserTrackerUpdateCallback(native::DataPtr dataPtr) {
  DispatchData<NativeUserTracker, NativeUserFrame>(
      dataPtr, [](NativeUserTracker& r, const std::shared_ptr<NativeUserFrame>& w) {
        r.frame = w;
        r.SignalOnUpdate(w);
      });
}

void NativeUserTracker::OnNewUserCallback(int32_t userID) {
  DispatchUser<NativeUserTracker>(userID,
                                  [](NativeUserTracker& r, int32_t id) { r.SignalOnNewUser(id); });
}

void NativeUserTracker::OnLostUserCallback(int32_t userID) {
  DispatchUser<NativeUserTracker>(userID,
                                  [](NativeUserTracker& r, int32_t id) { r.SignalOnLostUser(id); });
}

// Skeleton tracker -----------------------------------------------------------------------

std::shared_ptr<NativeSkeletonTracker> NativeSkeletonTracker::Create() {
  std::shared_ptr<NativeSkeletonTracker> tracker(new NativeSkeletonTracker);
  native::ModulePtr handle = nullptr;
  const int32_t code = api::CreateSkeletonTracker(&handle);
  // Must precede the check, so a failed creation still hands its module to the destructor.
  tracker->ptr = HandleOf(handle);
  ThrowIfError(code);
  return tracker;
}

NativeSkeletonTracker::~NativeSkeletonTracker() {
  Finalize(this, ptr, api::DestroySkeletonTracker);
}

void NativeSkeletonTracker::SetNumActiveUsers(int count) {
  api::SetNumActiveUsers(ModulePtrOf(ptr), count);
}
bool NativeSkeletonTracker::IsAutoTracking() {
  return native::FromBool32(api::IsAutoTracking(ModulePtrOf(ptr)));
}
void NativeSkeletonTracker::SetAutoTracking(bool enabled) {
  api::SetAutoTracking(ModulePtrOf(ptr), native::ToBool32(enabled));
}
bool NativeSkeletonTracker::IsTracking(int userID) {
  return native::FromBool32(api::IsTracking(ModulePtrOf(ptr), userID));
}
void NativeSkeletonTracker::StartTracking(int userID) {
  api::StartTracking(ModulePtrOf(ptr), userID);
}
void NativeSkeletonTracker::StopTracking(int userID) {
  api::StopTracking(ModulePtrOf(ptr), userID);
}
float NativeSkeletonTracker::GetProcessingTime() {
  return api::GetSkeletonTrackerProcessingTime(ModulePtrOf(ptr));
}

std::shared_ptr<SkeletonData> NativeSkeletonTracker::GetSkeletonData() {
  PollingRead();
  skeletonData =
      ObjectPool::Get<NativeSkeletonData>(HandleOf(api::GetSkeletonTrackerData(ModulePtrOf(ptr))));
  return skeletonData;
}

void NativeSkeletonTracker::RegisterCallbacks() {
  // Rolls back like the user tracker: connections already made are ended before the error is
  // rethrown.
  try {
    onSkeletonUpdateCallbackHandle = api::OnSkeletonUpdate(ModulePtrOf(ptr), onSkeletonUpdate);
    onNewUserCallbackHandle = api::OnNewUser(ModulePtrOf(ptr), onNewUser);
    onLostUserCallbackHandle = api::OnLostUser(ModulePtrOf(ptr), onLostUser);
  } catch (...) {
    UnregisterCallbacks();
    throw;
  }
}

void NativeSkeletonTracker::UnregisterCallbacks() {
  DisconnectEntry(api::OnSkeletonUpdateDisconnect, ptr, onSkeletonUpdateCallbackHandle);
  DisconnectEntry(api::OnNewUserDisconnect, ptr, onNewUserCallbackHandle);
  DisconnectEntry(api::OnLostUserDisconnect, ptr, onLostUserCallbackHandle);
}

void NativeSkeletonTracker::OnSkeletonUpdateCallback(native::DataPtr dataPtr) {
  DispatchData<NativeSkeletonTracker, NativeSkeletonData>(
      dataPtr, [](NativeSkeletonTracker& r, const std::shared_ptr<NativeSkeletonData>& w) {
        r.skeletonData = w;
        r.SignalOnSkeletonUpdate(w);
      });
}

// The engine also names the module here, but it is not used: the id goes to each skeleton tracker
// on the receiver list.
void NativeSkeletonTracker::OnNewUserCallback(native::ModulePtr, int32_t userID) {
  DispatchUser<NativeSkeletonTracker>(
      userID, [](NativeSkeletonTracker& r, int32_t id) { r.SignalOnNewUser(id); });
}

void NativeSkeletonTracker::OnLostUserCallback(native::ModulePtr, int32_t userID) {
  DispatchUser<NativeSkeletonTracker>(
      userID, [](NativeSkeletonTracker& r, int32_t id) { r.SignalOnLostUser(id); });
}

// Hand tracker ---------------------------------------------------------------------------

std::shared_ptr<NativeHandTracker> NativeHandTracker::Create() {
  std::shared_ptr<NativeHandTracker> tracker(new NativeHandTracker);
  native::ModulePtr handle = nullptr;
  const int32_t code = api::CreateHandTracker(&handle);
  tracker->ptr = HandleOf(handle);
  ThrowIfError(code);
  return tracker;
}

NativeHandTracker::~NativeHandTracker() { Finalize(this, ptr, api::DestroyHandTracker); }

std::shared_ptr<HandTrackerData> NativeHandTracker::GetHandTrackerData() {
  PollingRead();
  // This family returns its data through an out parameter. Starting from null means that if the
  // engine writes nothing, Get throws ArgumentNullException instead of wrapping a stray pointer.
  native::DataPtr data = nullptr;
  api::ReceiveInnerHandTrackerData(ModulePtrOf(ptr), &data);
  handTrackerData = ObjectPool::Get<NativeHandTrackerData>(HandleOf(data));
  return handTrackerData;
}

float NativeHandTracker::GetProcessingTime() {
  return api::GetHandTrackerProcessingTime(ModulePtrOf(ptr));
}

void NativeHandTracker::RegisterCallbacks() {
  callbackHandle = api::OnHandTrackerUpdate(ModulePtrOf(ptr), onUpdate);
}

void NativeHandTracker::UnregisterCallbacks() {
  DisconnectEntry(api::OnHandTrackerUpdateDisconnect, ptr, callbackHandle);
}

void NativeHandTracker::OnUpdateCallback(native::DataPtr dataPtr) {
  DispatchData<NativeHandTracker, NativeHandTrackerData>(
      dataPtr, [](NativeHandTracker& r, const std::shared_ptr<NativeHandTrackerData>& w) {
        r.handTrackerData = w;
        r.SignalOnUpdate(w);
      });
}

// Gesture recognizer ---------------------------------------------------------------------

std::shared_ptr<NativeGestureRecognizer> NativeGestureRecognizer::Create() {
  std::shared_ptr<NativeGestureRecognizer> recognizer(new NativeGestureRecognizer);
  native::ModulePtr handle = nullptr;
  const int32_t code = api::CreateGestureRecognizer(&handle);
  recognizer->ptr = HandleOf(handle);
  ThrowIfError(code);
  return recognizer;
}

NativeGestureRecognizer::~NativeGestureRecognizer() {
  Finalize(this, ptr, api::DestroyGestureRecognizer);
}

float NativeGestureRecognizer::GetProcessingTime() {
  return api::GetGestureRecognizerProcessingTime(ModulePtrOf(ptr));
}

void NativeGestureRecognizer::SetControlGesturesStatus(bool enabled) {
  api::UserGesturesSetControlStatus(ModulePtrOf(ptr), native::ToBool32(enabled));
}

void NativeGestureRecognizer::RegisterCallbacks() {
  // Three separate connections, one for each kind of item this module receives, undone together if
  // one of them fails.
  try {
    onNewGestureCallbackHandle = api::OnNewGestures(ModulePtrOf(ptr), onNewGestures);
    onUserStateChangeCallbackHandle =
        api::OnUsersStateChanged(ModulePtrOf(ptr), onUsersStateChanged);
    onGesturesUpdateCallbackHandle = api::OnGesturesUpdate(ModulePtrOf(ptr), onUpdate);
  } catch (...) {
    UnregisterCallbacks();
    throw;
  }
}

void NativeGestureRecognizer::UnregisterCallbacks() {
  DisconnectEntry(api::OnNewGesturesDisconnect, ptr, onNewGestureCallbackHandle);
  DisconnectEntry(api::OnUsersStateChangedDisconnect, ptr, onUserStateChangeCallbackHandle);
  DisconnectEntry(api::OnGesturesUpdateDisconnect, ptr, onGesturesUpdateCallbackHandle);
}

// The three data callbacks differ in wrapper type, and that choice matters: each wrapper releases
// its item through its own family's function, so the type must match the event that delivered the
// data.
void NativeGestureRecognizer::OnNewGesturesCallback(native::DataPtr dataPtr) {
  DispatchData<NativeGestureRecognizer, NativeGestureData>(
      dataPtr, [](NativeGestureRecognizer& r, const std::shared_ptr<NativeGestureData>& w) {
        r.gestureData = w;
        r.SignalOnNewGestures(w);
      });
}

void NativeGestureRecognizer::OnUsersStateChangedCallback(native::DataPtr dataPtr) {
  DispatchData<NativeGestureRecognizer, NativeUserStateData>(
      dataPtr, [](NativeGestureRecognizer& r, const std::shared_ptr<NativeUserStateData>& w) {
        r.userStateData = w;
        r.SignalOnUsersStateChanged(w);
      });
}

void NativeGestureRecognizer::OnUpdateCallback(native::DataPtr dataPtr) {
  DispatchData<NativeGestureRecognizer, NativeUserGesturesStateData>(
      dataPtr,
      [](NativeGestureRecognizer& r, const std::shared_ptr<NativeUserGesturesStateData>& w) {
        // This event has its own field, so it does not replace the latest gestures or user states
        // stored by the other two callbacks.
        r.userGesturesStateData = w;
        r.SignalOnUpdate(w);
      });
}

}  // namespace velkora
