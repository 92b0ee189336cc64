// The round's tables: what the round start, the fighting objects and the
// round's control read from the image.
#include "tests/title/choices.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The combatant camera's constants, in the fighters' units (a fighter stands
// about 1.8 tall; the round starts them 2.4 apart). The target is a point
// between the two focus points at chest height; the eye stands off to the
// side at u = max((10 - d) / 4, 1) x d from it, d being their distance (at
// least 2): 4.6 at the start, the two apart by half the picture's width.
// The eye rises by half and the target by a fifth of every unit beyond 2.
void WriteCombatantCamera() {
  PutFloat(0x140DA4, 1.0f);   // focus height above the standing height
  PutFloat(0x140DA0, 0.5f);   // shorter distances keep the side (and height gaps up to it)
  PutFloat(0x141AE8, 0.0f);   // a side turned past square changes the eye's side
  PutFloat(0x141AEC, 50.0f);  // distances and heights above it count as 50
  PutFloat(0x141AE4, 2.0f);   // least distance
  PutFloat(0x141AE0, 1.0f);   // added to a height gap for the least distance
  PutFloat(0x141AB0, 1.0f);   // both up by more than this and closer than
  PutFloat(0x141ADC, 1.0f);   //   this: the distance
  PutFloat(0x141AD8, 1.2f);   //   times this
  PutFloat(0x141AD4, 10.0f);  // stand-off: (this - d)
  PutFloat(0x141AD0, 0.25f);  //   times this, at least one
  PutFloat(0x141AC0, 0.5f);   // eye rise per unit beyond the least distance
  PutFloat(0x141ABC, 0.2f);   // target rise per unit beyond it
  PutDouble(0x141AC8, 1.2);   // distance factor for the heights while one is down
  PutDouble(0x13FD10, 0.5);   // height factor of the shifted targets
}

}  // namespace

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
  // The round's step by the control's step word 3..6: the round check, the
  // freeze check, and the end-of-round sequence for the last two.
  for (uint32_t step = 0; step < 4; ++step)
    Put32(0x4B1D8 + 4 * step, (const uint32_t[]){0x4B1AA, 0x4B1C8, 0x4B1B9, 0x4B1B9}[step]);
  // The end-of-round sequence's steps 1..5 in order, and its last effect by
  // kind 0..4: kinds 0 to 2 take effects 1 to 3, kinds 3 and 4 effect 4.
  for (uint32_t step = 0; step < 5; ++step)
    Put32(0x4A708 + 4 * step,
          (const uint32_t[]){0x4A1D0, 0x4A229, 0x4A273, 0x4A430, 0x4A65C}[step]);
  for (uint32_t kind = 0; kind < 5; ++kind)
    Put32(0x4A71C + 4 * kind,
          (const uint32_t[]){0x4A546, 0x4A594, 0x4A573, 0x4A5F0, 0x4A5F0}[kind]);
  // The slot data, which records a round so that its end can play the
  // finish again. Its task: start, run, end (240 and 241), nothing.
  WriteRankedStates(0x5C4EC, 0x5C480, 5, 0x5C500, {{0, 0}, {1, 1}, {240, 2}, {241, 3}}, 4);
  // Its per-frame step by state 1..6 (ring snapshots, a marked snapshot,
  // only the frame index): recording (1, 2) takes ring snapshots, the
  // playbacks (3..5) only count frames, the mark (6) marks one.
  WriteRankedTable(0x5C0F4, 0x5C030, {0, 0, 2, 2, 2, 1});
  // Its pad filter by state 1..6 (record, play then stop, play then record,
  // silence): recording records, a playback ends in silence (4), a rewind's
  // playback (5) goes back to recording, the mark records.
  WriteRankedTable(0x5C1D4, 0x5C110, {0, 0, 1, 3, 2, 0});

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
  // The pad-input strip's direction cases: every direction draws frame 0.
  WriteRankedTable(0x4916C, 0x48F30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The camera's modes 0..3 in the order the game treats them: the free
  // camera, nothing, the path camera (whose mode shows the debug display),
  // the combatant camera (whose mode sets the combatants up on the first
  // update). The routines rank by their calls in the dispatcher: free,
  // path, combatant, nothing.
  WriteRankedTable(0x3F198, 0x3F0D0, {0, 3, 1, 2});
  WriteCombatantCamera();
  // The scene's light types by their number (0 ambient, 1 directional, 2
  // point, 3 spot, as the light objects number them) onto the upload's
  // bodies, which lie in the order directional, point, spot, ambient.
  WriteRankedTable(0x1A254, 0x19FC0, {3, 0, 1, 2});
  // The directional lights' distance scale.
  PutFloat(kDirectionalScaleAddress, kDirectionalScale);

  // The models' shading operands, which the fighters' models are the first
  // to build. Colour codes 7..15: 7 is zero (the zero register), 8 is one
  // (the first fixed register), 9..15 the stage's selector inputs, whose
  // values take the seven bodies in their order. Otherwise by the source's
  // kind 0..4: nothing, a stage's output, the texture input, the constant
  // input, a ConstNode; the texture and constant numbers 1..5 take their
  // bodies in order.
  for (uint32_t code = 7; code <= 15; ++code)
    Put32(0x20C00 + 4 * (code - 7), code == 7 ? 0x20A7D : code == 8 ? 0x20A94 : 0x20AC2);
  const uint32_t colour_selectors[7] = {0x20AD8, 0x20ADC, 0x20AE0, 0x20AE4,
                                        0x20AE8, 0x20AEC, 0x20AEE};
  for (uint32_t i = 0; i < 7; ++i) Put32(0x20C24 + 4 * i, colour_selectors[i]);
  const uint32_t colour_kinds[5] = {0x20B3A, 0x20B57, 0x20B66, 0x20BA6, 0x20B4E};
  for (uint32_t i = 0; i < 5; ++i) Put32(0x20C40 + 4 * i, colour_kinds[i]);
  for (uint32_t i = 0; i < 5; ++i) {
    Put32(0x20C54 + 4 * i, 0x20B76 + 8 * i);
    Put32(0x20C68 + 4 * i, 0x20BB6 + 9 * i);
  }
  // Alpha: selector codes 9..15 take the seven bodies in order; by kind:
  // nothing, a stage's output, the texture input's register, the constant
  // input's register, a ConstNode.
  for (uint32_t i = 0; i < 7; ++i) Put32(0x20DF0 + 4 * i, 0x20D50 + 4 * i);
  const uint32_t alpha_kinds[5] = {0x20D8B, 0x20D9C, 0x20DBC, 0x20DC1, 0x20DA8};
  for (uint32_t i = 0; i < 5; ++i) Put32(0x20E0C + 4 * i, alpha_kinds[i]);
  // The combiner stages their compiler counts: positions 0..15 onto the
  // slots 0..15, and the four pending codes in the table's order.
  WriteRankedTable(0x20480, 0x20410, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  WriteRankedTable(0x20524, 0x204C0, {0, 1, 2, 3});
}

}  // namespace title
