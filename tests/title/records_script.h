// The records page's elements, made by the front end's program into its
// ScreenRecord beside the options screen's: the per-id bars, and the cells
// of the usage and matchup tables.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// The bar's descriptor at `offset` of the program, past its code.
void WriteRecordsElementData(scriptbuild::ScriptImage& img, uint32_t offset);
// Bytes WriteRecordsElementData writes.
constexpr uint32_t kRecordsElementDataSize = 0x50;
// The page's elements into the ScreenRecord `screen` (a register), the cells
// from the program's hidden text descriptor and the bars from the bar
// descriptor at `data_offset`, all holding still on `hold_track`.
void CreateRecordsElements(scriptbuild::ScriptImage& img, const scriptbuild::Operand& screen,
                           uint32_t text_descriptor, uint32_t data_offset, uint32_t hold_track);

}  // namespace title
