// The display record: the data block of the game's display task, made
// current by that task (its address at kCurrentRecord). Game code steers it
// through setters: four timed float channels, a flag word, bytes and a
// request that runs the task once. With no current record every setter does
// nothing and the readers answer 0.
//
// Record fields touched here: +4 u16 channel bits, +6 u16 flag word (0x800
// locks the channels), +10 u8 channel state bits, +11 u8, +12 u16, +14 u16,
// +16 + 16 d channel d {+0 duration, +4 rate, +8 target, +12 current}.
#pragma once

#include <cstdint>

#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_function.h"

namespace game::display_record {

constexpr uint32_t kCurrentRecord = 0x9BC7D0;
constexpr uint32_t kChannels = 4;
constexpr uint16_t kChannelLock = 0x800;
constexpr uint32_t kPadByte = pads::combined::kRepeat;  // low byte of the combined pad word

}  // namespace game::display_record

GUEST_DECLARE(000C0530);  // (value, flags)
GUEST_DECLARE(000C0570);  // (value)
GUEST_DECLARE(000C0590);  // (channel, target, duration)
GUEST_DECLARE(000C05F0);  // (channel, start, target, duration)
GUEST_DECLARE(000C0660);  // (value)
GUEST_DECLARE(000C0680);  // (value)
GUEST_DECLARE(000C06A0);  // (bits)
GUEST_DECLARE(000C06C0);  // (mask)
GUEST_DECLARE(000C06E0);  // (mask) -> flags AND mask, 0 without a record
GUEST_DECLARE(000C0700);  // () -> the channel state byte, 0 without a record
GUEST_DECLARE(000C0710);  // (): runs the display task once
GUEST_DECLARE(000C04D0);  // (value address, step, count) -> 1 stepped, 0 not
GUEST_DECLARE(000C04A0);  // (id) -> EntryRecords destroyed
