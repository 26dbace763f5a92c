/*
 * Works out once which detail triangles of a polygon share an edge, so that stepping over an edge
 * is a table lookup. The constructor fills a byte table per tile and Across reads it at the same
 * offset. Both rely on positions in the mesh's own arrays, so the mesh must stay in place and
 * unchanged.
 */
#include "navmesh/detail_links.h"

namespace navmesh {
namespace {

// The same edge order as Locate in detail_triangle.h reports.
constexpr int kEdgeEnds[3][2] = {{0, 1}, {0, 2}, {1, 2}};

bool HasCorner(const unsigned char* t, unsigned char corner) {
  return t[0] == corner || t[1] == corner || t[2] == corner;
}

}  // namespace

DetailLinks::DetailLinks(const dtNavMesh& mesh) : first_(mesh.getTile(0)) {
  tiles_.resize(static_cast<std::size_t>(mesh.getMaxTiles()));
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile == nullptr || tile->header == nullptr) continue;
    std::vector<unsigned char>& links = tiles_[static_cast<std::size_t>(i)];
    // Edges without a match keep kNone. A real index cannot equal it: triCount fits in a byte, so
    // k is at most 254.
    links.assign(static_cast<std::size_t>(tile->header->detailTriCount) * 3, kNone);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPolyDetail& detail = tile->detailMeshes[p];
      const unsigned char* tris = &tile->detailTris[detail.triBase * 4];
      for (int j = 0; j < detail.triCount; ++j) {
        for (int e = 0; e < 3; ++e) {
          const unsigned char from = tris[j * 4 + kEdgeEnds[e][0]];
          const unsigned char to = tris[j * 4 + kEdgeEnds[e][1]];
          for (int k = 0; k < detail.triCount; ++k) {
            if (k != j && HasCorner(&tris[k * 4], from) && HasCorner(&tris[k * 4], to)) {
              links[(detail.triBase + static_cast<unsigned>(j)) * 3 + static_cast<unsigned>(e)] =
                  static_cast<unsigned char>(k);
              break;
            }
          }
        }
      }
    }
  }
}

int DetailLinks::Across(const dtMeshTile& tile, const dtPoly& poly, int j, int edge) const {
  // tile and poly must be the mesh's own objects, not copies, since their addresses give the
  // indices.
  const std::vector<unsigned char>& links = tiles_[static_cast<std::size_t>(&tile - first_)];
  const dtPolyDetail& detail = tile.detailMeshes[&poly - tile.polys];
  const unsigned char next = links[(detail.triBase + static_cast<unsigned>(j)) * 3 + static_cast<unsigned>(edge)];
  return next == kNone ? -1 : next;
}

}  // namespace navmesh
