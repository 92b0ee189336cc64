// Comparing a captured picture with a golden one: the whole runs' check,
// shared by their tests and by golden_compare, the command the Windows runs
// use.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wholerun {

// Bytes (RGBA, from row `first_row` down) that differ from the golden
// picture by more than the renderer's tolerance; empty `problem` when both
// pictures were read and have one size.
struct GoldenDifference {
  size_t differing = 0;
  std::string problem;
};
// A rectangle [x0, x1) by [y0, y1) of a picture left out of a comparison.
struct PictureArea {
  int x0, y0, x1, y1;
};
GoldenDifference CompareWithGolden(const std::filesystem::path& picture,
                                   const std::filesystem::path& golden, int first_row,
                                   const std::vector<PictureArea>& left_out = {});

}  // namespace wholerun
