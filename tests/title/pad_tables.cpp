// The pad layer's tables: which byte of a controller's reading, once
// pressed far enough, sets which button bit of the game's pad words; and
// which port feeds which player until controllers are dealt anew; and the
// fighters' default button assignment; and the vibration request's kinds.
#include "tests/title/choices.h"
#include "tests/title/menus.h"
#include "tests/title/title.h"

namespace title {

void WritePadTables() {
  constexpr uint32_t kAnalogButtons = 0x14CD28;  // 8 × {byte index, bits}
  for (uint32_t i = 0; i < 8; ++i) {
    Put32(kAnalogButtons + 8 * i, i);
    Put32(kAnalogButtons + 8 * i + 4, kAnalogButtonBits[i]);
  }
  // Port i feeds player i, and the copy taken before a change agrees.
  constexpr uint32_t kPlayerOfPort = 0x9551D4, kPortOfPlayer = 0x9551D8,
                     kPortOfPlayerCopy = 0x9551DC;
  const Bytes in_order = {0, 1, 2, 3};
  for (uint32_t table : {kPlayerOfPort, kPortOfPlayer, kPortOfPlayerCopy})
    PutBytes(table, in_order);

  // The default assignment every port starts with: for the buttons B, A,
  // X, Y, the two shoulders and the extra one (in the assignment's order),
  // the fighter's input bits they set. A is the first attack button, B the
  // second, Y the third and X guards; the left shoulder is the powered
  // button; the right shoulder and the extra button do nothing.
  constexpr uint32_t kDefaultAssignment = 0x14D4D4;
  const uint16_t assignment[7] = {
      input::kAttack2, input::kAttack1, input::kGuard, input::kAttack3, input::kPowered, 0, 0};
  for (uint32_t i = 0; i < 7; ++i) Put16(kDefaultAssignment + 2 * i, assignment[i]);

  // The sticks: a raw axis scaled to 1 at full deflection, a quarter of it
  // dead, a direction bit beyond half way; the compact record's bytes reach
  // 127. Without these the driver divides by a zero span.
  constexpr uint32_t kRawScale = 0x14CC54, kRawScaleToo = 0x141268, kFullScale = 0x14CC58,
                     kDeadZone = 0x14CC5C, kDirectionThreshold = 0x14CC50;
  PutFloat(kRawScale, 1.0f / 32767.0f);
  PutFloat(kRawScaleToo, 1.0f);
  PutFloat(kFullScale, 1.0f);
  PutFloat(kDeadZone, 0.25f);
  PutFloat(kDirectionThreshold, 0.5f);
  for (uint32_t compact : {0x141260u, 0x141264u}) PutFloat(compact, 127.0f);

  // A vibration request (by a hit, or the controller page's preview when
  // its switch goes on) picks one of four bodies by its kind; kind k takes
  // the k-th body in code order, which queues pattern record k. The records
  // are only handed on, never read: each holds its kind and a length.
  constexpr uint32_t kVibrationRequest = 0x7B610, kVibrationKinds = 0x7B6BC,
                     kVibrationPatterns = 0x9551E0;
  PutRanked(kVibrationKinds, kVibrationRequest, {0, 1, 2, 3});
  for (uint32_t d = 0; d < 4; ++d) {
    Put32(kVibrationPatterns + 8 * d, d);
    Put32(kVibrationPatterns + 8 * d + 4, 10 * (d + 1));
  }
}

}  // namespace title
