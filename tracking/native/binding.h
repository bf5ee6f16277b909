#pragma once
// The contract with the native tracking engine, "libvelkora": the records that cross the
// boundary, the callback signatures, the loading of the library and every entry point,
// resolved by name on its first call and cached.
//
// The library is looked for next to the executable, then in the folder given by
// SetEngineLibraryDir() (the command line), else by the environment variable
// VELKORA_LIBRARY_DIR, else by CR_LIB_DIR (where the program's libraries are), then through
// the system loader's own search. A missing library or
// entry point fails at the first call of that entry point with a velkora::Exception that
// names what is missing.
//
// Everything here is called from the one thread that pumps the runtime; resolution itself
// is also safe from other threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/dynlib.h"
#include "tracking/model/types.h"

namespace velkora::native {

// ---------------------------------------------------------------------------------------
// Records, little-endian with natural alignment, exactly as the engine lays them out.

struct Vector3Record {
  float x, y, z;
};
struct OutputModeRecord {
  int32_t fps, xres, yres;
  float hfov;
};
struct JointRecord {
  int32_t type;
  float confidence;
  float realX, realY, realZ;
  float projX, projY, projZ;
  float orientation[9];  // row-major; the columns are the joint's local axes
};
struct UserRecord {
  int32_t id;
  float projX, projY, projZ;
  float realX, realY, realZ;
  float top, bottom, left, right;
  float occlusion;
};
struct HandContentRecord {
  float x, y;
  uint8_t click;  // non-zero: set
  uint8_t padding[3];
  int32_t pressure;
  float xReal, yReal, zReal;
};
struct GestureRecord {
  int32_t userID, type;
};
struct UserStateRecord {
  int32_t userId, userStateType;
};
struct GestureStateRecord {
  int32_t type, progress;
};

static_assert(sizeof(Vector3Record) == 12);
static_assert(sizeof(OutputModeRecord) == 16 && offsetof(OutputModeRecord, hfov) == 12);
static_assert(sizeof(Color3) == 3 && offsetof(Color3, blue) == 0 && offsetof(Color3, green) == 1 &&
              offsetof(Color3, red) == 2);
static_assert(sizeof(JointRecord) == 68);
static_assert(offsetof(JointRecord, confidence) == 4 && offsetof(JointRecord, realX) == 8 &&
              offsetof(JointRecord, projX) == 20 && offsetof(JointRecord, orientation) == 32);
static_assert(sizeof(UserRecord) == 48);
static_assert(offsetof(UserRecord, projX) == 4 && offsetof(UserRecord, realX) == 16 &&
              offsetof(UserRecord, top) == 28 && offsetof(UserRecord, occlusion) == 44);
static_assert(sizeof(HandContentRecord) == 28);
static_assert(offsetof(HandContentRecord, click) == 8 &&
              offsetof(HandContentRecord, pressure) == 12 &&
              offsetof(HandContentRecord, xReal) == 16 && offsetof(HandContentRecord, zReal) == 24);
static_assert(sizeof(GestureRecord) == 8 && sizeof(UserStateRecord) == 8 &&
              sizeof(GestureStateRecord) == 8);

// Text buffer capacities, in characters.
inline constexpr int32_t kConfigValueBufferSize = 256;
inline constexpr int32_t kInstancesJsonBufferSize = 36000;
inline constexpr int32_t kExceptionMessageBufferSize = 1024;
inline constexpr int32_t kSensorIssueBufferSize = 256;

// Handles as they cross the boundary.
using ModulePtr = void*;
using DataPtr = void*;
using Connection = uint64_t;

// Callbacks the engine calls (all return nothing).
using DataCallback = void (*)(DataPtr data);
using UserCallback = void (*)(int32_t userID);
using ModuleUserCallback = void (*)(ModulePtr module, int32_t userID);
using ButtonCallback = void (*)(int32_t buttonID, int32_t eventID);
using ControllerCalibrationCallback = void (*)(int32_t handID, float progress);
using MarkerCallback = void (*)(float* values, int32_t length);

// Boolean conventions: 32-bit results are true when non-zero; one-byte results and flags
// test the low 8 bits only.
inline bool FromBool32(int32_t value) { return value != 0; }
inline bool FromBool8(uint32_t value) { return (value & 0xFFu) != 0; }
inline int32_t ToBool32(bool value) { return value ? 1 : 0; }

// ---------------------------------------------------------------------------------------
// Libraries.

// Where the engine library is looked for after the executable's folder; empty clears it.
void SetEngineLibraryDir(const std::filesystem::path& dir);

// One native library, loaded on first use and kept loaded for the life of the process
// (callbacks registered with it may fire until the very end).
class NativeLibrary {
 public:
  // Looks up a symbol by name: the test hook, or the loaded library.
  using Resolver = std::function<void*(std::string_view name)>;

  explicit NativeLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  const std::string& FileName() const { return fileName_; }

  // The address of an entry point; throws velkora::Exception naming the library or the
  // entry point when either is missing.
  void* Resolve(std::string_view name);
  // Whether the library can be loaded (loads it if it was not yet).
  bool Available();
  // Forgets a failed load so that the next use looks again (after the search folder
  // changed, say). A loaded library stays loaded.
  void Retry();

  // Tests: answer every look-up from resolver instead of the library (null: back to the
  // library). Cached entry points are resolved again afterwards.
  void SetResolverForTesting(Resolver resolver);

  // Bumped whenever cached addresses must be looked up again.
  uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  bool LoadLocked(std::string* error);

  std::string fileName_;
  std::mutex mutex_;
  cr::DynamicLibrary library_;
  bool triedAndFailed_ = false;
  std::string loadError_;
  Resolver resolver_;
  std::atomic<uint64_t> generation_{1};
};

// "libvelkora": the engine and the controller operations.
NativeLibrary& EngineLibrary();
// "middleware": the marker callback.
NativeLibrary& MiddlewareLibrary();

// One entry point of a library, resolved on its first call and cached.
template <class Signature>
class EntryPoint;

template <class R, class... Args>
class EntryPoint<R(Args...)> {
 public:
  using Function = R (*)(Args...);

  constexpr EntryPoint(NativeLibrary& (*library)(), const char* name)
      : library_(library), name_(name) {}

  R operator()(Args... args) const { return Get()(args...); }

  Function Get() const {
    NativeLibrary& lib = library_();
    const uint64_t generation = lib.Generation();
    if (generation_.load(std::memory_order_acquire) != generation) {
      address_.store(lib.Resolve(name_), std::memory_order_relaxed);
      generation_.store(generation, std::memory_order_release);
    }
    return reinterpret_cast<Function>(address_.load(std::memory_order_relaxed));
  }
  const char* Name() const { return name_; }

 private:
  NativeLibrary& (*library_)();
  const char* name_;
  mutable std::atomic<void*> address_{nullptr};
  mutable std::atomic<uint64_t> generation_{0};
};

// ---------------------------------------------------------------------------------------
// The engine's entry points, named as the engine names them without the "velkora_" prefix.

namespace api {

#define VELKORA_ENTRY(Name, Signature) \
  inline EntryPoint<Signature> Name{&EngineLibrary, "velkora_" #Name};

// Runtime.
VELKORA_ENTRY(InitializeFromConfig, int32_t(const char*))
VELKORA_ENTRY(SetConfigValue, int32_t(const char*, const char*))
VELKORA_ENTRY(GetConfigValue, int32_t(const char*, char*, int32_t))
VELKORA_ENTRY(Run, int32_t())
VELKORA_ENTRY(Update, int32_t())
VELKORA_ENTRY(SyncUpdate, int32_t(ModulePtr))
VELKORA_ENTRY(WaitSyncUpdate, int32_t(ModulePtr))
VELKORA_ENTRY(Release, int32_t())
VELKORA_ENTRY(GetInstancesJson, int32_t(char*, int32_t))
VELKORA_ENTRY(GetExceptionMessage, void(ModulePtr, char*, int32_t))
VELKORA_ENTRY(GetExceptionType, int32_t(ModulePtr))
VELKORA_ENTRY(OnIssueTrackerUpdate, Connection(DataCallback))
VELKORA_ENTRY(OnIssueTrackerUpdateDisconnect, void(Connection))

// Module families.
VELKORA_ENTRY(CreateDepthSensor, int32_t(ModulePtr*))
VELKORA_ENTRY(DestroyDepthSensor, void(ModulePtr))
VELKORA_ENTRY(OnDepthSensorUpdate, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnDepthSensorUpdateDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(GetDepthSensorData, DataPtr(ModulePtr))
VELKORA_ENTRY(DestroyDepthSensorData, void(DataPtr))
VELKORA_ENTRY(AddDepthSensorDataRef, void(DataPtr))

VELKORA_ENTRY(CreateColorSensor, int32_t(ModulePtr*))
VELKORA_ENTRY(DestroyColorSensor, void(ModulePtr))
VELKORA_ENTRY(OnColorSensorUpdate, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnColorSensorUpdateDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(GetColorSensorData, DataPtr(ModulePtr))
VELKORA_ENTRY(DestroyColorSensorData, void(DataPtr))
VELKORA_ENTRY(AddColorSensorDataRef, void(DataPtr))

VELKORA_ENTRY(CreateUserTracker, int32_t(ModulePtr*))
VELKORA_ENTRY(DestroyUserTracker, void(ModulePtr))
VELKORA_ENTRY(OnUserTrackerUpdate, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnUserTrackerUpdateDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(UserTrackerOnNewUser, Connection(ModulePtr, UserCallback))
VELKORA_ENTRY(UserTrackerOnNewUserDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(UserTrackerOnLostUser, Connection(ModulePtr, UserCallback))
VELKORA_ENTRY(UserTrackerOnLostUserDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(GetUserTrackerData, DataPtr(ModulePtr))
VELKORA_ENTRY(DestroyUserTrackerData, void(DataPtr))
VELKORA_ENTRY(AddUserTrackerDataRef, void(DataPtr))
VELKORA_ENTRY(GetUserTrackerProcessingTime, float(ModulePtr))

VELKORA_ENTRY(CreateSkeletonTracker, int32_t(ModulePtr*))
VELKORA_ENTRY(DestroySkeletonTracker, void(ModulePtr))
VELKORA_ENTRY(OnSkeletonUpdate, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnSkeletonUpdateDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(OnNewUser, Connection(ModulePtr, ModuleUserCallback))
VELKORA_ENTRY(OnNewUserDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(OnLostUser, Connection(ModulePtr, ModuleUserCallback))
VELKORA_ENTRY(OnLostUserDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(GetSkeletonTrackerData, DataPtr(ModulePtr))
VELKORA_ENTRY(DestroySkeletonTrackerData, void(DataPtr))
VELKORA_ENTRY(AddSkeletonTrackerDataRef, void(DataPtr))
VELKORA_ENTRY(GetSkeletonTrackerProcessingTime, float(ModulePtr))

VELKORA_ENTRY(CreateHandTracker, int32_t(ModulePtr*))
VELKORA_ENTRY(DestroyHandTracker, void(ModulePtr))
VELKORA_ENTRY(OnHandTrackerUpdate, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnHandTrackerUpdateDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(ReceiveInnerHandTrackerData, void(ModulePtr, DataPtr*))
VELKORA_ENTRY(DestroyHandTrackerData, void(DataPtr))
VELKORA_ENTRY(AddHandTrackerDataRef, void(DataPtr))
VELKORA_ENTRY(GetHandTrackerProcessingTime, float(ModulePtr))

VELKORA_ENTRY(CreateGestureRecognizer, int32_t(ModulePtr*))
VELKORA_ENTRY(DestroyGestureRecognizer, void(ModulePtr))
VELKORA_ENTRY(OnNewGestures, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnNewGesturesDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(OnUsersStateChanged, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnUsersStateChangedDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(OnGesturesUpdate, Connection(ModulePtr, DataCallback))
VELKORA_ENTRY(OnGesturesUpdateDisconnect, void(ModulePtr, Connection))
VELKORA_ENTRY(DestroyGestureRecognizerData, void(DataPtr))
VELKORA_ENTRY(AddGestureRecognizerDataRef, void(DataPtr))
VELKORA_ENTRY(DestroyUsersStateChanges, void(DataPtr))
VELKORA_ENTRY(AddUsersStateChangesRef, void(DataPtr))
VELKORA_ENTRY(DestroyUsersStateData, void(DataPtr))
VELKORA_ENTRY(AddUsersStateDataRef, void(DataPtr))
VELKORA_ENTRY(GetGestureRecognizerProcessingTime, float(ModulePtr))

VELKORA_ENTRY(DestroyIssueTrackerData, void(DataPtr))
VELKORA_ENTRY(AddIssueTrackerDataRef, void(DataPtr))

// Frames.
#define VELKORA_FRAME_ENTRIES(Kind, Pixel)                             \
  VELKORA_ENTRY(Get##Kind##FrameRows, int32_t(DataPtr))                \
  VELKORA_ENTRY(Get##Kind##FrameCols, int32_t(DataPtr))                \
  VELKORA_ENTRY(Get##Kind##FrameID, uint64_t(DataPtr))                 \
  VELKORA_ENTRY(Get##Kind##FrameTimestamp, uint64_t(DataPtr))          \
  VELKORA_ENTRY(Get##Kind##FrameData, void*(DataPtr))                  \
  VELKORA_ENTRY(Get##Kind##FrameValueAtIndex, Pixel(DataPtr, int32_t)) \
  VELKORA_ENTRY(Get##Kind##FrameValue, Pixel(DataPtr, int32_t, int32_t))
VELKORA_FRAME_ENTRIES(Depth, uint16_t)
VELKORA_FRAME_ENTRIES(Color, Color3)
VELKORA_FRAME_ENTRIES(User, uint16_t)
#undef VELKORA_FRAME_ENTRIES
VELKORA_ENTRY(GetRgbFrameData, void*(DataPtr))

// Sensors and user frames.
VELKORA_ENTRY(GetDepthSensorOutputMode, void(ModulePtr, OutputModeRecord*))
VELKORA_ENTRY(GetColorSensorOutputMode, void(ModulePtr, OutputModeRecord*))
VELKORA_ENTRY(IsDepthSensorMirror, int32_t(ModulePtr))
VELKORA_ENTRY(SetDepthSensorMirror, void(ModulePtr, int32_t))
VELKORA_ENTRY(ConvertProjToRealCoordsXYZ, Vector3Record(ModulePtr, float, float, float))
VELKORA_ENTRY(ConvertProjToRealCoordsVector3, Vector3Record(ModulePtr, Vector3Record))
VELKORA_ENTRY(ConvertRealToProjCoordsXYZ, Vector3Record(ModulePtr, float, float, float))
VELKORA_ENTRY(ConvertRealToProjCoordsVector3, Vector3Record(ModulePtr, Vector3Record))
VELKORA_ENTRY(GetUserFrameNumUsers, int32_t(DataPtr))
VELKORA_ENTRY(GetUserFrameUser, void(DataPtr, int32_t, UserRecord*))
VELKORA_ENTRY(GetUserFrameFloor, void(DataPtr, Vector3Record*))
VELKORA_ENTRY(GetUserFrameFloorNormal, void(DataPtr, Vector3Record*))

// Skeleton tracker and skeletons.
VELKORA_ENTRY(IsAutoTracking, int32_t(ModulePtr))
VELKORA_ENTRY(SetAutoTracking, void(ModulePtr, int32_t))
VELKORA_ENTRY(IsTracking, int32_t(ModulePtr, int32_t))
VELKORA_ENTRY(StartTracking, void(ModulePtr, int32_t))
VELKORA_ENTRY(StopTracking, void(ModulePtr, int32_t))
VELKORA_ENTRY(SetNumActiveUsers, void(ModulePtr, int32_t))
VELKORA_ENTRY(GetNumUsers, int32_t(DataPtr))
VELKORA_ENTRY(GetSkeletonDataTimestamp, uint64_t(DataPtr))
VELKORA_ENTRY(GetSkeletonID, int32_t(DataPtr, int32_t))
VELKORA_ENTRY(GetSkeletonJoint, void(DataPtr, int32_t, int32_t, JointRecord*))

// Gestures and user states.
VELKORA_ENTRY(UserGesturesSetControlStatus, void(ModulePtr, int32_t))
VELKORA_ENTRY(GetUserGesturesTimestamp, uint64_t(DataPtr))
VELKORA_ENTRY(GetUserGesturesNumGestures, int32_t(DataPtr))
VELKORA_ENTRY(GetUserGesture, void(DataPtr, int32_t, GestureRecord*))
VELKORA_ENTRY(GetUsersStateChangesTimestamp, uint64_t(DataPtr))
VELKORA_ENTRY(GetNumUsersStateChanges, int32_t(DataPtr))
VELKORA_ENTRY(GetUserStateChange, void(DataPtr, int32_t, UserStateRecord*))
VELKORA_ENTRY(GetUsersGesturesStateTimestamp, uint64_t(DataPtr))
VELKORA_ENTRY(GetNumUsersGestures, int32_t(DataPtr))
VELKORA_ENTRY(GetUserStateData, void(DataPtr, int32_t, UserStateRecord*))
VELKORA_ENTRY(GetNumUserGestureState, int32_t(DataPtr, int32_t))
VELKORA_ENTRY(GetUserGestureState, void(DataPtr, int32_t, int32_t, GestureStateRecord*))

// Hands.
VELKORA_ENTRY(GetHandTrackerDataTimestamp, uint64_t(DataPtr))
VELKORA_ENTRY(HandTrackerGetNumUsers, int32_t(DataPtr))
VELKORA_ENTRY(HandTrackerGetUserHands,
              void(DataPtr, int32_t, int32_t*, HandContentRecord*, HandContentRecord*))

// Issues. The boolean results are one byte wide: only the low 8 bits of the register count.
VELKORA_ENTRY(GetOcclusionIssue, uint8_t(DataPtr, int32_t))
VELKORA_ENTRY(GetFrameBorderIssue, void(DataPtr, int32_t, uint8_t*, uint8_t*, uint8_t*))
VELKORA_ENTRY(GetSensorIssue, uint8_t(DataPtr, char*, int32_t))

// Controller operations exported by the engine library.
VELKORA_ENTRY(OnButtonUpdate, void(ButtonCallback))
VELKORA_ENTRY(OnControllerCalibration, void(ControllerCalibrationCallback))
VELKORA_ENTRY(doBLEScanning, void())
VELKORA_ENTRY(getStickPosition, void(float*, float*))
VELKORA_ENTRY(Recenter, void(int32_t, float, float))

#undef VELKORA_ENTRY

// The marker library's one entry point.
inline EntryPoint<void(MarkerCallback)> OnMarkerUpdate{&MiddlewareLibrary,
                                                       "velkora_OnMarkerUpdate"};

}  // namespace api

// Raises the error class of an engine result code (code 0 returns normally).
void Check(int32_t code);

// Text written by the engine into a buffer of the given capacity, up to its first NUL.
std::string BufferText(const char* buffer, size_t capacity);

}  // namespace velkora::native
