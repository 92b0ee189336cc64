// The vertical-blank service of the streams: drains the request queue,
// feeds every stream and removes the finished ones. Runs on the service
// thread; only the stream volume word is shared with the game thread.
#include "game/sound/music.h"
#include "game/sound/sound_layer.h"
#include "game/sound/stream_parts.h"
#include "game/sound/voices.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/exit_list.h"
#include "runtime/hle/crt/heap.h"
#include "runtime/hle/dsound/stream_volume.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/last_error.h"

using namespace game::sound;
using namespace game::sound::stream;
namespace wb = game::sound::wave_bank;

namespace {

constexpr auto kStd = guest::Convention::kStdcall;
constexpr uint32_t kNone = 0xFFFFFFFF;

bool Pending(uint32_t self, uint32_t i) {
  return Field(Slot(self, i), kSlotStatus) == status::kPending;
}

// The stream volume, clamped to 0 in the word itself when positive; a
// value the game writes meanwhile is kept.
int32_t ClampedStreamVolume() {
  uint32_t* word = guest::Word(kStreamVolume);
  uint32_t value = __atomic_load_n(word, __ATOMIC_ACQUIRE);
  while (static_cast<int32_t>(value) > 0) {
    if (__atomic_compare_exchange_n(word, &value, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      return 0;
    }
  }
  return static_cast<int32_t>(value);
}

void DestroyAll(X86Context& ctx) {
  const uint32_t count = guest::Read32(kStreamCount);
  for (uint32_t i = 0; i < count && i < kMaxStreams; ++i) {
    const uint32_t object = guest::Read32(kStreamList + 4 * i);
    guest::Call(ctx, sub_000DD5A0, {}, {.ecx = object});
    guest::Call(ctx, sub_000E40EF, {object});
  }
  guest::Write32(kStreamCount, 0);
}

uint32_t ErrorStatus(uint32_t error) {
  return static_cast<int32_t>(error) > 0 ? 0x80070000u | (error & 0xFFFF) : error;
}

uint32_t LastError(X86Context& ctx) {
  return guest::Call(ctx, sub_000DF2A4, {}, {}, kStd);
}

}  // namespace

GUEST_FUNCTION(000DD550) {
  guest::Call(ctx, sub_000DD420);
  uint32_t count = guest::Read32(kStreamCount);
  uint32_t i = 0;
  while (i < count) {
    const uint32_t object = guest::Read32(kStreamList + 4 * i);
    // A stream whose set-up failed is still finished from its construction.
    if (Field(object, kFinished) == 0) guest::Call(ctx, sub_000DDA10, {}, {.ecx = object});
    if (Field(object, kFinished) == 0) {
      ++i;
      continue;
    }
    guest::Call(ctx, sub_000DD5A0, {}, {.ecx = object});
    guest::Call(ctx, sub_000E40EF, {object});
    for (uint32_t j = i; j + 1 < count; ++j) {
      guest::Write32(kStreamList + 4 * j, guest::Read32(kStreamList + 4 * (j + 1)));
    }
    --count;
  }
  guest::Write32(kStreamCount, count);
  CallSound(ctx, library::kWork, {});
  ctx.eax = 0;
  guest::Return(ctx);
}

// ecx = this -> 0, or 0x80004005 when the stream's status cannot be read.
GUEST_FUNCTION(000DDA10) {
  const uint32_t self = ctx.ecx;
  uint32_t result = 0;
  if (Field(self, kHold) == 0) {
    const uint32_t stream = Field(self, kStream), source = Field(self, kSource);
    guest::Call(ctx, sub_000FD7BD, {stream, static_cast<uint32_t>(ClampedStreamVolume())}, {},
                kStd);
    Method(ctx, source, kWork, {source});
    ctx.esp -= 8;
    const uint32_t status_word = ctx.esp, slot_word = ctx.esp + 4;
    guest::Write32(status_word, 0);
    const uint32_t s = Method(ctx, stream, kStatusMethod, {stream, status_word});
    if (static_cast<int32_t>(s) < 0) {
      result = status::kFail;
    } else if (guest::Read32(status_word) & 0x2) {
      while (Field(self, kFinished) == 0 &&
             guest::Call(ctx, sub_000DD790, {slot_word}, {.ecx = self}) != 0) {
        const uint32_t slot = guest::Read32(slot_word);
        const bool read = Field(Slot(self, slot), kSlotPhase) == 1;
        guest::Call(ctx, read ? sub_000DD7E0 : sub_000DD950, {slot}, {.ecx = self});
        // A refused read leaves its slot ready to read again: it is retried
        // at the next service rather than spun on now.
        if (read && Field(Slot(self, slot), kSlotPhase) == 1) break;
      }
    }
    ctx.esp += 8;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// ecx = this; (slot out) -> 1 with the next slot to work on, or 0.
GUEST_FUNCTION(000DD790) {
  const uint32_t self = ctx.ecx, out = guest::Arg(ctx, 0);
  const uint32_t splice = Field(self, kSpliceSlot);
  uint32_t pick = kNone;
  if (splice != kNone && splice < 2 && !Pending(self, splice)) {
    pick = splice;
  } else if (!Pending(self, 0)) {
    pick = 0;
  } else if (!Pending(self, 1)) {
    pick = 1;
  }
  if (pick != kNone) guest::Write32(out, pick);
  ctx.eax = pick != kNone ? 1 : 0;
  guest::Return(ctx);
}

// ecx = this; (slot) -> 0: asks the file source for the slot's packet. A
// read the source refuses is retried later, with the pass's counters as
// they were.
GUEST_FUNCTION(000DD7E0) {
  const uint32_t self = ctx.ecx, i = guest::Arg(ctx, 0);
  const uint32_t slot = Slot(self, i), packet = Field(self, kPacketSize);
  const uint32_t align = Field(Field(self, kBlock), wb::kAlignment);
  const uint32_t to_read = Field(self, kToRead);
  uint32_t ask = packet;
  if (to_read > 0 && to_read < packet) {
    SetField(slot, kSlotBytes, to_read);
    ask = align ? (to_read + align - 1) / align * align : to_read;
  }
  ctx.esp -= 24;
  const uint32_t record = ctx.esp;
  const uint32_t fields[6] = {Field(self, kPackets) + i * packet, ask, 0, slot + kSlotStatus, 0, 0};
  for (uint32_t k = 0; k < 6; ++k) guest::Write32(record + 4 * k, fields[k]);
  SetField(slot, kSlotPhase, 0);
  const uint32_t source = Field(self, kSource);
  const uint32_t s = Method(ctx, source, kProcess, {source, 0, record});
  ctx.esp += 24;
  if (static_cast<int32_t>(s) < 0 && s != status::kPending) {
    SetField(slot, kSlotPhase, 1);
    SetField(slot, kSlotStatus, 0);
    SetField(slot, kSlotBytes, packet);
  } else {
    const uint32_t bytes = Field(slot, kSlotBytes);
    SetField(self, kTaken, Field(self, kTaken) + bytes);
    SetField(self, kToRead, to_read - bytes);
    if (to_read - bytes == 0) {
      if (Field(self, kLooping)) {
        const uint32_t entry = Field(self, kEntry), header = Field(self, kHeader);
        const uint32_t loop_start = Field(entry, wb::kLoopStart);
        const uint32_t r = align ? loop_start % align : 0;
        const uint32_t head =
            Field(entry, wb::kPlayOffset) + Field(header, wb::kDataOffset) + loop_start;
        SetField(self, kTaken, 0);
        SetField(self, kSpliceSlot, i);
        SetField(self, kNextRead, (align ? head - head % align : head) + packet);
        SetField(self, kToRead, r + Field(entry, wb::kLoopLength) - packet);
        Method(ctx, source, kSeek, {source, Field(self, kNextRead), 0, 0});
      } else {
        SetField(self, kFinished, 1);
      }
    }
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// ecx = this; (slot): hands the slot's packet to the stream, and the loop
// head after it when the pass ended in this slot.
GUEST_FUNCTION(000DD950) {
  const uint32_t self = ctx.ecx, i = guest::Arg(ctx, 0);
  const uint32_t slot = Slot(self, i), packet = Field(self, kPacketSize);
  const uint32_t stream = Field(self, kStream);
  ctx.esp -= 24;
  const uint32_t record = ctx.esp;
  const uint32_t fields[6] = {
      Field(self, kPackets) + i * packet, Field(slot, kSlotBytes), 0, slot + kSlotStatus, 0, 0};
  for (uint32_t k = 0; k < 6; ++k) guest::Write32(record + 4 * k, fields[k]);
  SetField(slot, kSlotPhase, 1);
  Method(ctx, stream, kProcess, {stream, record, 0});
  SetField(slot, kSlotBytes, packet);
  if (Field(self, kSpliceSlot) == i) {
    SetField(self, kSpliceSlot, kNone);
    const uint32_t align = Field(Field(self, kBlock), wb::kAlignment);
    const uint32_t r = align ? Field(Field(self, kEntry), wb::kLoopStart) % align : 0;
    const uint32_t head[6] = {Field(self, kLoopHead) + r, packet - r, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 6; ++k) guest::Write32(record + 4 * k, head[k]);
    Method(ctx, stream, kProcess, {stream, record, 0});
  }
  ctx.esp += 24;
  guest::Return(ctx);
}

// (record) -> 0: destroys every stream when the record's first word is 0.
GUEST_FUNCTION(000DD3D0) {
  if (guest::Read32(guest::Arg(ctx, 0)) == 0) DestroyAll(ctx);
  ctx.eax = 0;
  guest::Return(ctx);
}

// The destroy loop of the above, as an entry of its own.
GUEST_FUNCTION(000DD3EA) {
  DestroyAll(ctx);
  ctx.eax = 0;
  guest::Return(ctx);
}

// (handle, buffer, size, file offset, overlapped or 0) -> status. Without a
// record of the caller's the read is waited for.
GUEST_FUNCTION(000DCFD0) {
  const uint32_t handle = guest::Arg(ctx, 0), buffer = guest::Arg(ctx, 1);
  const uint32_t size = guest::Arg(ctx, 2), offset = guest::Arg(ctx, 3);
  uint32_t record = guest::Arg(ctx, 4);
  const bool own = record == 0;
  ctx.esp -= 24;
  if (own) {
    record = ctx.esp;
    guest::Fill(record, 0, 20);
    guest::Write32(record + xapi::overlapped::kOffset, offset);
  }
  uint32_t result = 0;
  if (guest::Call(ctx, sub_000DEDFB, {handle, buffer, size, 0, record}, {}, kStd) == 0) {
    const uint32_t error = LastError(ctx);
    if (error != xapi::kErrorIoPending) result = ErrorStatus(error);
  }
  if (result == 0 && own) {
    const uint32_t done = ctx.esp + 20;
    if (guest::Call(ctx, sub_000DF311, {handle, record, done, 1}, {}, kStd) == 0) {
      result = 0x80070000u | (LastError(ctx) & 0xFFFF);
    }
  }
  ctx.esp += 24;
  ctx.eax = result;
  guest::Return(ctx);
}

// Static initialisation: the shared handle is closed when the program exits.
GUEST_FUNCTION(000EAA80) {
  guest::Call(ctx, sub_000E40CF, {0xEAAA0});
  guest::Return(ctx);
}

GUEST_FUNCTION(000EAAA0) {
  const uint32_t handle = guest::Read32(kStreamHandle);
  if (handle != xapi::kInvalidHandle) guest::Call(ctx, sub_000DDC5A, {handle}, {}, kStd);
  guest::Return(ctx);
}
