// The records page's elements, made by the front end's program into its
// ScreenRecord beside the options screen's: the per-id bars, and the cells
// of the usage and matchup tables.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// The bar's and the cell's descriptors at `offset` of the program, past its
// code.
void WriteRecordsElementData(scriptbuild::ScriptImage& img, uint32_t offset);
// Bytes WriteRecordsElementData writes.
constexpr uint32_t kRecordsElementDataSize = 0x80;
// The page's elements into the ScreenRecord `screen` (a register), the bars
// and the cells from their descriptors at `data_offset`, all holding still
// on `hold_track`.
void CreateRecordsElements(scriptbuild::ScriptImage& img, const scriptbuild::Operand& screen,
                           uint32_t data_offset, uint32_t hold_track);

}  // namespace title
