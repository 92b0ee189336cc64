// The round's tables: what the round start, the fighting objects and the
// round's control read from the image.
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteRoundTables() {
  // A fighting object's loading flags by port 0..3: one flag word per port,
  // in the order of their code, for both object creators.
  WriteRankedTable(0x59C88, 0x59BB0, {0, 1, 2, 3});
  WriteRankedTable(0x59DA4, 0x59CA0, {0, 1, 2, 3});
  // The meters' round reset by kind 0..3: a fresh round (half gauge, no
  // damage), the carried values, the limit, and kind 3 as the carried ones.
  for (uint32_t kind = 0; kind < 4; ++kind)
    Put32(0x4ED5C + 4 * kind, (const uint32_t[]){0x4EBF9, 0x4EC16, 0x4ECD0, 0x4EC16}[kind]);

  // The round's control: the time settings 0..6 onto the limits in the
  // order listed (1200, 2400, 3600, 5400, 60 frames, none), the seventh
  // without a limit too.
  for (uint32_t setting = 0; setting < 7; ++setting)
    Put32(0x49F08 + 4 * setting, (const uint32_t[]){0x49E8F, 0x49E98, 0x49EA1, 0x49EA6, 0x49EAF,
                                                    0x49EB8, 0x49EB8}[setting]);
  // The round's light fade task: start, step, stop, delete, nothing.
  WriteStateTable({"light fade",
                   0x4FAA0,
                   0x4FAB4,
                   {0x4FA68, 0x4FA6E, 0x4FA8B, 0x4FA91, 0x4FA9A},
                   {{0, 0x4FA68}, {1, 0x4FA6E}, {240, 0x4FA8B}, {241, 0x4FA91}},
                   0x4FA9A});
  // The match display, both kinds: start, (kind 1: the history port,) the
  // frame's work, leave, delete, nothing.
  WriteStateTable({"match display",
                   0x495F4,
                   0x49608,
                   {0x4956A, 0x49575, 0x495D3, 0x495DE, 0x495ED},
                   {{0, 0x4956A}, {1, 0x49575}, {240, 0x495D3}, {241, 0x495DE}},
                   0x495ED});
  WriteStateTable({"match display with histories",
                   0x49884,
                   0x4989C,
                   {0x49742, 0x4974C, 0x49769, 0x49865, 0x4986F, 0x4987E},
                   {{0, 0x49742}, {1, 0x4974C}, {2, 0x49769}, {240, 0x49865}, {241, 0x4986F}},
                   0x4987E});
  // The camera's modes 0..3 in the order the game treats them: the free
  // camera, nothing, the path camera (whose mode shows the debug display),
  // the combatant camera (whose mode sets the combatants up on the first
  // update). The routines rank by their calls in the dispatcher: free,
  // path, combatant, nothing.
  WriteRankedTable(0x3F198, 0x3F0D0, {0, 3, 1, 2});
}

}  // namespace title
