// The shape of each SMPTE wipe as a function over the frame: a value that grows with the
// progress at which a pixel turns from the first source to the second. Only the order of the
// values matters; wipe_maps.cpp scales them to [0, 1] and draws the edges.
#pragma once

#include <cstdint>
#include <vector>

namespace qtl {

// Matrix wipes reveal the cells of a grid in a sequence; their shape needs the sequence, made
// once per map.
struct CellStep {
  float ordinal = 0;  // the cell's place in its sequence
  float count = 1;    // cells in that sequence (several sequences may run at once)
  int8_t dx = 1, dy = 0;  // the direction in which the sequence goes on through this cell
};
struct WipeGrid {
  static constexpr int kColumns = 8, kRows = 8;
  std::vector<CellStep> cells;  // kColumns * kRows, row by row; empty for other wipes
};

bool IsMatrixWipe(int32_t code) noexcept;
WipeGrid MakeWipeGrid(int32_t code);

// The shape's value at the pixel whose centre is (x, y) of a width x height frame. `grid` is
// MakeWipeGrid(code) for matrix wipes. The code must be a known one.
double WipeShape(int32_t code, const WipeGrid& grid, double x, double y, int32_t width,
                 int32_t height) noexcept;

}  // namespace qtl
