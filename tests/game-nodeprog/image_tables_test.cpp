// The node programs' tables in the player's executable (skipped when no game
// image is present): every entry names one of its routine's case bodies, and
// the byte tables stay inside their jump tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

using NodeProgramImageTables = harness::GameImageTest;

// The bodies form a set because entries may share one: the ten vector selectors lead to seven
// bodies.
struct Table {
  const char* name;
  uint32_t address, entries;
  std::set<uint32_t> bodies;
};

// Checks membership only, so a reordered or repeated entry still passes. Expectations rather than
// assertions let one run list every bad entry.
TEST_F(NodeProgramImageTables, EveryEntryNamesACaseBody) {
  const Table tables[] = {
      {"word selectors", 0xABA28, 4, {0xAB9FA, 0xABA02, 0xABA0A, 0xABA12}},
      {"vector selectors",
       0xAC068,
       10,
       {0xABFDE, 0xABFF2, 0xAC006, 0xAC020, 0xAC03A, 0xAC04E, 0xAC065}},
      {"shape kinds", 0xAEAC0, 7, {0xAE71E, 0xAE7C3, 0xAE7E3, 0xAE80C, 0xAE849, 0xAE890, 0xAE8FD}},
      {"program cases", 0xB1D30, 39, {0xAEC7A, 0xAED23, 0xAED60, 0xAF1A5, 0xAF47C, 0xAF68D, 0xAF939,
                                      0xAFC7D, 0xAFF83, 0xB0029, 0xB0319, 0xB04EF, 0xB06C7, 0xB08BD,
                                      0xB0961, 0xB0A2E, 0xB0AA9, 0xB0B74, 0xB0C69, 0xB0DD3, 0xB11EA,
                                      0xB129E, 0xB13A2, 0xB14CB, 0xB15E8, 0xB1631, 0xB167C, 0xB16C7,
                                      0xB16E9, 0xB170D, 0xB1731, 0xB179B, 0xB1809, 0xB1877, 0xB1C8E,
                                      0xB1CBB, 0xB1CE8, 0xB1CF7, 0xB1D24}},
  };
  for (const Table& t : tables) {
    for (uint32_t i = 0; i < t.entries; ++i) {
      const uint32_t entry = guest::Read32(t.address + 4 * i);
      EXPECT_TRUE(t.bodies.count(entry)) << t.name << " entry " << i << ": " << std::hex << entry;
    }
  }
  // Ops count from 1, so the base lies one byte before the table. The jump table's 39 words end at
  // 0xB1D30 + 156 = 0xB1DCC, exactly where the byte for op 1 lies; a value of 39 would therefore
  // take these bytes for a code address.
  for (uint32_t op = 1; op <= 195; ++op) EXPECT_LT(guest::Read8(0xB1DCB + op), 39) << op;
  // The same layout with seven words: 0xAEAC0 + 28 = 0xAEADC, the byte for kind 1.
  for (uint32_t kind = 1; kind <= 34; ++kind) EXPECT_LT(guest::Read8(0xAEADB + kind), 7) << kind;
}

}  // namespace
