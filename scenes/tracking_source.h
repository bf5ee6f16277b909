#pragma once
// Where the tracked scenes of this run get their skeletons (the program's --tracking and
// --sensorbox-* options): every scene that builds a tracking manager hands it to
// UseTrackingSource, so the choice reaches each of them the same way.

#include <string>

#include "platform/engine/app_hooks.h"

namespace cr {
class VelkoraManager;
}

namespace scenes {

// Takes the run's choice; with a sensor box, its address and ports given on the command
// line replace the environment's. Logs where tracking comes from.
void ChooseTrackingSource(const cr::AppOptions& options);
// Back to the tracking engine, with no sensor-box address or ports of our own.
void ResetTrackingSource();
cr::TrackingSource CurrentTrackingSource();

// Sets up a tracking manager being built in a scene for the chosen source: with a sensor
// box, the manager streams from the network.
void UseTrackingSource(cr::VelkoraManager& manager);

}  // namespace scenes
