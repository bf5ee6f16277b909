#pragma once
// The level's surface textures, drawn from seeded, tileable noise: every picture repeats
// seamlessly, so a material can tile it across a slab of any size.

#include <string>
#include <vector>

#include "platform/render/image_file.h"

namespace texgen {

// The names of the textures Generate knows: "ground", "road", "water", "wood", "stone".
const std::vector<std::string>& TextureNames();
// The texture `name` as a size x size picture; an empty picture for an unknown name.
cr::RgbaImage Generate(const std::string& name, int size);

}  // namespace texgen
