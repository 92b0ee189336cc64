// The match set-up's tables: the per-port machine's states, what a press
// does in each set-up mode, how a lost round ends by mode, and which join
// routine fills a port's selection list by mode.
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteMatchSetupTables() {
  // Port states 0..4 take the five behaviours in order.
  WriteRankedTable(0x59938, 0x59670, {0, 1, 2, 3, 4});
  // Set-up modes 2..13 onto the join reactions (first mark, alone, pair in
  // phase 0, pair, quit, nothing): versus pairs in phase 0, the single
  // modes join alone, mode 6 quits, the rest do nothing.
  WriteRankedTable(0x5994C, 0x59670, {2, 1, 0, 3, 4, 5, 5, 5, 5, 5, 5, 5});
  // A lost round by set-up mode 2..9 (ranking, by outcome, restart,
  // nothing): versus goes by outcome, the single modes enter the ranking.
  WriteRankedTable(0x59AC4, 0x59A00, {1, 0, 2, 1, 3, 3, 3, 3});
  // Option levels 0..7 onto the percentages 125 .. 80, in order.
  const uint32_t levels[8] = {0x3FAE4, 0x3FAEB, 0x3FAF2, 0x3FAF9,
                              0x3FB00, 0x3FB07, 0x3FB0E, 0x3FB15};
  for (uint32_t i = 0; i < 8; ++i) Put32(0x3FB40 + 4 * i, levels[i]);
  // A port's status line. Reduced display by state 0..3: the rule that
  // counts the ports playing for the waiting states, always one otherwise;
  // the two item tables by d = 0..3 take the items in the order listed.
  WriteRankedTable(0x59430, 0x592A0, {0, 1, 1, 0});
  WriteRankedTable(0x59440, 0x592A0, {0, 1, 2, 3});
  WriteRankedTable(0x59450, 0x592A0, {0, 1, 2, 3});
  // The stage line by set-up mode 0..13: versus (2) shows the fixed texts,
  // the single modes count stages, the rest show nothing.
  WriteRankedTable(0x58EB0, 0x58D50, {0, 1, 2, 3});
  PutBytes(0x58EC0, {2, 0, 3, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2});
  // The join routines by set-up mode 2..9.
  const uint32_t joins[8] = {0x5CFA0, 0x5D0A0, 0x5D170, 0x5D310,
                             0x5D3F0, 0x5D3F0, 0x5D3F0, 0x5D3F0};
  for (uint32_t i = 0; i < 8; ++i) Put32(0x5D57C + 4 * i, joins[i]);
}

}  // namespace title
