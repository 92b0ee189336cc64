// The match set-up's tables: the per-port machine's states, what a press
// does in each set-up mode, how a lost round ends by mode, and which join
// routine fills a port's selection list by mode.
#include <array>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteMatchSetupTables() {
  // Port states 0..4 take the five behaviours in order.
  WriteRankedTable(0x59938, 0x59670, {0, 1, 2, 3, 4});
  // Set-up modes 2..13 onto the join reactions (first mark, alone, pair in
  // phase 0, pair, quit, nothing): versus and the single modes join alone,
  // mode 6 quits, the rest do nothing. Versus does not take the partner
  // along: the title's selection screen never has a second player join the
  // pad layer, so any button on the partner's controller would take player
  // 0 over and the partner's choice could never be confirmed; the computer
  // plays the other side instead.
  // The ring mode (9) joins alone too.
  // A title built with the set-up paths lets a port join mode 8 alone too.
  const uint32_t mode_eight = Chosen().setup_paths ? 1u : 5u;
  WriteRankedTable(0x5994C, 0x59670, {1, 1, 0, 3, 4, 5, mode_eight, 1, 5, 5, 5, 5});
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

  // The statistics by set-up mode 2..12 (the bytes of modes 0 and 1 would
  // lie in the jump tables; those modes never count): every mode counts
  // round results, and counts a port's own identity as played.
  Put32(0x3B948, 0x3B8FC);
  Put32(0x3B94C, 0x3B947);
  Put32(0x3B9B4, 0x3B98C);
  Put32(0x3B9B8, 0x3B9B1);
  for (uint32_t i = 0; i < 3; ++i)
    Put32(0x3BADC + 4 * i, (const uint32_t[]){0x3B9FA, 0x3BA10, 0x3BA42}[i]);
  for (uint32_t mode = 2; mode <= 12; ++mode)
    for (uint32_t bytes : {0x3B94Eu, 0x3B9BAu, 0x3BAE6u}) PutBytes(bytes + mode, {0});

  // The phase machine by phase 0..7: no match and no player end the set-up,
  // after a lost match the ending check, a finished round the mode's step,
  // phase 4 a stage or round, between rounds (6, after the selection) the
  // short-mode step, which starts the round on what was chosen, the ending
  // its sub-steps.
  {
    const uint32_t end = 0x41670, stage_or_round = 0x4167E, ending = 0x416B2, mode = 0x416ED,
                   short_mode = 0x4177F, check = 0x417C7, nothing = 0x417F5;
    const uint32_t phases[8] = {end, check, end, mode, stage_or_round, nothing, short_mode, ending};
    for (uint32_t p = 0; p < 8; ++p) Put32(0x417F8 + 4 * p, phases[p]);
  }
  // Ending sub-steps 0..3: the result media, the two-object scene, then the end.
  for (uint32_t i = 0; i < 4; ++i)
    Put32(0x41818 + 4 * i, std::array<uint32_t, 4>{0x416D1, 0x416DF, 0x41670, 0x41670}[i]);
  // The mode step by set-up mode 2..9: versus plays rounds until the match
  // is decided, the single modes go on to their next stage, the rest continue.
  for (uint32_t i = 0; i < 8; ++i)
    Put32(0x41828 + 4 * i, std::array<uint32_t, 8>{0x4171D, 0x41724, 0x41724, 0x41724, 0x41724,
                                                   0x4170F, 0x4170F, 0x4170F}[i]);
  // The short-mode step: every mode 0..13 starts a new round with a stage reset.
  Put32(0x41848, 0x41797);
  Put32(0x4184C, 0x417B9);
  PutBytes(0x41850, Bytes(14, 0));
  // A port joining, by phase 0..6: with no match running (0, 1, 2) it
  // prepares one; during a round it is announced; while waiting (6) it is
  // announced when marked; phases 4 and 5 ignore it.
  {
    const uint32_t prepare = 0x40805, announce = 0x4082D, if_marked = 0x4084C, nothing = 0x4089B;
    uint32_t phases[7] = {prepare, prepare, prepare, announce, nothing, nothing, if_marked};
    // A title built with the set-up paths answers a port joining a round
    // with the phase-4 step (phase_four.h).
    if (Chosen().setup_paths) phases[3] = 0x4086A;
    for (uint32_t p = 0; p < 7; ++p) Put32(0x4089C + 4 * p, phases[p]);
  }
  // The last player gone: during a round (phase 3) by mode, else nothing; by
  // mode 2..9 the game is over.
  Put32(0x40994, 0x40918);
  Put32(0x40998, 0x4095B);
  PutBytes(0x4099C, {1, 1, 1, 0, 1, 1, 1});
  Put32(0x409A4, 0x40933);
  Put32(0x409A8, 0x4095B);
  Put32(0x409AC, 0x4095C);
  PutBytes(0x409AE + 2, Bytes(8, 0));
  // Pads merge in every phase 1..7; the pause menu is checked during a round,
  // held otherwise.
  Put32(0x40F30, 0x40E6E);
  Put32(0x40F34, 0x40F2C);
  PutBytes(0x40F37 + 1, Bytes(7, 0));
  Put32(0x414B0, 0x41459);
  Put32(0x414B4, 0x414A0);
  PutBytes(0x414B7 + 1, {1, 1, 0, 1, 1, 1, 1});
}

}  // namespace title
