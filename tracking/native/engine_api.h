#pragma once
// The one description of the native tracking engine's C interface: the records that cross
// the boundary (with their layout checks), the callback signatures, the text buffer sizes
// and every entry point with its signature. The binding (binding.h) resolves these entry
// points by name; an engine library implements them with exactly these signatures.
//
// Entry points come as lists X(Name, Signature): the exported symbol is "velkora_" + Name,
// and the signature names the types below. A list is expanded inside namespace
// velkora::native by defining X, for instance to declare the C functions an engine exports:
//   #define DECLARE(Name, Signature) std::type_identity_t<Signature> velkora_##Name;
//   extern "C" { VELKORA_ENGINE_ENTRY_POINTS(DECLARE) }
//
// Handles: module and data handles are opaque pointers (null: none); connection handles are
// unsigned 64-bit numbers (0: none). Result codes: 0 OK, 1 exception, 2 terminate, 3 bad
// config value, 4 config not found, 5 module not found, 7 module not initialised, 8 module
// not started. Boolean results of 32 bits are true when non-zero; one-byte results and
// flags count only their low 8 bits.

#include <cstddef>
#include <cstdint>

#include "tracking/model/types.h"

namespace velkora::native {

// ---------------------------------------------------------------------------------------
// Records, little-endian with natural alignment, exactly as the engine lays them out.
// Colour pixels are velkora::Color3 (blue, green, red; 3 bytes).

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
  float x, y;     // x = -1: the hand is not tracked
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

// Text buffer capacities the binding hands to the engine, in characters.
inline constexpr int32_t kConfigValueBufferSize = 256;
inline constexpr int32_t kInstancesJsonBufferSize = 36000;
inline constexpr int32_t kExceptionMessageBufferSize = 1024;
inline constexpr int32_t kSensorIssueBufferSize = 256;

// Handles as they cross the boundary.
using ModulePtr = void*;
using DataPtr = void*;
using Connection = uint64_t;

// Callbacks the engine calls (all return nothing). They run inside the update call that
// fired them and must not let an exception out.
using DataCallback = void (*)(DataPtr data);
using UserCallback = void (*)(int32_t userID);
using ModuleUserCallback = void (*)(ModulePtr module, int32_t userID);
using ButtonCallback = void (*)(int32_t buttonID, int32_t eventID);
using ControllerCalibrationCallback = void (*)(int32_t handID, float progress);
using MarkerCallback = void (*)(float* values, int32_t length);

}  // namespace velkora::native

// ---------------------------------------------------------------------------------------
// Entry points of the engine library, "libvelkora".

// Runtime: configuration, running, updates (callbacks fire inside them), errors, issues.
#define VELKORA_RUNTIME_ENTRY_POINTS(X)                                            \
  X(InitializeFromConfig, int32_t(const char* config))                             \
  X(SetConfigValue, int32_t(const char* key, const char* value))                   \
  X(GetConfigValue, int32_t(const char* key, char* buffer, int32_t bufferSize))    \
  X(Run, int32_t())                                                                \
  X(Update, int32_t())                                                             \
  X(SyncUpdate, int32_t(ModulePtr module))                                         \
  X(WaitSyncUpdate, int32_t(ModulePtr module))                                     \
  X(Release, int32_t())                                                            \
  X(GetInstancesJson, int32_t(char* buffer, int32_t bufferSize))                   \
  X(GetExceptionMessage, void(ModulePtr module, char* buffer, int32_t bufferSize)) \
  X(GetExceptionType, int32_t(ModulePtr module))                                   \
  X(OnIssueTrackerUpdate, Connection(DataCallback cb))                             \
  X(OnIssueTrackerUpdateDisconnect, void(Connection connection))

// One module family: create, destroy, its update callback, its latest data and references.
#define VELKORA_MODULE_ENTRY_POINTS(X, Create, Destroy, On, OnDisconnect) \
  X(Create, int32_t(ModulePtr* out))                                      \
  X(Destroy, void(ModulePtr module))                                      \
  X(On, Connection(ModulePtr module, DataCallback cb))                    \
  X(OnDisconnect, void(ModulePtr module, Connection connection))

#define VELKORA_USER_EVENT_ENTRY_POINTS(X, On, OnDisconnect, Callback) \
  X(On, Connection(ModulePtr module, Callback cb))                     \
  X(OnDisconnect, void(ModulePtr module, Connection connection))

#define VELKORA_DATA_REF_ENTRY_POINTS(X, Destroy, AddRef) \
  X(Destroy, void(DataPtr data))                          \
  X(AddRef, void(DataPtr data))

#define VELKORA_MODULE_FAMILIES_ENTRY_POINTS(X)                                                    \
  VELKORA_MODULE_ENTRY_POINTS(X, CreateDepthSensor, DestroyDepthSensor, OnDepthSensorUpdate,       \
                              OnDepthSensorUpdateDisconnect)                                       \
  X(GetDepthSensorData, DataPtr(ModulePtr module))                                                 \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyDepthSensorData, AddDepthSensorDataRef)                  \
                                                                                                   \
  VELKORA_MODULE_ENTRY_POINTS(X, CreateColorSensor, DestroyColorSensor, OnColorSensorUpdate,       \
                              OnColorSensorUpdateDisconnect)                                       \
  X(GetColorSensorData, DataPtr(ModulePtr module))                                                 \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyColorSensorData, AddColorSensorDataRef)                  \
                                                                                                   \
  VELKORA_MODULE_ENTRY_POINTS(X, CreateUserTracker, DestroyUserTracker, OnUserTrackerUpdate,       \
                              OnUserTrackerUpdateDisconnect)                                       \
  VELKORA_USER_EVENT_ENTRY_POINTS(X, UserTrackerOnNewUser, UserTrackerOnNewUserDisconnect,         \
                                  UserCallback)                                                    \
  VELKORA_USER_EVENT_ENTRY_POINTS(X, UserTrackerOnLostUser, UserTrackerOnLostUserDisconnect,       \
                                  UserCallback)                                                    \
  X(GetUserTrackerData, DataPtr(ModulePtr module))                                                 \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyUserTrackerData, AddUserTrackerDataRef)                  \
  X(GetUserTrackerProcessingTime, float(ModulePtr module))                                         \
                                                                                                   \
  VELKORA_MODULE_ENTRY_POINTS(X, CreateSkeletonTracker, DestroySkeletonTracker, OnSkeletonUpdate,  \
                              OnSkeletonUpdateDisconnect)                                          \
  VELKORA_USER_EVENT_ENTRY_POINTS(X, OnNewUser, OnNewUserDisconnect, ModuleUserCallback)           \
  VELKORA_USER_EVENT_ENTRY_POINTS(X, OnLostUser, OnLostUserDisconnect, ModuleUserCallback)         \
  X(GetSkeletonTrackerData, DataPtr(ModulePtr module))                                             \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroySkeletonTrackerData, AddSkeletonTrackerDataRef)          \
  X(GetSkeletonTrackerProcessingTime, float(ModulePtr module))                                     \
                                                                                                   \
  VELKORA_MODULE_ENTRY_POINTS(X, CreateHandTracker, DestroyHandTracker, OnHandTrackerUpdate,       \
                              OnHandTrackerUpdateDisconnect)                                       \
  X(ReceiveInnerHandTrackerData, void(ModulePtr module, DataPtr * out))                            \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyHandTrackerData, AddHandTrackerDataRef)                  \
  X(GetHandTrackerProcessingTime, float(ModulePtr module))                                         \
                                                                                                   \
  VELKORA_MODULE_ENTRY_POINTS(X, CreateGestureRecognizer, DestroyGestureRecognizer, OnNewGestures, \
                              OnNewGesturesDisconnect)                                             \
  X(OnUsersStateChanged, Connection(ModulePtr module, DataCallback cb))                            \
  X(OnUsersStateChangedDisconnect, void(ModulePtr module, Connection connection))                  \
  X(OnGesturesUpdate, Connection(ModulePtr module, DataCallback cb))                               \
  X(OnGesturesUpdateDisconnect, void(ModulePtr module, Connection connection))                     \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyGestureRecognizerData, AddGestureRecognizerDataRef)      \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyUsersStateChanges, AddUsersStateChangesRef)              \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyUsersStateData, AddUsersStateDataRef)                    \
  X(GetGestureRecognizerProcessingTime, float(ModulePtr module))                                   \
                                                                                                   \
  VELKORA_DATA_REF_ENTRY_POINTS(X, DestroyIssueTrackerData, AddIssueTrackerDataRef)

// Depth, colour and user-label frames: size, id, timestamp (microseconds), the pixel array
// and single pixels (by index, or by column x and row y).
#define VELKORA_FRAME_KIND_ENTRY_POINTS(X, Kind, Pixel)               \
  X(Get##Kind##FrameRows, int32_t(DataPtr data))                      \
  X(Get##Kind##FrameCols, int32_t(DataPtr data))                      \
  X(Get##Kind##FrameID, uint64_t(DataPtr data))                       \
  X(Get##Kind##FrameTimestamp, uint64_t(DataPtr data))                \
  X(Get##Kind##FrameData, void*(DataPtr data))                        \
  X(Get##Kind##FrameValueAtIndex, Pixel(DataPtr data, int32_t index)) \
  X(Get##Kind##FrameValue, Pixel(DataPtr data, int32_t x, int32_t y))

#define VELKORA_FRAME_ENTRY_POINTS(X)                 \
  VELKORA_FRAME_KIND_ENTRY_POINTS(X, Depth, uint16_t) \
  VELKORA_FRAME_KIND_ENTRY_POINTS(X, Color, Color3)   \
  VELKORA_FRAME_KIND_ENTRY_POINTS(X, User, uint16_t)  \
  X(GetRgbFrameData, void*(DataPtr data))

// Sensors (output mode, mirroring, coordinate conversion) and user frames (users, floor).
#define VELKORA_SENSOR_ENTRY_POINTS(X)                                                      \
  X(GetDepthSensorOutputMode, void(ModulePtr module, OutputModeRecord * out))               \
  X(GetColorSensorOutputMode, void(ModulePtr module, OutputModeRecord * out))               \
  X(IsDepthSensorMirror, int32_t(ModulePtr module))                                         \
  X(SetDepthSensorMirror, void(ModulePtr module, int32_t on))                               \
  X(ConvertProjToRealCoordsXYZ, Vector3Record(ModulePtr module, float x, float y, float z)) \
  X(ConvertProjToRealCoordsVector3, Vector3Record(ModulePtr module, Vector3Record p))       \
  X(ConvertRealToProjCoordsXYZ, Vector3Record(ModulePtr module, float x, float y, float z)) \
  X(ConvertRealToProjCoordsVector3, Vector3Record(ModulePtr module, Vector3Record p))       \
  X(GetUserFrameNumUsers, int32_t(DataPtr data))                                            \
  X(GetUserFrameUser, void(DataPtr data, int32_t index, UserRecord * out))                  \
  X(GetUserFrameFloor, void(DataPtr data, Vector3Record * out))                             \
  X(GetUserFrameFloorNormal, void(DataPtr data, Vector3Record * out))

// Skeleton tracking and skeletons.
#define VELKORA_SKELETON_ENTRY_POINTS(X)                      \
  X(IsAutoTracking, int32_t(ModulePtr module))                \
  X(SetAutoTracking, void(ModulePtr module, int32_t on))      \
  X(IsTracking, int32_t(ModulePtr module, int32_t userId))    \
  X(StartTracking, void(ModulePtr module, int32_t userId))    \
  X(StopTracking, void(ModulePtr module, int32_t userId))     \
  X(SetNumActiveUsers, void(ModulePtr module, int32_t count)) \
  X(GetNumUsers, int32_t(DataPtr data))                       \
  X(GetSkeletonDataTimestamp, uint64_t(DataPtr data))         \
  X(GetSkeletonID, int32_t(DataPtr data, int32_t index))      \
  X(GetSkeletonJoint, void(DataPtr data, int32_t index, int32_t jointId, JointRecord * out))

// Gestures and user states.
#define VELKORA_GESTURE_ENTRY_POINTS(X)                                             \
  X(UserGesturesSetControlStatus, void(ModulePtr module, int32_t on))               \
  X(GetUserGesturesTimestamp, uint64_t(DataPtr data))                               \
  X(GetUserGesturesNumGestures, int32_t(DataPtr data))                              \
  X(GetUserGesture, void(DataPtr data, int32_t index, GestureRecord * out))         \
  X(GetUsersStateChangesTimestamp, uint64_t(DataPtr data))                          \
  X(GetNumUsersStateChanges, int32_t(DataPtr data))                                 \
  X(GetUserStateChange, void(DataPtr data, int32_t index, UserStateRecord * out))   \
  X(GetUsersGesturesStateTimestamp, uint64_t(DataPtr data))                         \
  X(GetNumUsersGestures, int32_t(DataPtr data))                                     \
  X(GetUserStateData, void(DataPtr data, int32_t userIndex, UserStateRecord * out)) \
  X(GetNumUserGestureState, int32_t(DataPtr data, int32_t userIndex))               \
  X(GetUserGestureState,                                                            \
    void(DataPtr data, int32_t userIndex, int32_t index, GestureStateRecord * out))

// Hands, and issues (the one-byte results count only their low 8 bits).
#define VELKORA_HAND_AND_ISSUE_ENTRY_POINTS(X)                                          \
  X(GetHandTrackerDataTimestamp, uint64_t(DataPtr data))                                \
  X(HandTrackerGetNumUsers, int32_t(DataPtr data))                                      \
  X(HandTrackerGetUserHands, void(DataPtr data, int32_t index, int32_t * userId,        \
                                  HandContentRecord * left, HandContentRecord * right)) \
  X(GetOcclusionIssue, uint8_t(DataPtr data, int32_t userId))                           \
  X(GetFrameBorderIssue,                                                                \
    void(DataPtr data, int32_t userId, uint8_t * left, uint8_t * right, uint8_t * top)) \
  X(GetSensorIssue, uint8_t(DataPtr data, char* buffer, int32_t bufferSize))

// The controller operations the engine library exports: callbacks are delivered inside the
// engine's update, on the thread that calls it.
#define VELKORA_CONTROLLER_ENTRY_POINTS(X)                                 \
  X(OnButtonUpdate, void(ButtonCallback callback))                         \
  X(OnControllerCalibration, void(ControllerCalibrationCallback callback)) \
  X(doBLEScanning, void())                                                 \
  X(getStickPosition, void(float* x, float* y))                            \
  X(Recenter, void(int32_t userId, float sensorRotationAngle, float yAngle))

// Every entry point of the engine library.
#define VELKORA_ENGINE_ENTRY_POINTS(X)    \
  VELKORA_RUNTIME_ENTRY_POINTS(X)         \
  VELKORA_MODULE_FAMILIES_ENTRY_POINTS(X) \
  VELKORA_FRAME_ENTRY_POINTS(X)           \
  VELKORA_SENSOR_ENTRY_POINTS(X)          \
  VELKORA_SKELETON_ENTRY_POINTS(X)        \
  VELKORA_GESTURE_ENTRY_POINTS(X)         \
  VELKORA_HAND_AND_ISSUE_ENTRY_POINTS(X)  \
  VELKORA_CONTROLLER_ENTRY_POINTS(X)

// The marker library, "middleware": its one entry point.
#define VELKORA_MIDDLEWARE_ENTRY_POINTS(X) X(OnMarkerUpdate, void(MarkerCallback callback))
