// The images of a frame (depth, colour, user labels), drawn only when a module wants them:
// at the frame for modules subscribed to them, or when a module asks for the latest one.

#include "sim/engine/engine.h"

namespace velkorasim {
namespace {

// A spare buffer of n pixels, or a new one; the render writes every pixel.
template <class Pixels>
void Reuse(std::vector<Pixels>& spare, Pixels& pixels, size_t n) {
  while (!spare.empty() && pixels.size() != n) {
    if (spare.back().size() == n) pixels = std::move(spare.back());
    spare.pop_back();
  }
  if (pixels.size() != n) pixels.resize(n);
}

}  // namespace

Engine::Images Engine::MakeImages(bool depth, bool colour, bool labels) {
  const sim::SensorModel& sensor = Sensor();
  const size_t n = static_cast<size_t>(sensor.width) * sensor.height;
  Images out;
  auto frame = [&](FrameItem* f) {
    f->rows = sensor.height;
    f->cols = sensor.width;
    f->frameId = frame_;
    f->timestamp = frame_ * 1000000ull / sensor.fps;
  };
  sim::RenderTarget target;
  if (depth) {
    out.depth = new DepthItem;
    frame(out.depth);
    Reuse(spareDepth_, out.depth->pixels, n);
    target.depth = out.depth->pixels.data();
  }
  if (colour) {
    out.color = new ColorItem;
    frame(out.color);
    Reuse(spareColour_, out.color->pixels, n);
    static_assert(sizeof(velkora::Color3) == 3);
    target.colour = reinterpret_cast<uint8_t*>(out.color->pixels.data());
  }
  if (labels) {
    out.user = new UserItem;
    frame(out.user);
    Reuse(spareLabels_, out.user->labels, n);
    target.labels = out.user->labels.data();
    std::vector<sim::SimUser> users;
    world_.Users(users);
    for (const sim::SimUser& u : users) {
      UserRecord r{};
      r.id = u.id;
      r.projX = u.proj.x;
      r.projY = u.proj.y;
      r.projZ = u.proj.z;
      r.realX = u.real.x;
      r.realY = u.real.y;
      r.realZ = u.real.z;
      r.top = u.top;
      r.bottom = u.bottom;
      r.left = u.left;
      r.right = u.right;
      r.occlusion = u.occlusion;
      out.user->users.push_back(r);
    }
    const glm::vec3 floor = world_.FloorPoint(), normal = world_.FloorNormal();
    out.user->floor = {floor.x, floor.y, floor.z};
    out.user->floorNormal = {normal.x, normal.y, normal.z};
  }
  world_.Render(target);
  return out;
}

void Engine::CatchUpImage(DataKind kind) {
  if (frame_ == 0 || disconnected_) return;  // no frame yet, or none with images
  const DataItem* latest = latest_[static_cast<int>(kind)];
  if (latest && latest->frameId == frame_) return;
  const Images images =
      MakeImages(kind == DataKind::Depth, kind == DataKind::Color, kind == DataKind::User);
  if (images.depth) ReplaceLatest(DataKind::Depth, images.depth);
  if (images.color) ReplaceLatest(DataKind::Color, images.color);
  if (images.user) ReplaceLatest(DataKind::User, images.user);
}

}  // namespace velkorasim
