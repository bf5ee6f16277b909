#pragma once
// The C entry points of the simulated tracking engine (libvelkora.so) and of the marker
// library (libmiddleware.so): every entry point of tracking/native/engine_api.h, with the
// signatures written there, and a few of the simulator's own for tests.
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
//   Simulator.Mode            stepped | realtime (default). Stepped: the simulation follows
//                             the caller's clock: every update advances it by
//                             Simulator.StepTime and makes the frames that fall due in that
//                             time (30 per second of it, each stamped with its own time; none,
//                             one or several per update). Realtime: at most one frame per
//                             update, at 30 Hz of wall time; velkora_WaitSyncUpdate sleeps
//                             until the next frame is due.
//   Simulator.StepTime        0.001..1: seconds of simulated time one stepped update covers,
//                             the caller's frame time (default 1/30: one frame per update).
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

#include <cstdint>

#include "tracking/native/engine_api.h"

#define VELKORA_EXPORT __attribute__((visibility("default")))

// The signature of every entry point by name, read from the engine interface's lists.
namespace velkora::native::signatures {
#define VELKORA_SIGNATURE(Name, Signature) using Name = Signature;
VELKORA_ENGINE_ENTRY_POINTS(VELKORA_SIGNATURE)
VELKORA_MIDDLEWARE_ENTRY_POINTS(VELKORA_SIGNATURE)
#undef VELKORA_SIGNATURE
}  // namespace velkora::native::signatures

extern "C" {

#define VELKORA_DECLARE_EXPORT(Name, Signature) \
  VELKORA_EXPORT velkora::native::signatures::Name velkora_##Name;
VELKORA_ENGINE_ENTRY_POINTS(VELKORA_DECLARE_EXPORT)
VELKORA_MIDDLEWARE_ENTRY_POINTS(VELKORA_DECLARE_EXPORT)
#undef VELKORA_DECLARE_EXPORT

// Simulator only: counters for tests (names above).
VELKORA_EXPORT int64_t velkorasim_GetCounter(const char* name);
VELKORA_EXPORT int64_t velkorasim_GetLiveDataItems(void);
VELKORA_EXPORT int64_t velkorasim_GetRegisteredCallbacks(void);
VELKORA_EXPORT void velkorasim_ResetCounters(void);

// libmiddleware.so: hands one block of marker values to the registered callback at once.
VELKORA_EXPORT void velkorasim_EmitMarker(const float* values, int32_t length);

}  // extern "C"
