/*
 * Turns the live components of a scene into plain items that can be drawn without going back to
 * the scene. CollectRenderList empties the list, copies the global settings, then visits the nodes
 * and hands each active component to the Add function for its type. Those functions work out world
 * matrices, colours and draw order, and skip components that have nothing to show. UI images and
 * texts take one of two paths: under a world-space canvas they become meshes and text items in the
 * scene, otherwise they become screen overlays.
 */
#include "platform/render/scene_view.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/renderers.h"
#include "platform/render/ui.h"

namespace cr {
namespace {

// Overlays of a canvas draw above those of canvases with a lower sorting order.
constexpr int kCanvasOrderStep = 10000;

// Clamping t holds the result between the two ends, which matters for trail points older than the
// trail's lifetime.
float Fade(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

void AddCamera(const Camera& c, RenderList& out) {
  CameraItem item;
  item.pose = c.Pose();
  item.viewport = c.rect;
  item.background = c.backgroundColor;
  // A skybox camera sets both clear and sky; flags other than these two leave both false.
  item.clear =
      c.clearFlags == CameraClearFlags::SolidColor || c.clearFlags == CameraClearFlags::Skybox;
  item.sky = c.clearFlags == CameraClearFlags::Skybox;
  item.depth = c.depth;
  item.eye = c.stereoTargetEye;
  item.leftEyeOffset = c.leftEyeOffset;
  item.rightEyeOffset = c.rightEyeOffset;
  item.cullingMask = c.cullingMask;
  out.cameras.push_back(item);
}

void AddLight(const Light& l, RenderList& out) {
  LightItem item;
  item.kind = l.type == LightType::Directional ? LightKind::Directional : LightKind::Point;
  item.position = l.transform().position();
  item.direction = l.transform().forward();
  // Intensity is folded into the colour here. A negative intensity counts as 0, so a light cannot
  // take brightness away.
  item.color = l.color * std::max(l.intensity, 0.0f);
  item.range = l.range;
  item.shadows = l.shadows;
  out.lights.push_back(item);
}

void AddMesh(const MeshRenderer& r, int layer, RenderList& out) {
  if (!r.mesh()) return;
  // A skinned renderer that cannot skin at the moment, for example with too few bones, falls
  // through and is drawn as a rigid mesh.
  if (auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(&r); skinned && skinned->Skins()) {
    auto palette = std::make_shared<std::vector<glm::mat4>>();
    skinned->ComputePalette(*palette);
    // The palette matrices already lead to world space, so the item's own matrix is the identity;
    // using the node's matrix as well would move the mesh twice.
    out.meshes.push_back(
        {r.mesh(), r.sharedMaterial(), glm::mat4(1.0f), layer, std::move(palette), r.castShadows});
    return;
  }
  out.meshes.push_back({r.mesh(), r.sharedMaterial(), r.transform().localToWorldMatrix(), layer,
                        nullptr, r.castShadows});
}

void AddTextMesh(const TextMesh& t, int layer, RenderList& out) {
  const TextLayout& layout = t.layout();
  if (!t.font() || layout.quads.empty()) return;
  float h = t.lineHeight();
  TextItem item;
  item.font = t.font();
  item.layout = layout;
  // The layout is measured in line heights. The scale is applied before the node's matrix, so one
  // layout unit becomes h units in the node's own space.
  item.world = glm::scale(t.transform().localToWorldMatrix(), glm::vec3(h, h, h));
  item.color = t.color;
  item.layer = layer;
  out.texts.push_back(std::move(item));
}

void AddLine(const LineRenderer& l, int layer, RenderList& out) {
  // One point makes no ribbon, and the check also keeps the divisor `last` below from being 0.
  if (l.positions.size() < 2) return;
  RibbonItem item;
  item.material = l.sharedMaterial();
  item.layer = layer;
  const Mat4 world = l.transform().localToWorldMatrix();
  const float last = static_cast<float>(l.positions.size() - 1);
  for (size_t i = 0; i < l.positions.size(); ++i) {
    Vec3 p = l.positions[i];
    item.points.push_back(l.useWorldSpace ? p : Vec3(world * Vec4(p, 1.0f)));
    // Progress goes by point index, not by distance: three points get 0, 0.5 and 1 however far
    // apart they lie.
    float t = static_cast<float>(i) / last;
    item.widths.push_back(Fade(l.startWidth, l.endWidth, t));
    item.colors.push_back(Color::Lerp(l.startColor, l.endColor, t));
  }
  out.ribbons.push_back(std::move(item));
}

void AddParticles(const ParticleSystem& ps, int layer, RenderList& out) {
  if (ps.particles().empty()) return;
  BillboardBatch batch;
  batch.material = ps.material;
  batch.layer = layer;
  const Mat4 world = ps.transform().localToWorldMatrix();
  batch.items.reserve(ps.particles().size());
  for (const ParticleSystem::Particle& p : ps.particles()) {
    // Only the position goes through the node's matrix; size and rotation are passed on as the
    // particle holds them, so scaling the node spreads local particles without enlarging them.
    Vec3 at = ps.simulateInWorldSpace ? p.position : Vec3(world * Vec4(p.position, 1.0f));
    batch.items.push_back({at, p.size, p.rotation, p.color});
  }
  out.billboards.push_back(std::move(batch));
}

void AddTrail(const TrailRenderer& tr, int layer, RenderList& out) {
  if (tr.points().size() < 2) return;
  RibbonItem item;
  item.material = tr.material;
  item.layer = layer;
  // A lifetime of zero or less is raised to a millisecond so that the division below stays finite.
  const float life = std::max(tr.time, 1e-3f);
  for (const TrailRenderer::Point& p : tr.points()) {
    // The newest point is the trail's head: start width and colour there.
    float age = (tr.now() - p.born) / life;
    item.points.push_back(p.position);
    // With a lifetime of 2 and a point born 0.5 ago, age is 0.25, so widths running from 1 to 0
    // give 0.75 here.
    item.widths.push_back(Fade(tr.startWidth, tr.endWidth, age));
    item.colors.push_back(Color::Lerp(tr.startColor, tr.endColor, age));
  }
  out.ribbons.push_back(std::move(item));
}

// The canvas order weighs more than the element's own: sorting order 2 and order 5 give 20005.
// This holds while the orders used within canvases differ by less than the step. An element
// without a canvas counts as being on one with sorting order 0.
int OverlayOrder(const UIElement& e) {
  const Canvas* c = e.canvas();
  return (c ? c->sortingOrder : 0) * kCanvasOrderStep + e.order;
}

// A button tints the picture on its own node: normal while interactable, greyed otherwise.
Color ButtonTint(const UIImage& img) {
  const UIButton* b = img.GetComponent<UIButton>();
  // White leaves the picture's colour as it is. A button component that is switched off counts as
  // no button, even if it is not interactable.
  if (!b || !b->enabled()) return Color::white();
  return b->interactable ? b->normalColor : b->disabledColor;
}

// A picture in a world-space canvas: a quad in the canvas plane with a material of its own
// for this frame (texture part, colour, blended).
void AddWorldImage(const UIImage& img, const Canvas& canvas, int layer, RenderList& out) {
  float fill = img.type == ImageType::Filled ? img.fillAmount() : 1.0f;
  // An empty fill or a rectangle without area would give a quad of no size, so nothing is added.
  if (fill <= 0.0f || img.rect.z <= 0 || img.rect.w <= 0) return;
  // At most one of fx and fy is below 1: the fill shortens the quad along its own direction only.
  float fx = img.type == ImageType::Filled && img.fillMethod == FillMethod::Horizontal ? fill : 1;
  float fy = img.type == ImageType::Filled && img.fillMethod == FillMethod::Vertical ? fill : 1;
  const float ppu = canvas.pixelsPerUnit > 0 ? canvas.pixelsPerUnit : 100.0f;
  const Vec4& r = img.rect;
  // The quad is placed by its centre, so half the filled size is added to the corner. A 200 x 50
  // rectangle at (0, 0), half filled horizontally at 100 pixels per unit, becomes 1 x 0.5 units
  // centred at (0.5, 0.25).
  Vec3 centre((r.x + r.z * fx * 0.5f) / ppu, (r.y + r.w * fy * 0.5f) / ppu, 0.0f);
  Mat4 world = glm::translate(img.transform().localToWorldMatrix(), centre);
  world = glm::scale(world, Vec3(r.z * fx / ppu, r.w * fy / ppu, 1.0f));
  auto mat = std::make_shared<Material>("UIImage", img.color * ButtonTint(img));
  mat->renderMode = RenderMode::Transparent;
  mat->shading = Shading::Unlit;
  if (img.sprite && img.sprite->texture) {
    Vec4 uv = img.sprite->uvRect();
    mat->SetMainTexture(img.sprite->texture);
    mat->SetMainTextureOffset({uv.x, uv.y});
    // The texture part shrinks by the same factors as the quad, so a partly filled picture is cut
    // off instead of squeezed.
    mat->SetMainTextureScale({uv.z * fx, uv.w * fy});
  }
  out.meshes.push_back({Mesh::Primitive(PrimitiveType::Quad), std::move(mat), world, layer});
}

void AddImage(const UIImage& img, int layer, RenderList& out) {
  if (const Canvas* c = img.canvas(); c && c->renderMode == CanvasRenderMode::WorldSpace) {
    AddWorldImage(img, *c, layer, out);
    return;
  }
  OverlayItem item;
  item.rect = img.rect;
  // Without a sprite the item keeps its default texture fields and only the colour matters.
  if (img.sprite) {
    item.texture = img.sprite->texture;
    item.uvRect = img.sprite->uvRect();
  }
  item.color = img.color * ButtonTint(img);
  // A Simple image is sent as full, so a fill amount left over from an earlier Filled setting has
  // no effect.
  item.fillAmount = img.type == ImageType::Filled ? img.fillAmount() : 1.0f;
  item.fillMethod = img.fillMethod;
  item.order = OverlayOrder(img);
  out.overlays.push_back(std::move(item));
}

void AddText(const UIText& t, int layer, RenderList& out) {
  const TextLayout& layout = t.layout();
  if (!t.font() || layout.quads.empty()) return;
  Vec2 at = AnchorPoint(t.rect, t.alignment);
  if (const Canvas* c = t.canvas(); c && c->renderMode == CanvasRenderMode::WorldSpace) {
    const float ppu = c->pixelsPerUnit > 0 ? c->pixelsPerUnit : 100.0f;
    TextItem item;
    item.font = t.font();
    item.layout = layout;
    // The anchor point is in pixels and is divided by ppu to reach canvas units. The scale then
    // makes a line fontSize / ppu high: 24 pixels at 100 per unit give 0.24.
    Mat4 world = glm::translate(t.transform().localToWorldMatrix(), Vec3(at / ppu, 0.0f));
    item.world = glm::scale(world, Vec3(t.fontSize / ppu, t.fontSize / ppu, 1.0f));
    item.color = t.color;
    item.layer = layer;
    out.texts.push_back(std::move(item));
    return;
  }
  OverlayText item;
  item.font = t.font();
  item.layout = layout;
  item.position = at;
  item.lineHeight = t.fontSize;
  item.color = t.color;
  item.order = OverlayOrder(t);
  out.overlayTexts.push_back(std::move(item));
}

void AddOverlayImage(const OverlayImage& o, RenderList& out) {
  OverlayItem item;
  item.rect = o.pixelInset;
  item.texture = o.texture;
  item.color = o.color;
  // The order is used without a canvas step, so these pictures sort among the elements of canvases
  // with sorting order 0.
  item.order = o.order;
  out.overlays.push_back(std::move(item));
}

}  // namespace

Vec2 AnchorPoint(const Vec4& rect, TextAnchor anchor) {
  const int a = static_cast<int>(anchor);
  // Relies on the enum listing the anchors row by row, left to right. Value 7 gives column 1 and
  // row 2, which in the rectangle (0, 0, 100, 40) is the point (50, 0), the middle of the lower
  // edge.
  const int column = a % 3, row = a / 3;  // row 0 upper, 1 middle, 2 lower
  float x = rect.x + rect.z * 0.5f * static_cast<float>(column);
  // y grows upwards, so the upper row gets the full height added and the lower row none.
  float y = rect.y + rect.w * (1.0f - 0.5f * static_cast<float>(row));
  return {x, y};
}

void CollectRenderList(const Engine& engine, RenderList& out) {
  // Clearing first lets a caller reuse one list for frame after frame without items piling up.
  out.Clear();
  out.stereo = Stereo::enabled();
  out.ambient = RenderSettings::ambientLight();
  out.environment = RenderSettings::environment();
  engine.ForEachNode([&](Node& n) {
    const int layer = n.layer();
    for (const auto& owned : n.components()) {
      const Component* c = owned.get();
      if (!c->isActiveAndEnabled()) continue;
      // The first matching type wins, so a component gives items of one kind only. Skinned
      // renderers arrive through the MeshRenderer branch and are told apart in AddMesh. A Canvas
      // or UIButton matches no branch; it only affects the items of images and texts.
      if (auto* cam = dynamic_cast<const Camera*>(c)) {
        AddCamera(*cam, out);
      } else if (auto* light = dynamic_cast<const Light*>(c)) {
        AddLight(*light, out);
      } else if (auto* mesh = dynamic_cast<const MeshRenderer*>(c)) {
        AddMesh(*mesh, layer, out);
      } else if (auto* text = dynamic_cast<const TextMesh*>(c)) {
        AddTextMesh(*text, layer, out);
      } else if (auto* line = dynamic_cast<const LineRenderer*>(c)) {
        AddLine(*line, layer, out);
      } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c)) {
        AddParticles(*ps, layer, out);
      } else if (auto* trail = dynamic_cast<const TrailRenderer*>(c)) {
        AddTrail(*trail, layer, out);
      } else if (auto* img = dynamic_cast<const UIImage*>(c)) {
        AddImage(*img, layer, out);
      } else if (auto* txt = dynamic_cast<const UIText*>(c)) {
        AddText(*txt, layer, out);
      } else if (auto* overlay = dynamic_cast<const OverlayImage*>(c)) {
        AddOverlayImage(*overlay, out);
      }
    }
    return true;
  });
}

}  // namespace cr
