/*
 * Turns world-space triangles into a Detour navigation mesh and moves agents over it. NavGeometry
 * gathers the triangles, NavMesh::Build runs them through Recast's voxel steps in a fixed order
 * and hands the polygons to Detour, and the queries then snap positions to the mesh or find corner
 * paths. A Crowd borrows a NavMesh, which must outlive it, and keeps slots_ in step with Detour's
 * agents under the same index. A destination is requested first and resolved during later calls of
 * Update, so HasPath can lag behind SetDestination.
 */
#include "platform/navigation/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/log.h"

namespace cr::navigation {

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxVertsPerPoly = 6;
// Grids larger than this get coarser cells, so a huge level cannot exhaust memory.
constexpr long long kMaxGridCells = 4'000'000;
constexpr int kMaxPathPolys = 512;

struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RecastFree>;

}  // namespace

// Takes the face at +size.y/2 in local space, so a size of (2, 1, 4) around the origin gives
// corners at y 0.5, x ±1 and z ±2 before world moves them.
void NavGeometry::AddBoxTop(const glm::mat4& world, glm::vec3 size, glm::vec3 center) {
  glm::vec3 h = size * 0.5f;
  uint32_t base = static_cast<uint32_t>(vertices.size());
  const glm::vec3 corners[4] = {
      {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}};
  for (const glm::vec3& c : corners)
    vertices.push_back(glm::vec3(world * glm::vec4(center + c, 1.0f)));
  // Counter-clockwise seen from above in a left-handed, +Y-up frame.
  indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

bool NavGeometry::AddMesh(const glm::mat4& world, const std::vector<glm::vec3>& v,
                          const std::vector<uint32_t>& idx) {
  // Every index is checked before anything is appended, so a refused mesh leaves the geometry as
  // it was.
  for (uint32_t i : idx) {
    if (i >= v.size()) return false;
  }
  uint32_t base = static_cast<uint32_t>(vertices.size());
  for (const glm::vec3& p : v) vertices.push_back(glm::vec3(world * glm::vec4(p, 1.0f)));
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    indices.insert(indices.end(), {base + idx[i], base + idx[i + 1], base + idx[i + 2]});
  }
  return true;
}

std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavMeshSettings& s,
                                        std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<NavMesh> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (geometry.indices.size() < 3) return fail("no walkable triangles");
  // Written as negated comparisons so that NaN is refused as well.
  if (!(s.agentRadius >= 0.0f) || !(s.agentHeight > 0.0f)) return fail("bad agent size");

  const int nverts = static_cast<int>(geometry.vertices.size());
  const int ntris = static_cast<int>(geometry.indices.size() / 3);
  std::vector<float> verts;
  verts.reserve(geometry.vertices.size() * 3);
  for (const glm::vec3& v : geometry.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
  std::vector<int> tris;
  tris.reserve(static_cast<size_t>(ntris) * 3);
  for (int i = 0; i < ntris * 3; ++i) {
    uint32_t index = geometry.indices[i];
    // The arrays are public and can be filled without AddMesh, so the indices are checked again.
    // This also refuses an empty vertex list before rcCalcBounds reads its first vertex.
    if (index >= geometry.vertices.size()) return fail("triangle index out of range");
    tris.push_back(static_cast<int>(index));
  }

  rcConfig cfg{};
  // With the default radius 0.1 the cells are 0.05 wide and 0.025 high.
  cfg.cs = s.cellSize > 0.0f ? s.cellSize : std::max(s.agentRadius * 0.5f, 0.01f);
  cfg.ch = s.cellHeight > 0.0f ? s.cellHeight : cfg.cs * 0.5f;
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  // A little head room so flat geometry has a non-empty height range.
  cfg.bmax[1] += s.agentHeight + cfg.ch * 2;
  cfg.bmin[1] -= cfg.ch * 2;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Each round cuts the cell count by about 2.25: 4000 by 4000 becomes 2667 by 2667, then 1778 by
  // 1778, which fits. It must finish before the lines below, which convert sizes into cells with
  // the final cs.
  while (static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells) {
    cfg.cs *= 1.5f;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  }
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the voxel limits are no looser than the
  // settings. With the defaults this gives 16 cells of height, 2 of climb and 2 of radius.
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Counted in cells: at cs 0.05, 8 cells are 0.02 square units and 400 are 1. Isolated regions
  // below the first are dropped, and regions below the second are merged into neighbours where
  // possible.
  cfg.minRegionArea = 8;
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;

  rcContext ctx(false);
  RcPtr<rcHeightfield> hf(rcAllocHeightfield());
  if (!hf ||
      !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    return fail("heightfield");
  }
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *hf,
                            cfg.walkableClimb)) {
    return fail("rasterisation");
  }
  // The filters change which spans are walkable, so they must run on the heightfield before it is
  // compacted. The low obstacles come first: the ledge and head-room filters can then still remove
  // what that step marked walkable.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) {
    return fail("compact heightfield");
  }
  hf.reset();
  // Pulls the walkable area in by the agent radius, so paths followed by an agent's centre keep
  // its body off the walls. Ground that is too narrow vanishes here, which the contour count below
  // detects.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erosion");
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail("regions");
  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    return fail("contours");
  }
  if (cset->nconts == 0) return fail("nothing walkable after erosion");
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    return fail("detail mesh");
  }
  // Recast leaves the flags at zero, and Detour's default query filter passes only polygons with
  // some flag set, so without this loop no search would find the ground.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->flags[i] = kWalkableFlag;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  // Copies what params points to into one new block, so pmesh and dmesh may be freed on return
  // while data lives on.
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("navigation data");

  // Held by the smart pointer at once, so the failures below free the half-built mesh through the
  // destructor.
  std::unique_ptr<NavMesh> mesh(new NavMesh());
  mesh->settings_ = s;
  mesh->mesh_ = dtAllocNavMesh();
  if (!mesh->mesh_) {
    dtFree(data);
    return fail("navigation mesh allocation");
  }
  // With DT_TILE_FREE_DATA the mesh owns data from here on, also when init fails.
  if (dtStatusFailed(mesh->mesh_->init(data, dataSize, DT_TILE_FREE_DATA)))
    return fail("navigation mesh");
  mesh->query_ = dtAllocNavMeshQuery();
  if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_, 2048)))
    return fail("mesh query");
  return mesh;
}

NavMesh::~NavMesh() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

int NavMesh::PolygonCount() const {
  // The const pointer selects the public getTile overload; the other one is private to Detour.
  const dtNavMesh* m = mesh_;
  int count = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* tile = m->getTile(i);
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

std::optional<glm::vec3> NavMesh::NearestPoint(glm::vec3 position) const {
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float nearest[3];
  const float* ext = &settings_.placementExtents.x;
  if (dtStatusFailed(query_->findNearestPoly(&position.x, ext, &filter, &ref, nearest)) ||
      ref == 0) {
    return std::nullopt;
  }
  return glm::vec3(nearest[0], nearest[1], nearest[2]);
}

std::vector<glm::vec3> NavMesh::FindPath(glm::vec3 from, glm::vec3 to) const {
  dtQueryFilter filter;
  const float* ext = &settings_.placementExtents.x;
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  query_->findNearestPoly(&from.x, ext, &filter, &startRef, start);
  query_->findNearestPoly(&to.x, ext, &filter, &endRef, end);
  if (!startRef || !endRef) return {};
  dtPolyRef polys[kMaxPathPolys];
  int npolys = 0;
  // When the end cannot be reached, Detour gives the polygons towards the closest one it found, so
  // the last corner can lie short of the target.
  query_->findPath(startRef, endRef, start, end, &filter, polys, &npolys, kMaxPathPolys);
  if (npolys == 0) return {};
  float straight[kMaxPathPolys * 3];
  int nstraight = 0;
  query_->findStraightPath(start, end, polys, npolys, straight, nullptr, nullptr, &nstraight,
                           kMaxPathPolys);
  std::vector<glm::vec3> out;
  for (int i = 0; i < nstraight; ++i)
    out.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
  return out;
}

Crowd::Crowd(const NavMesh& mesh, int maxAgents) : mesh_(mesh) {
  if (maxAgents <= 0) throw std::invalid_argument("Crowd: at least one agent");
  crowd_ = dtAllocCrowd();
  // The second argument is the largest agent radius the crowd is laid out for: 0.4 for a mesh
  // radius of 0.1. NavAgent::Params caps radii at the same factor of four.
  if (!crowd_ || !crowd_->init(maxAgents, std::max(mesh.Settings().agentRadius, 0.01f) * 4.0f,
                               mesh.Detour())) {
    // The destructor does not run when a constructor throws, so the crowd is freed here.
    dtFreeCrowd(crowd_);
    throw std::runtime_error("Crowd: cannot set up the agent crowd");
  }
  // One cheap avoidance setting for agents that ask for it.
  dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  crowd_->setObstacleAvoidanceParams(0, &avoid);
  slots_.resize(static_cast<size_t>(maxAgents));
}

Crowd::~Crowd() { dtFreeCrowd(crowd_); }

// Rebuilds the whole Detour parameter block from the slot, so the slot's params must be set first.
// Radius 0.1 gives a neighbour range of 0.8 and a path range of 3; the floors keep both above zero
// for a radius of 0.
void Crowd::Apply(int agent) {
  const AgentParams& p = slots_[agent].params;
  dtCrowdAgentParams ap{};
  ap.radius = std::max(p.radius, 0.0f);
  ap.height = std::max(p.height, 0.01f);
  ap.maxAcceleration = std::max(p.acceleration, 0.0f);
  ap.maxSpeed = std::max(p.speed, 0.0f);
  ap.collisionQueryRange = std::max(ap.radius * 8.0f, 0.1f);
  ap.pathOptimizationRange = std::max(ap.radius * 30.0f, 1.0f);
  ap.separationWeight = 1.0f;
  ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                   DT_CROWD_SEPARATION | (p.avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE : 0);
  ap.obstacleAvoidanceType = 0;
  ap.queryFilterType = 0;
  crowd_->updateAgentParameters(agent, &ap);
}

int Crowd::Add(glm::vec3 position, const AgentParams& params) {
  // Snapped with the mesh's own extents first, because addAgent searches a box sized from the
  // crowd's agent radius, which can be smaller.
  std::optional<glm::vec3> at = mesh_.NearestPoint(position);
  if (!at) return -1;
  dtCrowdAgentParams ap{};
  ap.radius = std::max(params.radius, 0.0f);
  ap.height = std::max(params.height, 0.01f);
  ap.maxSpeed = params.speed;
  ap.maxAcceleration = params.acceleration;
  ap.collisionQueryRange = 1.0f;
  ap.pathOptimizationRange = 1.0f;
  int agent = crowd_->addAgent(&at->x, &ap);
  if (agent < 0) return -1;
  if (!slots_[agent].used) ++used_;
  slots_[agent] = Slot{true, false, *at, params};
  Apply(agent);
  return agent;
}

void Crowd::Remove(int agent) {
  // Accepts -1 and already removed slots, so used_ is lowered once per agent.
  if (agent < 0 || agent >= static_cast<int>(slots_.size()) || !slots_[agent].used) return;
  crowd_->removeAgent(agent);
  slots_[agent] = Slot{};
  --used_;
}

void Crowd::SetParams(int agent, const AgentParams& params) {
  slots_.at(agent).params = params;
  Apply(agent);
}

bool Crowd::SetDestination(int agent, glm::vec3 destination) {
  Slot& slot = slots_.at(agent);
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float nearest[3];
  const float* ext = &mesh_.Settings().placementExtents.x;
  mesh_.Query()->findNearestPoly(&destination.x, ext, &filter, &ref, nearest);
  if (!ref) return false;
  // The snapped point is kept, not the requested one, so Warp and RemainingDistance work with a
  // place on the mesh.
  slot.destination = glm::vec3(nearest[0], nearest[1], nearest[2]);
  slot.moving = crowd_->requestMoveTarget(agent, ref, nearest);
  return slot.moving;
}

void Crowd::Stop(int agent) {
  Slot& slot = slots_.at(agent);
  slot.moving = false;
  crowd_->resetMoveTarget(agent);
  dtCrowdAgent* a = crowd_->getEditableAgent(agent);
  // Without clearing these the agent would coast on, since Detour changes velocity only as fast as
  // the acceleration allows.
  dtVset(a->vel, 0, 0, 0);
  dtVset(a->dvel, 0, 0, 0);
  dtVset(a->nvel, 0, 0, 0);
}

bool Crowd::Warp(int agent, glm::vec3 position) {
  Slot& slot = slots_.at(agent);
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float nearest[3];
  const float* ext = &mesh_.Settings().placementExtents.x;
  mesh_.Query()->findNearestPoly(&position.x, ext, &filter, &ref, nearest);
  if (!ref) return false;
  // What adding an agent does, in place, so the agent keeps its slot.
  dtCrowdAgent* a = crowd_->getEditableAgent(agent);
  a->corridor.reset(ref, nearest);
  a->boundary.reset();
  a->partial = false;
  a->topologyOptTime = 0;
  a->targetReplanTime = 0;
  a->nneis = 0;
  a->ncorners = 0;
  dtVset(a->dvel, 0, 0, 0);
  dtVset(a->nvel, 0, 0, 0);
  dtVset(a->vel, 0, 0, 0);
  dtVcopy(a->npos, nearest);
  a->desiredSpeed = 0;
  a->state = DT_CROWDAGENT_STATE_WALKING;
  a->targetState = DT_CROWDAGENT_TARGET_NONE;
  // The reset dropped the old target, so the kept destination is requested again from the new
  // place.
  if (slot.moving) SetDestination(agent, slot.destination);
  return true;
}

void Crowd::Update(float dt) {
  if (dt > 0.0f) crowd_->update(dt, nullptr);
  // Arrival: within the stopping distance of the end, stand still.
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (!slot.used || !slot.moving) continue;
    const dtCrowdAgent* a = crowd_->getAgent(static_cast<int>(i));
    if (a->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
    float remaining = RemainingDistance(static_cast<int>(i));
    // The floor of 0.005 lets the test pass with a stopping distance of 0, which rounding would
    // seldom meet exactly.
    if (remaining <= std::max(slot.params.stoppingDistance, 0.005f)) {
      dtCrowdAgent* e = crowd_->getEditableAgent(static_cast<int>(i));
      dtVset(e->vel, 0, 0, 0);
    }
  }
}

glm::vec3 Crowd::Position(int agent) const {
  const float* p = crowd_->getAgent(agent)->npos;
  return glm::vec3(p[0], p[1], p[2]);
}

glm::vec3 Crowd::Velocity(int agent) const {
  const float* v = crowd_->getAgent(agent)->vel;
  return glm::vec3(v[0], v[1], v[2]);
}

// True once the request is resolved; PathPending covers the wait before that, and a failed request
// answers false to both.
bool Crowd::HasPath(int agent) const {
  return slots_.at(agent).moving &&
         crowd_->getAgent(agent)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool Crowd::PathPending(int agent) const {
  unsigned char s = crowd_->getAgent(agent)->targetState;
  return slots_.at(agent).moving &&
         (s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
          s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

float Crowd::RemainingDistance(int agent) const {
  const Slot& slot = slots_.at(agent);
  if (!slot.moving) return 0.0f;
  const dtCrowdAgent* a = crowd_->getAgent(agent);
  glm::vec3 at(a->npos[0], a->npos[1], a->npos[2]);
  if (a->targetState != DT_CROWDAGENT_TARGET_VALID || a->ncorners == 0) {
    return glm::distance(at, slot.destination);
  }
  float total = 0.0f;
  glm::vec3 prev = at;
  // Detour keeps only the next few corners. From (0,0,0) with corners (3,0,0) and (3,0,4) the sum
  // is 7; if the last is not the path's end and the destination is (3,0,9), 5 more make 12.
  for (int i = 0; i < a->ncorners; ++i) {
    glm::vec3 c(a->cornerVerts[i * 3], a->cornerVerts[i * 3 + 1], a->cornerVerts[i * 3 + 2]);
    total += glm::distance(prev, c);
    prev = c;
  }
  // Beyond the corners the corridor knows, count the straight line to the end.
  if (!(a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END))
    total += glm::distance(prev, slot.destination);
  return total;
}

int Crowd::ActiveCount() const { return used_; }

}  // namespace cr::navigation
