#pragma once
// The C entry points of the simulated tracking engine (libvelkora.so) and of the marker
// library (libmiddleware.so), as this simulator exports them.
//
// Handles: module and data handles are opaque pointers (0 = none); connection handles are
// unsigned 64-bit numbers. Result codes: 0 OK, 1 exception, 2 terminate, 3 bad config value,
// 4 config not found, 5 module not found, 7 module not initialised, 8 module not started.
//
// What the simulator plays
// ------------------------
// One virtual sensor (640 x 480, 30 frames per second, horizontal field of view 1.02 rad,
// 900 mm above the floor) and, by default, one person of 1750 mm who walks in, stands,
// holds a T-pose for 3 s and then stands ("walkin 2; stand 1; tpose 3; stand").
//
// Choosing people and motion: velkora_InitializeFromConfig applies "key=value" lines (one
// per line, '#' starts a comment) from, in this order,
//   1. the file named by the environment variable VELKORA_SIM_CONFIG,
//   2. the text of the environment variable VELKORA_SIM_CONFIG_TEXT,
//   3. the config text passed to velkora_InitializeFromConfig,
// each line exactly as velkora_SetConfigValue(key, value) would. A test that wants its own
// person writes for example
//   Simulator.Mode=stepped
//   Simulator.People=0
//   Simulator.Person.1.Height=1800
//   Simulator.Person.1.Script=walkin 2 0 2200; tpose
// into a file and sets VELKORA_SIM_CONFIG to it before the runtime initialises; the same
// keys can also be set at any time later through velkora_SetConfigValue.
//
// "Simulator." keys (values are text; a bad value gives code 3, an unknown key code 4):
//   Simulator.Mode            stepped | realtime (default). Stepped: every update makes
//                             exactly one new frame (1/30 s of simulated time). Realtime: at
//                             most one frame per update, at 30 Hz of wall time;
//                             velkora_WaitSyncUpdate sleeps until the next frame is due.
//   Simulator.People          0..6: replaces everybody by that many default people
//                             (ids 1..n, standing in view in rows of three, 2500 mm and
//                             3500 mm away).
//   Simulator.SensorHeight    100..3000 mm above the floor.
//   Simulator.SensorTilt      -45..45 degrees, positive looks down.
//   Simulator.CameraJoint     0 | 1: report joint slot 0 (the headset on the head).
//   Simulator.Mirror          0 | 1: mirrored images (also velkora_SetDepthSensorMirror).
//   Simulator.Disconnected    0 | 1: a simulated sensor disconnect: no frames, and the issue
//                             data carries the sensor issue "SensorDisconnected".
//   Simulator.RunResult       result code velkora_Run returns (default 0).
//   Simulator.DepthSensorCreateResult  result code velkora_CreateDepthSensor returns.
//   Simulator.Person.<id>.Present   0 | 1 (1 adds the person if missing; at most 6).
//   Simulator.Person.<id>.Height    500..2500 mm (the person keeps its place).
//   Simulator.Person.<id>.Script    a motion script, grammar in sim/body/body.h
//                                   (walkin, walkout, goto, stand, tpose, calib, punch,
//                                   swing, wave, swipe, border, loop).
//   Simulator.Person.<id>.Position  x,z: place the person at once (mm, floor frame).
//   Simulator.Person.<id>.LeftHand / RightHand / Torso  x,y,z in sensor space (mm): a live
//                                   target that overrides the script; empty clears it.
//   Simulator.Person.<id>.LeftGrip / RightGrip  0..1 (fist from 0.5: hand click); empty
//                                   gives the grip back to the script.
//   Simulator.Controller.Present    0 | 1: whether a controller answers the scan.
//   Simulator.Controller.Hand       left | right: the hand the controller calibrates.
//   Simulator.Controller.Calibrate  [left|right]: runs a calibration (0..100 % in steps of
//                                   10, one step per update).
//   Simulator.Controller.Press / Release / Click  1 | 2 | 4 | 8: queues button events
//                                   (event 2 pressed, 1 released).
//   Simulator.Controller.Stick      x,y in -1..1.
// Read-only keys (velkora_GetConfigValue): Simulator.Time, Simulator.Frame,
// Simulator.Person.<id>.Activity, Simulator.Controller.LastRecenter ("id,angle,yaw").
// Keys under "Cookies." persist across runs in velkora-cookies.json in the config folder
// ($CASTLE_REACH_CONFIG_DIR, else $XDG_CONFIG_HOME/castle-reach, else
// $HOME/.config/castle-reach), written atomically; any other key is kept for the run.
//
// Controller callbacks are queued and delivered inside the next velkora_Update (or sync
// update) on the calling thread. velkora_doBLEScanning starts a calibration run.
//
// Simulator-only counters (velkorasim_GetCounter): "liveDataItems" (data items alive,
// including the engine's own latest items until velkora_Release), "registeredCallbacks",
// "liveModules", "addRefCalls", "releaseCalls", "addRef.<Kind>", "release.<Kind>" (Kind:
// Depth, Color, User, Skeleton, Hand, Gestures, StateChanges, GestureStates, Issues),
// "connectCalls", "disconnectCalls", "callbacksFired", "badHandleCalls",
// "destroyedWithCallbacks" (callbacks still registered when their module was destroyed),
// "recenterCalls". velkorasim_ResetCounters zeroes the call counters.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VELKORA_EXPORT __attribute__((visibility("default")))

typedef void* velkora_module;
typedef void* velkora_data;
typedef uint64_t velkora_connection;

typedef struct {
  float x, y, z;
} velkora_Vector3;
typedef struct {
  int32_t fps, xres, yres;
  float hfov;
} velkora_OutputMode;
typedef struct {
  uint8_t blue, green, red;
} velkora_Color3;
typedef struct {
  int32_t type;
  float confidence;
  float real[3];
  float proj[3];
  float orientation[9];  // row-major; columns are the joint's local axes
} velkora_Joint;
typedef struct {
  int32_t id;
  float proj[3];
  float real[3];
  float top, bottom, left, right;
  float occlusion;
} velkora_User;
typedef struct {
  float x, y;
  uint8_t click;
  uint8_t padding[3];
  int32_t pressure;
  float xReal, yReal, zReal;
} velkora_HandContent;
typedef struct {
  int32_t userID, type;
} velkora_Gesture;
typedef struct {
  int32_t userId, userStateType;
} velkora_UserState;
typedef struct {
  int32_t type, progress;
} velkora_GestureState;

typedef void (*velkora_DataCallback)(velkora_data data);
typedef void (*velkora_UserCallback)(int32_t userId);
typedef void (*velkora_ModuleUserCallback)(velkora_module module, int32_t userId);
typedef void (*velkora_ButtonCallback)(int32_t buttonId, int32_t eventId);
typedef void (*velkora_ControllerCalibrationCallback)(int32_t handId, float progress);
typedef void (*velkora_MarkerCallback)(float* values, int32_t length);

// Runtime.
VELKORA_EXPORT int32_t velkora_InitializeFromConfig(const char* config);
VELKORA_EXPORT int32_t velkora_SetConfigValue(const char* key, const char* value);
VELKORA_EXPORT int32_t velkora_GetConfigValue(const char* key, char* buffer, int32_t bufferSize);
VELKORA_EXPORT int32_t velkora_Run(void);
VELKORA_EXPORT int32_t velkora_Update(void);
VELKORA_EXPORT int32_t velkora_SyncUpdate(velkora_module module);
VELKORA_EXPORT int32_t velkora_WaitSyncUpdate(velkora_module module);
VELKORA_EXPORT int32_t velkora_Release(void);
VELKORA_EXPORT int32_t velkora_GetInstancesJson(char* buffer, int32_t bufferSize);
VELKORA_EXPORT void velkora_GetExceptionMessage(velkora_module module, char* buffer,
                                                int32_t bufferSize);
VELKORA_EXPORT int32_t velkora_GetExceptionType(velkora_module module);
VELKORA_EXPORT velkora_connection velkora_OnIssueTrackerUpdate(velkora_DataCallback callback);
VELKORA_EXPORT void velkora_OnIssueTrackerUpdateDisconnect(velkora_connection connection);

// Module families.
#define VELKORA_DATA_MODULE(Create, Destroy, On, OnDisconnect)                                    \
  VELKORA_EXPORT int32_t velkora_##Create(velkora_module* out);                                   \
  VELKORA_EXPORT void velkora_##Destroy(velkora_module module);                                   \
  VELKORA_EXPORT velkora_connection velkora_##On(velkora_module module, velkora_DataCallback cb); \
  VELKORA_EXPORT void velkora_##OnDisconnect(velkora_module module, velkora_connection connection);

VELKORA_DATA_MODULE(CreateDepthSensor, DestroyDepthSensor, OnDepthSensorUpdate,
                    OnDepthSensorUpdateDisconnect)
VELKORA_DATA_MODULE(CreateColorSensor, DestroyColorSensor, OnColorSensorUpdate,
                    OnColorSensorUpdateDisconnect)
VELKORA_DATA_MODULE(CreateUserTracker, DestroyUserTracker, OnUserTrackerUpdate,
                    OnUserTrackerUpdateDisconnect)
VELKORA_DATA_MODULE(CreateSkeletonTracker, DestroySkeletonTracker, OnSkeletonUpdate,
                    OnSkeletonUpdateDisconnect)
VELKORA_DATA_MODULE(CreateHandTracker, DestroyHandTracker, OnHandTrackerUpdate,
                    OnHandTrackerUpdateDisconnect)
VELKORA_DATA_MODULE(CreateGestureRecognizer, DestroyGestureRecognizer, OnNewGestures,
                    OnNewGesturesDisconnect)
#undef VELKORA_DATA_MODULE

VELKORA_EXPORT velkora_connection velkora_UserTrackerOnNewUser(velkora_module module,
                                                               velkora_UserCallback cb);
VELKORA_EXPORT void velkora_UserTrackerOnNewUserDisconnect(velkora_module module,
                                                           velkora_connection connection);
VELKORA_EXPORT velkora_connection velkora_UserTrackerOnLostUser(velkora_module module,
                                                                velkora_UserCallback cb);
VELKORA_EXPORT void velkora_UserTrackerOnLostUserDisconnect(velkora_module module,
                                                            velkora_connection connection);
VELKORA_EXPORT velkora_connection velkora_OnNewUser(velkora_module module,
                                                    velkora_ModuleUserCallback cb);
VELKORA_EXPORT void velkora_OnNewUserDisconnect(velkora_module module,
                                                velkora_connection connection);
VELKORA_EXPORT velkora_connection velkora_OnLostUser(velkora_module module,
                                                     velkora_ModuleUserCallback cb);
VELKORA_EXPORT void velkora_OnLostUserDisconnect(velkora_module module,
                                                 velkora_connection connection);
VELKORA_EXPORT velkora_connection velkora_OnUsersStateChanged(velkora_module module,
                                                              velkora_DataCallback cb);
VELKORA_EXPORT void velkora_OnUsersStateChangedDisconnect(velkora_module module,
                                                          velkora_connection connection);
VELKORA_EXPORT velkora_connection velkora_OnGesturesUpdate(velkora_module module,
                                                           velkora_DataCallback cb);
VELKORA_EXPORT void velkora_OnGesturesUpdateDisconnect(velkora_module module,
                                                       velkora_connection connection);

// Latest data, references.
VELKORA_EXPORT velkora_data velkora_GetDepthSensorData(velkora_module module);
VELKORA_EXPORT velkora_data velkora_GetColorSensorData(velkora_module module);
VELKORA_EXPORT velkora_data velkora_GetUserTrackerData(velkora_module module);
VELKORA_EXPORT velkora_data velkora_GetSkeletonTrackerData(velkora_module module);
VELKORA_EXPORT void velkora_ReceiveInnerHandTrackerData(velkora_module module, velkora_data* out);
VELKORA_EXPORT void velkora_DestroyDepthSensorData(velkora_data data);
VELKORA_EXPORT void velkora_AddDepthSensorDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyColorSensorData(velkora_data data);
VELKORA_EXPORT void velkora_AddColorSensorDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyUserTrackerData(velkora_data data);
VELKORA_EXPORT void velkora_AddUserTrackerDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroySkeletonTrackerData(velkora_data data);
VELKORA_EXPORT void velkora_AddSkeletonTrackerDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyHandTrackerData(velkora_data data);
VELKORA_EXPORT void velkora_AddHandTrackerDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyGestureRecognizerData(velkora_data data);
VELKORA_EXPORT void velkora_AddGestureRecognizerDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyUsersStateChanges(velkora_data data);
VELKORA_EXPORT void velkora_AddUsersStateChangesRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyUsersStateData(velkora_data data);
VELKORA_EXPORT void velkora_AddUsersStateDataRef(velkora_data data);
VELKORA_EXPORT void velkora_DestroyIssueTrackerData(velkora_data data);
VELKORA_EXPORT void velkora_AddIssueTrackerDataRef(velkora_data data);

// Processing times (milliseconds spent producing the last item).
VELKORA_EXPORT float velkora_GetUserTrackerProcessingTime(velkora_module module);
VELKORA_EXPORT float velkora_GetSkeletonTrackerProcessingTime(velkora_module module);
VELKORA_EXPORT float velkora_GetHandTrackerProcessingTime(velkora_module module);
VELKORA_EXPORT float velkora_GetGestureRecognizerProcessingTime(velkora_module module);

// Frames.
#define VELKORA_FRAME(Kind, Pixel)                                                             \
  VELKORA_EXPORT int32_t velkora_Get##Kind##FrameRows(velkora_data data);                      \
  VELKORA_EXPORT int32_t velkora_Get##Kind##FrameCols(velkora_data data);                      \
  VELKORA_EXPORT uint64_t velkora_Get##Kind##FrameID(velkora_data data);                       \
  VELKORA_EXPORT uint64_t velkora_Get##Kind##FrameTimestamp(velkora_data data);                \
  VELKORA_EXPORT void* velkora_Get##Kind##FrameData(velkora_data data);                        \
  VELKORA_EXPORT Pixel velkora_Get##Kind##FrameValueAtIndex(velkora_data data, int32_t index); \
  VELKORA_EXPORT Pixel velkora_Get##Kind##FrameValue(velkora_data data, int32_t x, int32_t y);
VELKORA_FRAME(Depth, uint16_t)
VELKORA_FRAME(Color, velkora_Color3)
VELKORA_FRAME(User, uint16_t)
#undef VELKORA_FRAME
VELKORA_EXPORT void* velkora_GetRgbFrameData(velkora_data data);

// Sensors.
VELKORA_EXPORT void velkora_GetDepthSensorOutputMode(velkora_module module,
                                                     velkora_OutputMode* out);
VELKORA_EXPORT void velkora_GetColorSensorOutputMode(velkora_module module,
                                                     velkora_OutputMode* out);
VELKORA_EXPORT int32_t velkora_IsDepthSensorMirror(velkora_module module);
VELKORA_EXPORT void velkora_SetDepthSensorMirror(velkora_module module, int32_t on);
VELKORA_EXPORT velkora_Vector3 velkora_ConvertProjToRealCoordsXYZ(velkora_module module, float x,
                                                                  float y, float z);
VELKORA_EXPORT velkora_Vector3 velkora_ConvertProjToRealCoordsVector3(velkora_module module,
                                                                      velkora_Vector3 p);
VELKORA_EXPORT velkora_Vector3 velkora_ConvertRealToProjCoordsXYZ(velkora_module module, float x,
                                                                  float y, float z);
VELKORA_EXPORT velkora_Vector3 velkora_ConvertRealToProjCoordsVector3(velkora_module module,
                                                                      velkora_Vector3 p);

// User frames.
VELKORA_EXPORT int32_t velkora_GetUserFrameNumUsers(velkora_data data);
VELKORA_EXPORT void velkora_GetUserFrameUser(velkora_data data, int32_t index, velkora_User* out);
VELKORA_EXPORT void velkora_GetUserFrameFloor(velkora_data data, velkora_Vector3* out);
VELKORA_EXPORT void velkora_GetUserFrameFloorNormal(velkora_data data, velkora_Vector3* out);

// Skeleton tracker and skeletons.
VELKORA_EXPORT int32_t velkora_IsAutoTracking(velkora_module module);
VELKORA_EXPORT void velkora_SetAutoTracking(velkora_module module, int32_t on);
VELKORA_EXPORT int32_t velkora_IsTracking(velkora_module module, int32_t userId);
VELKORA_EXPORT void velkora_StartTracking(velkora_module module, int32_t userId);
VELKORA_EXPORT void velkora_StopTracking(velkora_module module, int32_t userId);
VELKORA_EXPORT void velkora_SetNumActiveUsers(velkora_module module, int32_t count);
VELKORA_EXPORT int32_t velkora_GetNumUsers(velkora_data data);
VELKORA_EXPORT uint64_t velkora_GetSkeletonDataTimestamp(velkora_data data);
VELKORA_EXPORT int32_t velkora_GetSkeletonID(velkora_data data, int32_t index);
VELKORA_EXPORT void velkora_GetSkeletonJoint(velkora_data data, int32_t index, int32_t jointId,
                                             velkora_Joint* out);

// Gestures.
VELKORA_EXPORT void velkora_UserGesturesSetControlStatus(velkora_module module, int32_t on);
VELKORA_EXPORT uint64_t velkora_GetUserGesturesTimestamp(velkora_data data);
VELKORA_EXPORT int32_t velkora_GetUserGesturesNumGestures(velkora_data data);
VELKORA_EXPORT void velkora_GetUserGesture(velkora_data data, int32_t index, velkora_Gesture* out);
VELKORA_EXPORT uint64_t velkora_GetUsersStateChangesTimestamp(velkora_data data);
VELKORA_EXPORT int32_t velkora_GetNumUsersStateChanges(velkora_data data);
VELKORA_EXPORT void velkora_GetUserStateChange(velkora_data data, int32_t index,
                                               velkora_UserState* out);
VELKORA_EXPORT uint64_t velkora_GetUsersGesturesStateTimestamp(velkora_data data);
VELKORA_EXPORT int32_t velkora_GetNumUsersGestures(velkora_data data);
VELKORA_EXPORT void velkora_GetUserStateData(velkora_data data, int32_t userIndex,
                                             velkora_UserState* out);
VELKORA_EXPORT int32_t velkora_GetNumUserGestureState(velkora_data data, int32_t userIndex);
VELKORA_EXPORT void velkora_GetUserGestureState(velkora_data data, int32_t userIndex, int32_t index,
                                                velkora_GestureState* out);

// Hands.
VELKORA_EXPORT uint64_t velkora_GetHandTrackerDataTimestamp(velkora_data data);
VELKORA_EXPORT int32_t velkora_HandTrackerGetNumUsers(velkora_data data);
VELKORA_EXPORT void velkora_HandTrackerGetUserHands(velkora_data data, int32_t index,
                                                    int32_t* userId, velkora_HandContent* left,
                                                    velkora_HandContent* right);

// Issues.
VELKORA_EXPORT uint8_t velkora_GetOcclusionIssue(velkora_data data, int32_t userId);
VELKORA_EXPORT void velkora_GetFrameBorderIssue(velkora_data data, int32_t userId, uint8_t* left,
                                                uint8_t* right, uint8_t* top);
VELKORA_EXPORT uint8_t velkora_GetSensorIssue(velkora_data data, char* buffer, int32_t bufferSize);

// Controller.
VELKORA_EXPORT void velkora_OnButtonUpdate(velkora_ButtonCallback callback);
VELKORA_EXPORT void velkora_OnControllerCalibration(velkora_ControllerCalibrationCallback callback);
VELKORA_EXPORT void velkora_doBLEScanning(void);
VELKORA_EXPORT void velkora_getStickPosition(float* x, float* y);
VELKORA_EXPORT void velkora_Recenter(int32_t userId, float sensorRotationAngle, float yAngle);

// Simulator only: counters for tests (see README.md for the names).
VELKORA_EXPORT int64_t velkorasim_GetCounter(const char* name);
VELKORA_EXPORT int64_t velkorasim_GetLiveDataItems(void);
VELKORA_EXPORT int64_t velkorasim_GetRegisteredCallbacks(void);
VELKORA_EXPORT void velkorasim_ResetCounters(void);

// libmiddleware.so.
VELKORA_EXPORT void velkora_OnMarkerUpdate(velkora_MarkerCallback callback);
VELKORA_EXPORT void velkorasim_EmitMarker(const float* values, int32_t length);

#ifdef __cplusplus
}
#endif
