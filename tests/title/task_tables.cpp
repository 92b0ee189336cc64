// The state tables of the tasks the title's run meets, each from the list of
// bodies the game gives for the task.
#include <array>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteTaskTables() {
  // The screen fade: start, run, end, end at once, nothing.
  WriteStateTable({"fade",
                   0xC0AB0,
                   0xC0AC4,
                   {0xC075F, 0xC07AB, 0xC07BF, 0xC07B9, 0xC07CE},
                   {{0, 0xC075F}, {1, 0xC07AB}, {240, 0xC07BF}, {241, 0xC07B9}},
                   0xC07CE});
  // The flash: start, run, end, delete, nothing. Its fan styles 0..4 take
  // the fan cases in the routine's order; colour schemes 0x00..0x80 (the
  // flags' high nibble) the nine colour cases in the order listed, and the
  // higher ones the case without colours. It shrinks over its last 13
  // frames to about a twentieth, by a factor or by steps.
  WriteStateTable({"flash",
                   0xC138C,
                   0xC13A0,
                   {0xC1111, 0xC1147, 0xC1373, 0xC1379, 0xC1382},
                   {{0, 0xC1111}, {1, 0xC1147}, {240, 0xC1373}, {241, 0xC1379}},
                   0xC1382});
  WriteRankedTable(0xC1494, 0xC1147, {0, 1, 2, 3, 4});
  constexpr std::array<uint32_t, 9> kFlashColours = {0xC11A1, 0xC11B9, 0xC11CE, 0xC11DB, 0xC11F0,
                                                     0xC120B, 0xC121E, 0xC1234, 0xC1253};
  for (uint32_t i = 0; i < kFlashColours.size(); ++i) Put32(0xC14A8 + 4 * i, kFlashColours[i]);
  Bytes schemes(177, 8);
  for (uint32_t k = 0; k < 8; ++k) schemes[16 * k] = static_cast<uint8_t>(k);
  PutBytes(0xC14CC, schemes);
  PutFloat(0x149CB4, 0.8f);
  PutFloat(0x149CB8, 0.073f);
  // The match set-up task: reset, frame, leave (241), delete, idle.
  WriteRankedStates(0x41A1C, 0x418B0, 5, 0x41A30, {{0, 0}, {1, 1}, {240, 2}, {241, 3}}, 4);
  // The camera view's set-up variants by clear mode, in the routine's order:
  // whole view, display-scaled, upper band, lower band.
  WriteRankedTable(0x14468, 0x143F0, {0, 1, 2, 3});
  // The render device's mode tables, in the order the bodies are listed:
  // colour register modes 0..5; fog modes 2..7 (linear, exponential,
  // squared, then off); light cone kinds 1..6; view properties 1..12 (eye
  // x, y, z, target x, roll, p0, near, far, then the empty body).
  WriteRankedTable(0x35920, 0x35750, {0, 1, 2, 3, 4, 5});
  WriteRankedTable(0x3564C, 0x35540, {0, 1, 2, 3, 3, 3});
  WriteRankedTable(0x34FEC, 0x34E40, {0, 1, 2, 3, 4, 5});
  WriteRankedTable(0x142FC, 0x14200, {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8});
  // The loader's disc statuses -1..11 onto its seven outcomes (busy, none,
  // error kinds 0..3, fatal): 0 and 2 (done, running) report nothing, 1 is
  // busy, 3..6 the four error kinds, the rest fatal.
  WriteRankedTable(0x76D68, 0x76CC0, {0, 1, 2, 3, 4, 5, 6});
  PutBytes(0x76D85 - 1, {6, 1, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6});
  // The overlay's blend modes 1..15: add, subtract, texture only, modulate
  // and vertex colour only for 1..5, modulate for 6..14, and vertex colour
  // only for 15, the mode the overlay draws its untextured items with.
  for (uint32_t i = 0; i < 5; ++i)
    Put32(0xB2B40 + 4 * i, std::array<uint32_t, 5>{0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2}[i]);
  PutBytes(0xB2B58, {0, 1, 2, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4});
  // The overlay's frame blending by pass mode (n = 0..4), in the cases' order.
  for (uint32_t i = 0; i < 5; ++i)
    Put32(0xB2D24 + 4 * i, std::array<uint32_t, 5>{0xB2B9A, 0xB2BB0, 0xB2BC3, 0xB2BD9, 0xB2BE6}[i]);
}

}  // namespace title
