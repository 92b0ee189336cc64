// The image data the second stage reads: the light set-up's bodies by light
// type, numbered as the light upload's (0 directional, 1 point, 2 spot,
// 3 ambient: both routines list their bodies in that order), and the scene
// nodes' property ids, which its animated part's value track names.
#include <cstdint>

#include "tests/title/choices.h"
#include "tests/title/crate_script.h"
#include "tests/title/stage_animation.h"
#include "tests/title/stage_moving_parts.h"
#include "tests/title/stage_object.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The property setter's cases in the order of its code: the path position,
// rotation, translation and scale by axis, the two visibilities, the two
// handler walks, the three hooks, the four matrix columns, the
// decomposition and nothing.
constexpr uint32_t kPropertyCases[] = {0x18191, 0x18202, 0x18242, 0x1825A, 0x18272, 0x1828A,
                                       0x182A2, 0x182BA, 0x182D2, 0x182EA, 0x18302, 0x18338,
                                       0x1836E, 0x1839D, 0x183CA, 0x183FE, 0x1841F, 0x18441,
                                       0x1845C, 0x18477, 0x18492, 0x184AD, 0x1852D};
constexpr uint32_t kPropertyCaseTable = 0x18538, kPropertyIds = 0x18593;
constexpr uint8_t kDecomposeCase = 21, kNothingCase = 22;
constexpr uint32_t kLastPlainId = 21, kFirstDecomposeId = 54, kLastId = 57;
// The controller step writes a node's world matrix columns as ids 50 to 53.
constexpr uint32_t kFirstColumnId = 50, kFirstColumnCase = 17;

}  // namespace

void WriteStageTables() {
  constexpr uint32_t kTemplateTypes = 0x1A5FC, kLightSetUp = 0x1A4C0;
  // Light template types (0 ambient, 1 directional, 2 point, 3 spot) onto
  // the set-up's bodies, which lie in the order directional, point, spot,
  // ambient.
  WriteRankedTable(kTemplateTypes, kLightSetUp, {3, 0, 1, 2});
  // Property ids 1 to 21 take the cases in order (kNodeRotationY is the
  // third); 50 to 53 the matrix columns again and 54 to 57 the
  // decomposition (the game names those eight); the rest nothing.
  for (uint32_t i = 0; i < std::size(kPropertyCases); ++i)
    Put32(kPropertyCaseTable + 4 * i, kPropertyCases[i]);
  Bytes ids(kLastId, kNothingCase);
  for (uint32_t id = 1; id <= kLastId; ++id) {
    if (id <= kLastPlainId) ids[id - 1] = static_cast<uint8_t>(id - 1);
    if (id >= kFirstDecomposeId) ids[id - 1] = kDecomposeCase;
    if (id >= kFirstColumnId && id < kFirstColumnId + 4)
      ids[id - 1] = static_cast<uint8_t>(kFirstColumnCase + id - kFirstColumnId);
  }
  PutBytes(kPropertyIds + 1, ids);
  static_assert(kNodeRotationY == 3);
  WriteStageObjectTables();
  WriteCrateScriptTables();
  WriteValueTrackTables();
  WriteMovingPartsTables();
}

}  // namespace title
