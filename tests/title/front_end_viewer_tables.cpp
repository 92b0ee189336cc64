// The front end's own viewer loop, in a title built with front-end viewers
// (whose sub-modes choices.h names): its list viewer, or its message-screen
// viewer while a shoulder is held as the loop starts. The viewers' state
// tables, their entries and the list viewer's first names.
#include <iterator>
#include <string>
#include <vector>

#include "tests/title/menus.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The list viewer's 42 entries in the game's order, one selection each.
constexpr uint32_t kListEntries = 0x8B60C;
constexpr uint32_t kListBodies[] = {0x8B210, 0x8B21A, 0x8B22B, 0x8B235, 0x8B246, 0x8B250, 0x8B261,
                                    0x8B26B, 0x8B27C, 0x8B286, 0x8B290, 0x8B2A1, 0x8B2AB, 0x8B2BC,
                                    0x8B2C6, 0x8B2D7, 0x8B2E1, 0x8B2F2, 0x8B2FC, 0x8B30D, 0x8B317,
                                    0x8B328, 0x8B332, 0x8B343, 0x8B34D, 0x8B35E, 0x8B368, 0x8B379,
                                    0x8B383, 0x8B394, 0x8B39B, 0x8B3A9, 0x8B3B0, 0x8B3BE, 0x8B3C5,
                                    0x8B3D3, 0x8B3DA, 0x8B3E8, 0x8B3EF, 0x8B3FD, 0x8B404, 0x8B412};
// The first entry's name and its kind's text (the second entry and the
// other kind's text are left empty).
constexpr uint32_t kFirstName = 0x1483DC, kKindZeroText = 0x147BDC;

// The message-screen viewer's 63 bodies in address order; its 126
// selections take them two by two, so each screen shows in both variants.
constexpr uint32_t kMessageEntries = 0x8BA94, kMessageSelections = 0x8BB90;
constexpr uint32_t kMessageSelectionCount = 126;

void WriteMessageEntries() {
  std::vector<uint32_t> bodies = {0x8B772, 0x8B77A, 0x8B782};
  for (uint32_t k = 0; k < 38; ++k) bodies.push_back(0x8B78B + 9 * k);
  for (uint32_t k = 0; k < 20; ++k) bodies.push_back(0x8B8DE + 6 * k);
  bodies.push_back(0x8B956);
  bodies.push_back(0x8B963);
  for (uint32_t i = 0; i < bodies.size(); ++i) Put32(kMessageEntries + 4 * i, bodies[i]);
  Bytes selections(kMessageSelectionCount);
  for (uint32_t s = 0; s < kMessageSelectionCount; ++s) selections[s] = static_cast<uint8_t>(s / 2);
  PutBytes(kMessageSelections, selections);
}

}  // namespace

void WriteFrontEndViewerTables() {
  if (!Chosen().front_end_viewers) return;
  WriteStateTable({"list viewer",
                   0x8B504,
                   0x8B518,
                   {0x8B1B8, 0x8B1C7, 0x8B4E1, 0x8B4ED, 0x8B4FC},
                   {{0, 0x8B1B8}, {1, 0x8B1C7}, {240, 0x8B4E1}, {241, 0x8B4ED}},
                   0x8B4FC});
  WriteStateTable({"message-screen viewer",
                   0x8B98C,
                   0x8B9A0,
                   {0x8B6F4, 0x8B700, 0x8B96E, 0x8B977, 0x8B986},
                   {{0, 0x8B6F4}, {1, 0x8B700}, {240, 0x8B96E}, {241, 0x8B977}},
                   0x8B986});
  for (uint32_t i = 0; i < std::size(kListBodies); ++i) Put32(kListEntries + 4 * i, kListBodies[i]);
  PutString(kFirstName, "NAME");
  PutString(kKindZeroText, "K0");
  WriteMessageEntries();
}

}  // namespace title
