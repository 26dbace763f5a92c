#include "navmesh/nearest_poly.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace navmesh {
namespace {

PolyBoxes::Box BoxOf(const dtMeshTile& tile, int index) {
  const dtPoly& poly = tile.polys[index];
  PolyBoxes::Box box{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  const auto add = [&](const float* v) {
    for (int axis = 0; axis < 3; ++axis) {
      box.low[axis] = std::min(box.low[axis], v[axis]);
      box.high[axis] = std::max(box.high[axis], v[axis]);
    }
  };
  for (int k = 0; k < poly.vertCount; ++k) add(&tile.verts[poly.verts[k] * 3]);
  if (poly.getType() == DT_POLYTYPE_GROUND && index < tile.header->detailMeshCount) {
    const dtPolyDetail& detail = tile.detailMeshes[index];
    for (unsigned k = 0; k < detail.vertCount; ++k) add(&tile.detailVerts[(detail.vertBase + k) * 3]);
  }
  // Wider than any rounding of Detour's distances at these coordinates.
  float largest = 0;
  for (int axis = 0; axis < 3; ++axis) {
    largest = std::max(largest, std::max(std::fabs(box.low[axis]), std::fabs(box.high[axis])));
  }
  const float margin = 1e-3f + 4e-7f * largest;
  for (int axis = 0; axis < 3; ++axis) {
    box.low[axis] -= margin;
    box.high[axis] += margin;
  }
  return box;
}

// The search's score of a polygon, from Detour's closest point on it.
float Score(const dtMeshTile& tile, const float* p, const float* closest, bool over) {
  float diff[3];
  dtVsub(diff, p, closest);
  if (over) {
    const float d = dtAbs(diff[1]) - tile.header->walkableClimb;
    return d > 0 ? d * d : 0;
  }
  return dtVlenSqr(diff);
}

// A score no polygon in the box can beat: over the box (where the point may
// be over the polygon), how far beyond climb height it is from the box;
// beside it, the distance to it.
float LeastScore(const dtMeshTile& tile, const PolyBoxes::Box& box, const float* p) {
  float gap[3];
  for (int axis = 0; axis < 3; ++axis)
    gap[axis] = std::max(0.0f, std::max(box.low[axis] - p[axis], p[axis] - box.high[axis]));
  if (gap[0] > 0 || gap[2] > 0) return gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2];
  const float beyond = gap[1] - tile.header->walkableClimb;
  return beyond > 0 ? beyond * beyond : 0;
}

// Gathers the polygons the box meets, in Detour's order, with the least
// score each could have.
class Gather : public dtPolyQuery {
 public:
  struct Candidate {
    const dtMeshTile* tile;
    dtPolyRef ref;
    float least;
  };
  static constexpr int kMaxCandidates = 256;

  Gather(const PolyBoxes& boxes, const float* p) : boxes_(boxes), p_(p) {}

  void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      if (count_ == kMaxCandidates) {
        overflow_ = true;
        return;
      }
      candidates_[count_++] = {tile, refs[i], LeastScore(*tile, boxes_.Of(*tile, *polys[i]), p_)};
    }
  }

  bool Overflow() const { return overflow_; }
  int Count() const { return count_; }
  const Candidate& At(int i) const { return candidates_[i]; }

 private:
  const PolyBoxes& boxes_;
  const float* p_;
  Candidate candidates_[kMaxCandidates];
  int count_ = 0;
  bool overflow_ = false;
};

}  // namespace

PolyBoxes::PolyBoxes(const dtNavMesh& mesh) : first_(mesh.getTile(0)) {
  tiles_.resize(static_cast<std::size_t>(mesh.getMaxTiles()));
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile == nullptr || tile->header == nullptr) continue;
    std::vector<Box>& boxes = tiles_[static_cast<std::size_t>(i)];
    boxes.reserve(static_cast<std::size_t>(tile->header->polyCount));
    for (int k = 0; k < tile->header->polyCount; ++k) boxes.push_back(BoxOf(*tile, k));
  }
}

dtStatus FindNearestPoly(const dtNavMeshQuery& query, const PolyBoxes& boxes, const float* p, const float* extents,
                         const dtQueryFilter& filter, dtPolyRef probe, dtPolyRef* ref, float* point, bool* over) {
  Gather gather(boxes, p);
  const dtStatus status = query.queryPolygons(p, extents, &filter, &gather);
  if (dtStatusFailed(status)) return status;
  if (gather.Overflow()) return query.findNearestPoly(p, extents, &filter, ref, point, over);
  // The probe: the caller's when the box meets it, else the polygon that
  // could score least. Its score bounds the answer's from above.
  int first = -1;
  for (int i = 0; i < gather.Count(); ++i) {
    if (gather.At(i).ref == probe) {
      first = i;
      break;
    }
    if (first < 0 || gather.At(i).least < gather.At(first).least) first = i;
  }
  *ref = 0;
  if (first < 0) return DT_SUCCESS;
  float probePoint[3];
  bool probeOver = false;
  query.closestPointOnPoly(gather.At(first).ref, p, probePoint, &probeOver);
  const float limit = Score(*gather.At(first).tile, p, probePoint, probeOver);
  // Detour's order, keeping the first polygon with the lowest score.
  float best = FLT_MAX;
  for (int i = 0; i < gather.Count(); ++i) {
    const Gather::Candidate& candidate = gather.At(i);
    float closest[3];
    float score = limit;
    bool overThis = probeOver;
    if (i == first) {
      dtVcopy(closest, probePoint);
    } else {
      if (candidate.least > limit) continue;
      query.closestPointOnPoly(candidate.ref, p, closest, &overThis);
      score = Score(*candidate.tile, p, closest, overThis);
    }
    if (score < best) {
      best = score;
      *ref = candidate.ref;
      dtVcopy(point, closest);
      if (over != nullptr) *over = overThis;
    }
  }
  return DT_SUCCESS;
}

}  // namespace navmesh
