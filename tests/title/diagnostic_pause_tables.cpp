// The diagnostic pause menu's tables and texts (the pause menu mode nine's
// direct match installs while the debug level is set): its state bytes by
// the one rule of state_tables.h (build, run, 240 and 241 end), its six
// items' actions and labels.
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteDiagnosticPauseTables() {
  WriteStateTable({"diagnostic pause",
                   0x58884,
                   0x58898,
                   {0x585CF, 0x585FB, 0x58608, 0x58847, 0x5884E},
                   {{0, 0x585CF}, {1, 0x58608}, {240, 0x58847}, {241, 0x5884E}},
                   0x585FB});
  // Items 2..6: the display page, the game page, the heap check, the task
  // walks, the class walks.
  constexpr uint32_t kActions[] = {0x587BE, 0x587C9, 0x587D4, 0x587E3, 0x587FA};
  for (uint32_t i = 0; i < 5; ++i) Put32(0x5898C + 4 * i, kActions[i]);
  // Every item's action is the one block that acts on it.
  Put32(0x53898, 0x5388D);
  PutBytes(0x5389B + 1, Bytes(6, 0));
  // The labels of lines 1..6, the end of the page answering 0, the rest 1.
  WriteRankedTable(0x538A4, 0x537E0, {0, 1, 2, 3, 4, 5, 6, 7});
  Bytes lines(511 - 257 + 1, 7);
  for (uint8_t n = 0; n < 6; ++n) lines[n] = n;
  lines.back() = 6;
  PutBytes(0x537C3 + 257, lines);
  PutString(0x14352C, "DEBUG");
  PutString(0x143520, "STEP");
  PutString(0x143518, "SHOW");
  PutString(0x143510, "GAME");
  PutString(0x143508, "HEAP");
  PutString(0x143500, "TASKS");
  PutString(0x1434F8, "CLASS");
}

}  // namespace title
