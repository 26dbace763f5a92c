/*
 * Turns a triangle mesh into a tiled Detour navigation map. BuildNavMap checks the settings,
 * converts them from world units to cells, marks the triangles flat enough to walk on, and lays a
 * grid of square tiles over the mesh bounds. BuildTile then runs the Recast steps for one tile,
 * from voxels through regions and contours to polygons, and serialises the result for Detour.
 * Tiles without walkable surface are left out of the map. BuildNavMapFile puts loading and writing
 * around this. Failures travel up as false with a message in `error`.
 */
#include "navmesh_build/navmesh_builder.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace navmesh_build {
namespace {

// The most Detour accepts (DT_VERTS_PER_POLYGON); dtCreateNavMeshData refuses a larger value.
constexpr int kVertsPerPoly = 6;
// Detour's default query filter passes only polygons with at least one flag set, so walkable ones
// need a nonzero value.
constexpr unsigned short kWalkableFlag = 1;

// Recast objects must go back through their own free functions. With this deleter every early
// return in BuildTile releases what was allocated so far.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Cell sizes must be positive because BuildNavMap divides by them. The isfinite tests keep NaN and
// infinity out of the later conversions to int. Radius, climb and slope may be 0.
bool ValidSettings(const BuildSettings& s) {
  const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  return positive(s.cellSize) && positive(s.cellHeight) && positive(s.agentHeight) && std::isfinite(s.agentRadius) &&
         s.agentRadius >= 0 && std::isfinite(s.agentClimb) && s.agentClimb >= 0 && std::isfinite(s.maxSlope) &&
         s.maxSlope >= 0 && s.maxSlope < 90 && s.tileSize >= 8 && s.tileSize <= 4096 &&
         static_cast<float>(s.tileSize) * s.cellSize >= navmesh::kMinTileSide;
}

// One tile's Recast pipeline. An empty tile gives true with no data.
bool BuildTile(rcContext* ctx, const TriangleMesh& mesh, const std::vector<unsigned char>& areas, const rcConfig& base,
               int tx, int ty, const float* tileMin, const float* tileMax, std::vector<std::uint8_t>* tile,
               std::string* error) {
  rcConfig cfg = base;
  rcVcopy(cfg.bmin, tileMin);
  rcVcopy(cfg.bmax, tileMax);
  // The border lets the tile see geometry just outside it, so edges match up.
  cfg.bmin[0] -= cfg.borderSize * cfg.cs;
  // Only x and z grow; y is the height axis and keeps the range of the whole mesh.
  cfg.bmin[2] -= cfg.borderSize * cfg.cs;
  cfg.bmax[0] += cfg.borderSize * cfg.cs;
  cfg.bmax[2] += cfg.borderSize * cfg.cs;
  // Must match the widened bounds: a tile of 64 cells with a border of 6 gives 64 + 2 * 6 = 76
  // cells a side.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;

  const auto fail = [&](const char* step) {
    *error = std::string(step) + " failed in tile " + std::to_string(tx) + "," + std::to_string(ty);
    return false;
  };
  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    return fail("heightfield");
  }
  // The whole mesh goes in for each tile; Recast clips the triangles to the heightfield's bounds.
  if (!rcRasterizeTriangles(ctx, mesh.vertices.data(), mesh.VertexCount(), mesh.triangles.data(), areas.data(),
                            mesh.TriangleCount(), *solid, cfg.walkableClimb)) {
    return fail("rasterising");
  }
  // The order matters: this filter makes low obstacles such as kerbs walkable again, so the ledge
  // and headroom filters must run after it to have the last word.
  rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *solid);

  CompactHeightfield chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return fail("compact heightfield");
  }
  // The compact heightfield stands on its own, so the voxels are freed before the remaining steps
  // allocate more.
  solid.reset();
  // Pulls the walkable area back from walls and edges by the agent's radius, so that paths can
  // treat the agent as a point.
  if (!rcErodeWalkableArea(ctx, cfg.walkableRadius, *chf)) return fail("erosion");
  // rcBuildRegions grows its regions from this distance field, so it has to come first.
  if (!rcBuildDistanceField(ctx, *chf)) return fail("distance field");
  if (!rcBuildRegions(ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

  ContourSet contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    return fail("contours");
  }
  // Nothing walkable here: success with `tile` left empty, which BuildNavMap skips.
  if (contours->nconts == 0) return true;
  PolyMesh pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
  PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    return fail("detail mesh");
  }
  if (pmesh->npolys == 0) return true;
  for (int i = 0; i < pmesh->npolys; ++i) {
    // The flag is taken from the area before the next line rewrites it; swapped, every walkable
    // polygon would end up without a flag. Walkable ground is stored as Detour area 0.
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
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
  // Converted back from the rounded cell counts, so the tile records the agent size it was really
  // built for, not the one requested.
  params.walkableHeight = base.walkableHeight * base.ch;
  params.walkableRadius = base.walkableRadius * base.cs;
  params.walkableClimb = base.walkableClimb * base.ch;
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  // Vertices are stored relative to the polygon mesh's own bounds, from which Recast has already
  // removed the border; cfg.bmin still includes it and would shift the tile.
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return fail("Detour tile data");
  // Detour allocated the buffer, so it is copied and then released with dtFree.
  tile->assign(data, data + size);
  dtFree(data);
  return true;
}

}  // namespace

// On failure `data` may already hold the tiles built so far; `info` is filled in only on success.
bool BuildNavMap(const TriangleMesh& mesh, const BuildSettings& settings, NavMapData* data, std::string* error) {
  if (!ValidSettings(settings)) {
    *error = "bad build settings";
    return false;
  }
  if (mesh.TriangleCount() == 0) {
    *error = "mesh has no triangles";
    return false;
  }
  rcConfig cfg{};
  cfg.cs = settings.cellSize;
  cfg.ch = settings.cellHeight;
  cfg.walkableSlopeAngle = settings.maxSlope;
  // Height and radius round up and climb rounds down, so rounding never admits an agent where it
  // would not fit. With cells of 0.25, height 1.8 gives 7.2, so 8 cells; climb 0.9 gives 3.6, so
  // 3; radius 0.6 gives 2.4, so 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
  // Recast takes this in cells: 12 world units at a cell size of 0.25 are 48 cells.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kVertsPerPoly;
  cfg.tileSize = settings.tileSize;
  // Erosion at a tile's edge depends on walls up to one radius beyond it; the 3 further cells are
  // margin.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  float bmin[3];
  float bmax[3];
  rcCalcBounds(mesh.vertices.data(), mesh.VertexCount(), bmin, bmax);
  int gridWidth = 0;
  int gridHeight = 0;
  rcCalcGridSize(bmin, bmax, cfg.cs, &gridWidth, &gridHeight);
  // Rounds up so that a partial tile still counts: 130 cells in tiles of 64 give (130 + 63) / 64 =
  // 3.
  const int tilesX = (gridWidth + cfg.tileSize - 1) / cfg.tileSize;
  const int tilesY = (gridHeight + cfg.tileSize - 1) / cfg.tileSize;
  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;

  // A 32-bit polygon reference holds tile, polygon and at least 10 salt bits.
  const int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tilesX * tilesY))));
  // 22 is 32 less the 10 salt bits. A grid of 5 by 4 tiles rounds up to 32, takes 5 bits and
  // leaves 17, so 131072 polygons per tile. Fewer than 6 bits remain once the grid exceeds 65536
  // tiles.
  const int polyBits = 22 - tileBits;
  if (polyBits < 6) {
    *error = "too many tiles; raise the tile size";
    return false;
  }

  rcContext ctx(false);
  // Must start at 0, the unwalkable area, since the marking only sets triangles within the slope
  // limit. It goes by the upward part of the normal, so triangles wound to face down stay
  // unwalkable.
  std::vector<unsigned char> areas(static_cast<std::size_t>(mesh.TriangleCount()), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, mesh.vertices.data(), mesh.VertexCount(), mesh.triangles.data(),
                          mesh.TriangleCount(), areas.data());

  data->tiles.clear();
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx) {
      const float tileMin[3] = {bmin[0] + tx * tileWorld, bmin[1], bmin[2] + ty * tileWorld};
      const float tileMax[3] = {bmin[0] + (tx + 1) * tileWorld, bmax[1], bmin[2] + (ty + 1) * tileWorld};
      std::vector<std::uint8_t> tile;
      if (!BuildTile(&ctx, mesh, areas, cfg, tx, ty, tileMin, tileMax, &tile, error)) return false;
      if (tile.empty()) continue;
      // Detour tile data begins with its dtMeshHeader.
      const auto* header = reinterpret_cast<const dtMeshHeader*>(tile.data());
      if (header->polyCount > (1 << polyBits)) {
        *error =
            "tile " + std::to_string(tx) + "," + std::to_string(ty) + " has too many polygons; lower the tile size";
        return false;
      }
      data->tiles.push_back(std::move(tile));
    }
  }
  if (data->tiles.empty()) {
    *error = "no walkable surface for this agent";
    return false;
  }
  // Detour places tile 0,0 at this origin, so it has to be the same corner the tile bounds were
  // computed from.
  std::memcpy(data->info.origin, bmin, sizeof(bmin));
  data->info.width = bmax[0] - bmin[0];
  // `height` is the extent along z, not the vertical one.
  data->info.height = bmax[2] - bmin[2];
  data->info.tileWidth = tileWorld;
  data->info.tileHeight = tileWorld;
  // Counts the whole grid, empty tiles included. Detour derives its reference bits from these two
  // numbers, and together they leave exactly the 10 salt bits reckoned with above.
  data->info.maxTiles = tilesX * tilesY;
  data->info.maxPolys = 1 << polyBits;
  return true;
}

bool BuildNavMapFile(const std::string& objPath, const std::string& mapPath, const BuildSettings& settings,
                     std::string* error) {
  TriangleMesh mesh;
  NavMapData data;
  // The chain stops at the first failure, so `error` comes from that step and no map is written
  // unless loading and building succeeded.
  return LoadObj(objPath, &mesh, error) && BuildNavMap(mesh, settings, &data, error) &&
         navmesh::WriteMapFile(mapPath, data.info, data.tiles, error);
}

}  // namespace navmesh_build
