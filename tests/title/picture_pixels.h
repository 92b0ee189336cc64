// Counting a picture's pixels by colour, or two pictures' differing pixels,
// for runs that check where something shows rather than the whole picture.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

namespace wholerun {

// The pixels of the rectangle [x0, x1) by [y0, y1) of a picture whose
// colour (red, green, blue) passes `test`. A picture that cannot be read,
// or is smaller than the rectangle, fails the calling test and counts 0.
size_t MatchingPixels(const std::filesystem::path& picture, int x0, int y0, int x1, int y1,
                      const std::function<bool(int, int, int)>& test);

// The pixels of the rectangle [x0, x1) by [y0, y1) whose colour differs by
// more than a few levels between two pictures of one size. Pictures that
// cannot be read or differ in size fail the calling test and count 0.
size_t DifferingPixels(const std::filesystem::path& a, const std::filesystem::path& b, int x0,
                       int y0, int x1, int y1);

}  // namespace wholerun
