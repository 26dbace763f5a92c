// Bounds of the mesh surface's height over a coarse grid in x, z: for every
// cell, the lowest and highest point of any ground polygon's detail triangle
// that reaches into it. The smoother asks it whether any surface could lie
// within a given height of a point, to skip a nearest-polygon search.
//
// The grid covers the tiles' bounds in cells of at least kMinCell metres, and
// no more than kMaxCells of them (larger maps get larger, coarser cells).
//
// Thread-safety: immutable once built.
#pragma once

#include <DetourNavMesh.h>

#include <vector>

namespace navmesh {

class HeightBounds {
 public:
  static constexpr float kMinCell = 0.5f;
  static constexpr int kMaxCells = 1 << 18;

  explicit HeightBounds(const dtNavMesh& mesh);

  // Whether all surface within reach of p in x and z lies further than reach
  // above or below p.
  bool ClearAround(const float* p, float reach) const;

 private:
  struct Range {
    float low;
    float high;
  };

  int Column(float x) const;
  int Row(float z) const;

  float origin_[2] = {0, 0};
  float cell_ = kMinCell;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Range> cells_;  // rows_ x columns_; empty cells have low > high
};

}  // namespace navmesh
