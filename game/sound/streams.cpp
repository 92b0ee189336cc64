// SoundStreams: each reads its track from the shared, unbuffered file
// handle into two packet buffers through the sound library's file source
// and hands the packets to a sound library stream, splicing in the loop
// head (read once at the start) when the pass ends. Everything here runs on
// the service thread.
#include <atomic>

#include "game/sound/music.h"
#include "game/sound/sound_layer.h"
#include "game/sound/stream_parts.h"
#include "game/sound/voices.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/exit_list.h"
#include "runtime/hle/crt/heap.h"
#include "runtime/hle/dsound/file_source.h"
#include "runtime/hle/dsound/stream_volume.h"
#include "runtime/hle/dsound/wave_formats.h"
#include "runtime/hle/xapi/contiguous_free.h"
#include "runtime/hle/xapi/debug_output.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/physical_alloc.h"

using namespace game::sound;
using namespace game::sound::stream;
namespace st = game::sound::stream;
namespace wb = game::sound::wave_bank;

namespace {

// Starts a streamed track and takes its object apart again. Start opens the shared handle when
// needed, loads the bank header, reads the loop head, and hands both buffers to a new object,
// whose set-up adds the library stream, the file source and two packet buffers. From then on the
// object owns them, and its release gives them back. The finished flag ties the steps together:
// construction sets it, a complete set-up clears it last, and the service destroys a listed object
// that has it set.
constexpr auto kStd = guest::Convention::kStdcall;
constexpr uint32_t kFirstRead = 2048;
constexpr uint32_t kReadWriteUncached = 0x204;
constexpr uint32_t kAttachedPackets = 5;
constexpr uint32_t kPacketsInFlight = 2;
constexpr uint32_t kCanTakePackets = 0x2;

uint32_t RoundUp(uint32_t value, uint32_t unit) {
  return unit ? (value + unit - 1) / unit * unit : value;
}
uint32_t RoundDown(uint32_t value, uint32_t unit) {
  return unit ? value - value % unit : value;
}

uint32_t Malloc(X86Context& ctx, uint32_t size) {
  return guest::Call(ctx, sub_000E40E1, {size});
}
void Free(X86Context& ctx, uint32_t block) {
  guest::Call(ctx, sub_000E40EF, {block});
}

uint32_t ReadAt(X86Context& ctx, uint32_t handle, uint32_t buffer, uint32_t size, uint32_t offset) {
  return guest::Call(ctx, sub_000DCFD0, {handle, buffer, size, offset, 0});
}

// The bank's header and entry table, read again whole when they pass the
// first read; 0 on success.
uint32_t ReadHeader(X86Context& ctx, uint32_t handle, uint32_t& header) {
  // header is set before anything can fail, and again right after the Free below, so on an error
  // the caller can free whatever it holds.
  header = Malloc(ctx, kFirstRead);
  if (header == 0) return status::kOutOfMemory;
  if (uint32_t s = ReadAt(ctx, handle, header, kFirstRead, 0)) return s;
  const uint32_t block = header + Field(header, wb::kBlockOffset);
  const uint32_t align = Field(block, wb::kAlignment);
  // Later code divides by the entry count and the alignment, so a bank with 0 in either is refused
  // here.
  if (Field(header, 0) != wb::kSignature || Field(block, wb::kEntryCount) == 0 ||
      !(Field(block, wb::kFlags) & wb::kStreaming) || align == 0) {
    return status::kFail;
  }
  // Unbuffered reads need whole units. Entries at 80 with a length of 2400 end at 2480, which an
  // alignment of 2048 rounds to 4096, so the second read is needed.
  const uint32_t length =
      RoundUp(Field(header, wb::kEntriesOffset) + Field(header, wb::kEntriesLength), align);
  if (length <= kFirstRead) return 0;
  Free(ctx, header);
  header = Malloc(ctx, length);
  if (header == 0) return status::kOutOfMemory;
  return ReadAt(ctx, handle, header, length, 0);
}

// About 100 ms of sound, in whole units of the format's unit.
uint32_t PacketSize(uint32_t format) {
  const uint32_t channels = guest::Read16(format + 2), tag = guest::Read16(format);
  // Each unit is a multiple of 2048. 16-bit stereo PCM at 44100 Hz takes 176400 bytes a second:
  // 17640 for 100 ms, rounded up to 18432.
  const uint32_t unit = channels == 6 ? 6144 : tag == 0x69 ? 18432 : 2048;
  return RoundUp(guest::Read32(format + 8) * 100 / 1000, unit);
}

// The block under construction sits in the start's frame, where the start's
// unwind step finds it if a guest exception leaves the construction.
constexpr uint32_t kConstructedBlock = 4;  // below the frame pointer
constexpr uint32_t kStartExceptionDescription = 0x14B524;

void Construct(X86Context& ctx, uint32_t object) {
  guest::Push(ctx, ctx.ebp);
  ctx.ebp = ctx.esp;
  // This word lands at ebp - 4, where 000EAA40 looks for it through kConstructedBlock; another
  // push before it would make the unwind step free the wrong value.
  guest::Push(ctx, object);
  guest::Call(ctx, sub_000DD560, {}, {.ecx = object});
  ctx.esp = ctx.ebp;
  ctx.ebp = guest::Pop(ctx);
}

uint32_t Start(X86Context& ctx, uint32_t name, uint32_t record) {
  uint32_t handle = guest::Read32(kStreamHandle);
  // The handle stays open for later starts, so name counts only while no file is open. A failed
  // open stores the invalid handle, and the next start tries again.
  if (handle == xapi::kInvalidHandle) {
    handle = guest::Call(ctx, sub_000DDED0,
                         {name, xapi::kGenericRead, xapi::kShareRead, 0, xapi::kOpenExisting,
                          xapi::kFlagOverlapped | xapi::kFlagNoBuffering, 0},
                         {}, kStd);
    guest::Write32(kStreamHandle, handle);
    if (handle == xapi::kInvalidHandle) return status::kCannotOpen;
  }
  uint32_t header = 0;
  if (uint32_t s = ReadHeader(ctx, handle, header)) {
    if (header) Free(ctx, header);
    return s;
  }
  const uint32_t block = header + Field(header, wb::kBlockOffset);
  const uint32_t align = Field(block, wb::kAlignment);
  // A track past the table wraps round: track 12 of 10 entries plays entry 2.
  const uint32_t track = Field(record, 4), code = Field(record, 8);
  const uint32_t entry = header + Field(header, wb::kEntriesOffset) +
                         (track % Field(block, wb::kEntryCount)) * Field(block, wb::kEntrySize);
  ctx.esp -= dsound::kFormatRecordSize;
  const uint32_t format = ctx.esp;
  BuildFormat(ctx, Field(entry, wb::kFormat), format);
  const uint32_t packet = PacketSize(format);
  ctx.esp += dsound::kFormatRecordSize;
  const uint32_t head =
      guest::Call(ctx, sub_000DDB17, {packet, 0xFFFFFFFF, 0, kReadWriteUncached}, {}, kStd);
  if (head == 0) {
    Free(ctx, header);
    return status::kOutOfMemory;
  }
  // Writing the default into the loaded header lets the set-up and the service use the field
  // without a test for 0.
  if (Field(entry, wb::kLoopLength) == 0)
    SetField(entry, wb::kLoopLength, Field(entry, wb::kPlayLength));
  const uint32_t loop_at =
      Field(entry, wb::kPlayOffset) + Field(entry, wb::kLoopStart) + Field(header, wb::kDataOffset);
  // The read must begin on an alignment boundary, so the loop start can lie inside the packet.
  // With wave data at 4096, loop start 5904 and alignment 2048, the loop is at 10000 and the read
  // at 8192; 000DD950 skips the 1808 bytes between.
  const uint32_t s = ReadAt(ctx, handle, head, packet, RoundDown(loop_at, align));
  const uint32_t count = guest::Read32(kStreamCount);
  uint32_t object = 0;
  if (s == 0 && count < kMaxStreams) object = Malloc(ctx, st::kSize);
  // Start still owns both buffers here, so it frees them itself. With a full list and a good read
  // s is 0: the request is dropped without an error status.
  if (object == 0) {
    guest::Call(ctx, sub_000DDB5A, {head}, {}, kStd);
    Free(ctx, header);
    return s != 0 || count >= kMaxStreams ? s : status::kOutOfMemory;
  }
  Construct(ctx, object);
  const uint32_t result = guest::Call(
      ctx, sub_000DD5F0, {handle, header, entry, head, packet, 0, track, code == 1 ? 1u : 0u},
      {.ecx = object});
  // The object is listed even when the set-up failed: its finished flag is then still set, and the
  // service destroys and frees it, header and loop head included.
  guest::Write32(kStreamList + 4 * count, object);
  guest::Write32(kStreamCount, count + 1);
  return result;
}

}  // namespace

// (file name, record) -> status.
GUEST_FUNCTION(000DD0A0) {
  ctx.eax = Start(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// The start's unwind step, with ebp the start's frame: frees the block whose
// construction an exception left.
GUEST_FUNCTION(000EAA40) {
  Free(ctx, guest::Read32(ctx.ebp - kConstructedBlock));
  guest::Return(ctx);
}

// The start's exception frame handler: the run-time library's handler with
// the start's description in eax.
GUEST_FUNCTION(000EAA4B) {
  ctx.eax = kStartExceptionDescription;
  sub_000E420D(ctx, base);
}

// ecx = this -> this.
GUEST_FUNCTION(000DD560) {
  const uint32_t self = ctx.ecx;
  // Zeros let 000DD5A0 release an object whose set-up stopped half-way. Fields not named here,
  // such as the slots, mean nothing until 000DD5F0 fills them.
  for (uint32_t offset : {st::kSource, st::kStream, st::kHeader, st::kPackets, st::kLoopHead,
                          st::kPassEnd, st::kTaken, st::kNextRead, st::kHold, st::kLooping}) {
    SetField(self, offset, 0);
  }
  SetField(self, st::kSpliceSlot, 0xFFFFFFFF);
  SetField(self, st::kTrack, 0xFFFFFFFF);
  SetField(self, st::kFinished, 1);
  ctx.eax = self;
  guest::Return(ctx);
}

// ecx = this; (handle, header, entry, loop head, packet size, progress,
// track, loop flag) -> status.
GUEST_FUNCTION(000DD5F0) {
  const uint32_t self = ctx.ecx;
  const uint32_t handle = guest::Arg(ctx, 0), header = guest::Arg(ctx, 1);
  const uint32_t entry = guest::Arg(ctx, 2), packet = guest::Arg(ctx, 4);
  SetField(self, st::kTrack, guest::Arg(ctx, 6));
  SetField(self, st::kHeader, header);
  SetField(self, st::kBlock, header + Field(header, wb::kBlockOffset));
  SetField(self, st::kLoopHead, guest::Arg(ctx, 3));
  SetField(self, st::kPacketSize, packet);
  SetField(self, st::kProgress, guest::Arg(ctx, 5));
  SetField(self, st::kEntry, entry);
  const uint32_t loop_flag = guest::Arg(ctx, 7);
  uint32_t result = 0;
  ctx.esp -= 48;
  const uint32_t format = ctx.esp, description = ctx.esp + 24;
  // At the end of a looping pass the service sets the bytes left to the loop length less the
  // packet already held as loop head; a loop no longer than a packet could wrap that below 0.
  // Tracks that do not loop are tested too.
  if (Field(entry, wb::kLoopLength) <= packet) {
    guest::Call(ctx, sub_000DDAE0, {kLoopTooShortMessage}, {}, kStd);
    result = status::kFail;
  } else {
    BuildFormat(ctx, Field(entry, wb::kFormat), format);
    const uint32_t fields[6] = {0, kAttachedPackets, format, 0, 0, 0};
    for (uint32_t i = 0; i < 6; ++i) guest::Write32(description + 4 * i, fields[i]);
    result = CallSound(ctx, library::kCreateStream, {description, self + st::kStream});
    if (static_cast<int32_t>(result) >= 0) {
      result =
          guest::Call(ctx, sub_000FD7F0, {handle, kPacketsInFlight, self + st::kSource}, {}, kStd);
    }
  }
  ctx.esp += 48;
  if (result == 0) {
    SetField(self, st::kNextRead, Field(entry, wb::kPlayOffset) + Field(header, wb::kDataOffset));
    // The first pass runs from the play offset to the loop's end: loop start 4096 and loop length
    // 40960 give 45056 bytes.
    const uint32_t pass = Field(entry, wb::kLoopStart) + Field(entry, wb::kLoopLength);
    SetField(self, st::kPassEnd, pass);
    SetField(self, st::kToRead, pass);
    const uint32_t packets =
        guest::Call(ctx, sub_000DDB17, {2 * packet, 0xFFFFFFFF, 0, kReadWriteUncached}, {}, kStd);
    if (packets == 0) {
      result = status::kOutOfMemory;
    } else {
      SetField(self, st::kPackets, packets);
      // Read requests carry no file offset, so the source must be positioned before the first one.
      Method(ctx, Field(self, st::kSource), kSeek,
             {Field(self, st::kSource), Field(self, st::kNextRead), 0, 0});
      for (uint32_t i = 0; i < 2; ++i) {
        SetField(Slot(self, i), st::kSlotStatus, 0);
        // Phase 1 means ready to be read and status 0 not pending, so the service picks slot 0
        // first and fills it.
        SetField(Slot(self, i), st::kSlotPhase, 1);
        SetField(Slot(self, i), st::kSlotBytes, packet);
      }
      SetField(self, st::kLooping, loop_flag);
      // Cleared last, since the service feeds the stream once this is 0.
      SetField(self, st::kFinished, 0);
      result = 0;
    }
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// ecx = this: releases the source, the stream, the buffers and the header.
GUEST_FUNCTION(000DD5A0) {
  const uint32_t self = ctx.ecx;
  // The source and the stream go first because they may still hold packets that point into the
  // buffers freed below. Each field is zeroed after its release, so a second call does nothing.
  for (uint32_t offset : {st::kSource, st::kStream}) {
    if (const uint32_t object = Field(self, offset)) Method(ctx, object, kRelease, {object});
    SetField(self, offset, 0);
  }
  for (uint32_t offset : {st::kPackets, st::kLoopHead}) {
    if (const uint32_t block = Field(self, offset))
      guest::Call(ctx, sub_000DDB5A, {block}, {}, kStd);
    SetField(self, offset, 0);
  }
  if (const uint32_t header = Field(self, st::kHeader)) Free(ctx, header);
  SetField(self, st::kHeader, 0);
  guest::Return(ctx);
}
