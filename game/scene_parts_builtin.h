#pragma once
// The built-in backend of the scene parts: the real components when the component
// libraries are built (scene_parts_components.cpp), a quiet one otherwise
// (scene_parts_quiet.cpp). The build picks one of the two files.

#include "game/scene_glue.h"

namespace cr::game {

ScenePartsBackend& BuiltInSceneParts();

}  // namespace cr::game
