#include "navmesh_build/obj_mesh.h"

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace navmesh_build {
namespace {

// The words are views into the caller's text, valid only as long as that text.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t begin = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

bool ParseFloat(std::string_view word, float* value) {
  auto [end, ec] = fast_float::from_chars(word.data(), word.data() + word.size(), *value);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(*value);
}

// The vertex part of a face corner ("12/3/4" -> 12), resolved to 0-based.
bool ParseCorner(std::string_view word, int vertexCount, int* index) {
  word = word.substr(0, word.find('/'));
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value == 0) return false;
  *index = value > 0 ? value - 1 : vertexCount + value;
  // With 8 vertices read so far, "8" gives 7, "-1" gives 7, and "-9" gives -1, which is refused.
  return *index >= 0 && *index < vertexCount;
}

}  // namespace

bool ParseObj(std::string_view text, TriangleMesh* mesh, std::string* error) {
  mesh->vertices.clear();
  mesh->triangles.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = Split(line);
    if (words.empty()) continue;
    const auto fail = [&](const char* reason) {
      *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    };
    if (words[0] == "v") {
      if (words.size() < 4) return fail("vertex needs x y z");
      float p[3];
      for (int i = 0; i < 3; ++i) {
        if (!ParseFloat(words[i + 1], &p[i])) return fail("bad vertex coordinate");
      }
      mesh->vertices.insert(mesh->vertices.end(), p, p + 3);
    } else if (words[0] == "f") {
      if (words.size() < 4) return fail("face needs at least three corners");
      std::vector<int> corners;
      for (std::size_t i = 1; i < words.size(); ++i) {
        int index = 0;
        // The count covers only vertices above this line, so a face can't refer to a later one.
        if (!ParseCorner(words[i], mesh->VertexCount(), &index)) return fail("bad or out-of-range face index");
        corners.push_back(index);
      }
      // Corners a b c d e become abc, acd and ade, which keeps the winding.
      for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        mesh->triangles.insert(mesh->triangles.end(), {corners[0], corners[i], corners[i + 1]});
      }
    }
  }
  return true;
}

bool LoadObj(const std::string& path, TriangleMesh* mesh, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParseObj(text.str(), mesh, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace navmesh_build
