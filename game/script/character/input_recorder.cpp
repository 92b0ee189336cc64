// The input recorder's functions. Counts and indices are signed words of the
// record; the buffer is trusted to hold capacity + 1 entries.
#include "game/script/character/input_recorder.h"

#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace game::script::character {

namespace {

// Packs per-frame input values into run-length entries in guest memory and hands them back one
// frame at a time. RecordStep keeps the current run pending in the count and value, and writes it
// only when the value changes or the count is full. Ending the recording places the end mark and
// sets the ended flag, without which PlayStep returns just the end mark. Playback reuses the
// count, value and length fields, the length as its read cursor.
struct Recorder {
  uint32_t at;

  guest::Ref<uint32_t> Flags() const { return guest::At<uint32_t>(at + rec::kFlags); }
  uint32_t Buffer() const { return guest::Read32(at + rec::kBuffer); }
  int32_t Capacity() const { return static_cast<int32_t>(guest::Read32(at + rec::kCapacity)); }
  uint32_t Count() const { return guest::Read16(at + rec::kCount); }
  void SetCount(uint32_t v) const { guest::Write16(at + rec::kCount, static_cast<uint16_t>(v)); }
  uint32_t Value() const { return guest::Read16(at + rec::kValue); }
  void SetValue(uint32_t v) const { guest::Write16(at + rec::kValue, static_cast<uint16_t>(v)); }
  int32_t Written() const { return static_cast<int32_t>(guest::Read32(at + rec::kWritten)); }
  void SetWritten(int32_t v) const { guest::Write32(at + rec::kWritten, static_cast<uint32_t>(v)); }
  int32_t Length() const { return static_cast<int32_t>(guest::Read32(at + rec::kLength)); }
  void SetLength(int32_t v) const { guest::Write32(at + rec::kLength, static_cast<uint32_t>(v)); }

  uint32_t EntryAddress(int32_t i) const { return Buffer() + 4 * static_cast<uint32_t>(i); }
  uint32_t Entry(int32_t i) const { return guest::Read32(EntryAddress(i)); }
  void SetEntry(int32_t i, uint32_t v) const { guest::Write32(EntryAddress(i), v); }

  // A wrapped buffer overwrites an older run: its frames leave the total.
  void ForgetOverwritten(int32_t i) const {
    if (Flags() & rec::kWrapped) SetLength(Length() - static_cast<int32_t>((Entry(i) >> 16) + 1));
  }
  // The old entry must be read for its frame count before SetEntry replaces it. With 0x00020005 in
  // the slot of a wrapped buffer, three frames leave the total.
  void WriteRun(uint32_t entry) const {
    ForgetOverwritten(Written());
    SetEntry(Written(), entry);
  }
  void NoRun() const {
    SetCount(0);
    SetValue(rec::kEndMark);
  }
};

int32_t Percent(int32_t part, int32_t whole) {
  if (whole == 0) return 0;
  const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(part) * 100u);
  // Dividing the lowest int32_t by -1 overflows, so this divisor is handled by an unsigned
  // negation.
  if (whole == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(scaled));
  return scaled / whole;
}

int32_t RecordStep(const Recorder& r, uint32_t value) {
  // Without a buffer there is nothing to record into.
  if (r.Buffer() == 0) return 0;
  // Until a starting input arrives, each call replaces the pending value and puts the totals back
  // to a single frame, so the recording begins with the value that started it.
  if (!(r.Flags() & rec::kRecording)) {
    if ((value & rec::kStartingInput) != 0 || (r.Flags() & rec::kStartAtFirst))
      r.Flags() = r.Flags() | rec::kRecording;
    r.SetValue(value);
    r.SetCount(0);
    r.SetLength(1);
    r.SetWritten(0);
    return 0;
  }
  int32_t result = 0;
  // Room is checked before the value is looked at, so a full buffer ends or wraps the recording
  // even when the value only repeats.
  if (r.Written() >= r.Capacity()) {
    if (!(r.Flags() & rec::kWrapAllowed)) {
      r.SetEntry(r.Capacity(), rec::kEndMark);
      r.Flags() = r.Flags() | rec::kEnded;
      r.NoRun();
      return -1;
    }
    r.Flags() = r.Flags() | rec::kWrapped;
    r.SetWritten(0);
    result = 1;
  }
  if (value == r.Value()) {
    if (r.Count() != 0xFFFF) {
      r.SetCount(r.Count() + 1);
      r.SetLength(r.Length() + 1);
      return result;
    }
    // A count of 0xFFFF stands for 65536 frames and can't grow within its 16 bits, so the run is
    // written and the same value starts a new one.
    r.WriteRun(0xFFFF0000u | value);
  } else {
    // The count excludes a run's first frame: recording 5, 5, 5, 9 has count 2 when 9 arrives,
    // which writes 0x00020005 and brings the length to 4.
    r.WriteRun(r.Count() << 16 | r.Value());
    r.SetValue(value);
  }
  r.SetWritten(r.Written() + 1);
  r.SetLength(r.Length() + 1);
  r.SetCount(0);
  return result;
}

int32_t EndRecording(const Recorder& r) {
  if (r.Buffer() == 0 || (r.Flags() & rec::kEnded)) return r.Length();
  if (r.Written() < r.Capacity()) {
    r.WriteRun(r.Count() << 16 | r.Value());
    r.SetWritten(r.Written() + 1);
    // The spare entry past the capacity never held a run.
    if (r.Written() < r.Capacity()) r.ForgetOverwritten(r.Written());
  }
  r.SetEntry(r.Written(), rec::kEndMark);
  r.Flags() = r.Flags() | rec::kEnded;
  r.NoRun();
  return r.Length();
}

uint32_t PlayStep(const Recorder& r) {
  if (r.Buffer() == 0 || !(r.Flags() & rec::kEnded)) return rec::kEndMark;
  if (!(r.Flags() & rec::kPlaying)) {
    int32_t first = 0;
    // A wrapped buffer starts with its oldest entry, the one after the end.
    if ((r.Flags() & (rec::kWrapped | rec::kWrapAllowed)) == (rec::kWrapped | rec::kWrapAllowed))
      first = r.Written() + 1 < r.Capacity() ? r.Written() + 1 : 0;
    r.SetLength(first);
    r.NoRun();
    r.Flags() = r.Flags() | rec::kPlaying;
  }
  // Loading an entry already returns its first frame, so a count of 2 gives two more calls here.
  if (r.Count() != 0) {
    r.SetCount(r.Count() - 1);
    return r.Value();
  }
  const uint32_t e = r.Entry(r.Length());
  if (e == rec::kEndMark) return rec::kEndMark;
  r.SetCount(e >> 16);
  r.SetValue(e & 0xFFFF);
  int32_t next = r.Length() + 1;
  if (next > r.Capacity()) next = 0;
  r.SetLength(next);
  return (static_cast<uint32_t>(next) & 0xFFFF0000u) | (e & 0xFFFF);
}

}  // namespace

}  // namespace game::script::character

using namespace game::script::character;

GUEST_FUNCTION(000C0BC0) {
  const uint32_t at = guest::Arg(ctx, 0);
  for (uint32_t offset : {rec::kFlags, rec::kBuffer, rec::kCapacity, rec::kWritten, rec::kLength})
    guest::Write32(at + offset, 0);
  guest::Write16(at + rec::kCount, 0);
  guest::Write16(at + rec::kValue, rec::kEndMark);
  ctx.eax = at;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0BE0) {
  const uint32_t at = guest::Arg(ctx, 0), size = guest::Arg(ctx, 1);
  if (guest::Arg(ctx, 3) != 0) {
    // The extra four bytes are the spare entry for the end mark: a size of 64 takes 68 bytes and
    // gives a capacity of 16.
    const uint32_t buffer = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, size + 4});
    guest::Write32(at + rec::kBuffer, buffer);
    guest::Write32(at + rec::kCapacity, static_cast<uint32_t>(static_cast<int32_t>(size) / 4));
  }
  guest::Write32(at + rec::kFlags, guest::Arg(ctx, 2));
  guest::Write32(at + rec::kLength, 0);
  guest::Write32(at + rec::kWritten, 0);
  guest::Write16(at + rec::kCount, 0);
  guest::Write16(at + rec::kValue, rec::kEndMark);
  guest::Return(ctx);
}

// The result is the mask, not the new flags. A mask that clears the playing bit makes the next
// playback step start over.
GUEST_FUNCTION(000C0C40) {
  const uint32_t at = guest::Arg(ctx, 0), mask = guest::Arg(ctx, 1);
  guest::Write32(at + rec::kFlags, guest::Read32(at + rec::kFlags) & mask);
  ctx.eax = mask;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0C50) {
  ctx.eax = static_cast<uint32_t>(RecordStep({guest::Arg(ctx, 0)}, guest::Arg(ctx, 1) & 0xFFFF));
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0D80) {
  ctx.eax = static_cast<uint32_t>(EndRecording({guest::Arg(ctx, 0)}));
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0E10) {
  const Recorder r{guest::Arg(ctx, 0)};
  int32_t result = 0;
  // After a wrap the written count no longer tells how many entries are in use, so the result
  // stays 0. Otherwise mode 1 relates frames to entries: 12 frames in 3 entries give 400.
  if (!(r.Flags() & rec::kWrapped)) {
    switch (guest::Arg(ctx, 1)) {
      case 0:
        result = Percent(r.Written(), r.Capacity());
        break;
      case 1:
        result = Percent(r.Length(), r.Written());
        break;
      default:
        result = Percent(r.Length(), r.Capacity());
    }
  }
  ctx.eax = static_cast<uint32_t>(result);
  guest::Return(ctx);
}

GUEST_FUNCTION(000C0E50) {
  ctx.eax = PlayStep({guest::Arg(ctx, 0)});
  guest::Return(ctx);
}
