// Reading a line of cell-font text back from a run's picture: every unit of
// every character's cell is compared with the title's bitmap font, so a
// wrong glyph, a wrong place or spacing and a wrong colour all show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace wholerun {

// A line as the overlay draws it: the first character's top left corner on
// the 640 x 480 screen, the character size, the colour the glyphs' ink
// takes, and the spacing: fixed (every character as wide as the character
// width) or the page font's proportional spacing, where a glyph advances by
// its advance in the title's page font and a space by `space`.
struct TextLine {
  std::string text;
  float x = 0, y = 0;
  float width = 0, height = 0;
  uint32_t rgb = 0xFFFFFF;  // 0xRRGGBB
  bool page_proportional = false;
  float space = 0;
};

// How far the drawer moves on after character `c` of `line`, and the width
// of the whole line.
float Advance(const TextLine& line, char c);
float LineWidth(const TextLine& line);

// The x at which a line `width` wide starts when the overlay centres it on
// the screen.
float CentredX(float width);

// Success when, at the centre of each unit of each character's cell (the
// picture holds the screen scaled to fit, centred), a line over a dark
// background shows its colour where the font has ink and next to nothing
// where the font has none. A failure names the first units that differ.
::testing::AssertionResult ReadsLine(const std::filesystem::path& picture, const TextLine& line);

}  // namespace wholerun
