// Renders a frame's draw list as a grid of character cells, the way the
// terminal front end shows it: bars as filled blocks, bordered images
// (dialog frames) as boxes that hide what is below, labels as their plain
// text wrapped to their width (a wide character takes two cells), a button's
// caption as "[n] caption". Pictures and plain colour boxes are not drawn.
//
//   platform::TextGrid grid(80, 24);
//   grid.Render(list, 1280, 720);
//   std::string screen = grid.Text();   // 24 lines of 80 cells
//
// Thread-safety: a grid is a value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace platform {

struct DrawList;

class VARDEL_API TextGrid {
 public:
  TextGrid(int columns, int rows);

  // Clears the grid and draws `list`, laid out on a screen of the given pixels.
  void Render(const DrawList& list, int screenWidth, int screenHeight);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // One row, trailing blanks removed.
  std::string Row(int row) const;
  // Every row, each ended by '\n'.
  std::string Text() const;

  // Cells a UTF-8 text takes: two for wide (CJK, full-width) characters.
  static int DisplayWidth(std::string_view text);

 private:
  // One UTF-8 glyph; size 0 marks the right half of a wide glyph.
  struct Cell {
    char bytes[4] = {' ', 0, 0, 0};
    unsigned char size = 1;
    void Set(std::string_view glyph);
    void Blank() { Set(" "); }
  };
  void Put(int column, int row, std::string_view glyph, int width);
  void Write(int column, int row, int limit, std::string_view text);
  void Box(int left, int top, int right, int bottom);

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
};

}  // namespace platform
