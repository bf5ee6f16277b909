#pragma once
// How the GL renderer blends a material's render mode: opaque draws replace and write depth;
// transparent ones blend by alpha and additive ones add, both without depth writes.

#include "platform/render/material.h"

namespace cr::gl {

void SetBlend(RenderMode mode);

}  // namespace cr::gl
