#pragma once
// Gathers what one frame of a scene shows into a RenderList: the enabled cameras, lights,
// mesh renderers, texts, lines, particles, trails, overlay images and UI elements on nodes
// active in the hierarchy. Reading only: nothing in the scene changes. The list holds its
// own references to meshes, materials, textures and fonts, so the renderer never touches a
// scene object. Headless runs can call it too (tests check what a window would show).

#include "platform/engine/math.h"
#include "platform/render/font.h"
#include "platform/render/render_list.h"

namespace cr {

class Engine;

// Clears `out` and fills it from the loaded scenes of `engine`; stereo comes from
// Stereo::enabled().
void CollectRenderList(const Engine& engine, RenderList& out);

// Where a text anchored at `anchor` sits in a pixel rectangle (x, y, width, height).
Vec2 AnchorPoint(const Vec4& rect, TextAnchor anchor);

}  // namespace cr
