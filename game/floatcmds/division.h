// Integer division for the script families. The console's processor faults
// on a division by 0 and the game ends there; a script that divides by 0
// gets 0 instead, and the first such division is logged.
#pragma once

#include <cstdint>

namespace game::floatcmds {

uint32_t UnsignedDivide(uint32_t a, uint32_t b, uint32_t ip);
uint32_t UnsignedRemainder(uint32_t a, uint32_t b, uint32_t ip);
// 32-bit signed; INT_MIN / -1 (a fault on the console too) gives INT_MIN,
// logged once.
int32_t SignedDivide(int32_t a, int32_t b, uint32_t ip);
// Halfwords sign-extended; -32768 / -1 gives 32768.
int32_t SignedDivide16(int16_t a, int16_t b, uint32_t ip);

}  // namespace game::floatcmds
