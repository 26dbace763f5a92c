/*
 * Lays a grid over the mesh in x, z and keeps the height range of the ground surface in each cell.
 * The constructor sizes the grid from the tiles' bounds, then widens the cells under each detail
 * triangle. ClearAround reads the cells around a point through the same Column and Row mapping.
 * The ranges err on the wide side, so a false answer means only that surface may be near.
 */
#include "navmesh/height_bounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace navmesh {
namespace {

template <typename Visit>
void ForEachDetailTriangle(const dtMeshTile& tile, Visit visit) {
  for (int i = 0; i < tile.header->polyCount; ++i) {
    const dtPoly& poly = tile.polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    const dtPolyDetail& detail = tile.detailMeshes[i];
    for (int j = 0; j < detail.triCount; ++j) {
      const unsigned char* t = &tile.detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
      const float* v[3];
      for (int k = 0; k < 3; ++k) {
        // Corner numbers below vertCount are the polygon's own vertices, the rest its extra detail
        // vertices: with vertCount 5, corner 7 is detail vertex vertBase + 2.
        v[k] = t[k] < poly.vertCount ? &tile.verts[poly.verts[t[k]] * 3]
                                     : &tile.detailVerts[(detail.vertBase + (t[k] - poly.vertCount)) * 3];
      }
      visit(v[0], v[1], v[2]);
    }
  }
}

}  // namespace

HeightBounds::HeightBounds(const dtNavMesh& mesh) {
  // Starts inside out so the first tile sets it. A mesh without tiles leaves it so, and the grid
  // stays empty.
  float low[2] = {FLT_MAX, FLT_MAX};
  float high[2] = {-FLT_MAX, -FLT_MAX};
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile == nullptr || tile->header == nullptr) continue;
    low[0] = std::min(low[0], tile->header->bmin[0]);
    low[1] = std::min(low[1], tile->header->bmin[2]);
    high[0] = std::max(high[0], tile->header->bmax[0]);
    high[1] = std::max(high[1], tile->header->bmax[2]);
  }
  if (!(low[0] <= high[0] && low[1] <= high[1])) return;
  const double area = (static_cast<double>(high[0]) - low[0]) * (static_cast<double>(high[1]) - low[1]);
  // The extra hundredth makes room for the added row and column: 1024 by 1024 metres gives cells
  // of 2.02 and 508 x 508 = 258064 of them, under the 262144 allowed.
  cell_ = std::max(kMinCell, static_cast<float>(std::sqrt(area / kMaxCells)) * 1.01f);
  origin_[0] = low[0];
  origin_[1] = low[1];
  columns_ = std::max(1, static_cast<int>(std::ceil((high[0] - low[0]) / cell_)) + 1);
  rows_ = std::max(1, static_cast<int>(std::ceil((high[1] - low[1]) / cell_)) + 1);
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Range{FLT_MAX, -FLT_MAX});
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile == nullptr || tile->header == nullptr) continue;
    ForEachDetailTriangle(*tile, [&](const float* a, const float* b, const float* c) {
      const float bottom = std::min({a[1], b[1], c[1]});
      const float top = std::max({a[1], b[1], c[1]});
      // Takes the triangle's bounding rectangle, which may widen cells it does not touch but
      // misses none that it does.
      const int c0 = Column(std::min({a[0], b[0], c[0]}));
      const int c1 = Column(std::max({a[0], b[0], c[0]}));
      const int r0 = Row(std::min({a[2], b[2], c[2]}));
      const int r1 = Row(std::max({a[2], b[2], c[2]}));
      for (int r = r0; r <= r1; ++r) {
        for (int col = c0; col <= c1; ++col) {
          Range& range = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + col];
          range.low = std::min(range.low, bottom);
          range.high = std::max(range.high, top);
        }
      }
    });
  }
}

int HeightBounds::Column(float x) const {
  // The clamp needs at least one column, so this may run only once the grid is sized.
  return std::clamp(static_cast<int>(std::floor((x - origin_[0]) / cell_)), 0, columns_ - 1);
}

int HeightBounds::Row(float z) const {
  return std::clamp(static_cast<int>(std::floor((z - origin_[1]) / cell_)), 0, rows_ - 1);
}

bool HeightBounds::ClearAround(const float* p, float reach) const {
  // Without a grid nothing is known, so the answer is the cautious one.
  if (cells_.empty()) return false;
  // Cells are clamped to the grid: surface outside it lies in no tile.
  const int c0 = Column(p[0] - reach);
  const int c1 = Column(p[0] + reach);
  const int r0 = Row(p[2] - reach);
  const int r1 = Row(p[2] + reach);
  for (int r = r0; r <= r1; ++r) {
    for (int col = c0; col <= c1; ++col) {
      const Range& range = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + col];
      if (range.low > range.high) continue;
      // With p at height 2 and reach 0.5, a cell of 3 to 4 is clear, while one of 0 to 1.5 touches
      // the band and is not.
      if (!(range.high < p[1] - reach || range.low > p[1] + reach)) return false;
    }
  }
  return true;
}

}  // namespace navmesh
