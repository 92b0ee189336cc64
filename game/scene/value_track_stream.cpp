// Decoding a key stream in place: values in one of the image's reader
// formats, command counts and segment lengths in 7-bit groups.
#include "game/maths/guest_floats.h"
#include "game/scene/value_track_steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::scene::values;
using maths::Real;

namespace {

constexpr uint8_t kRawFloat = 0x00;
constexpr uint8_t kTypeMask = 0xE0, kShiftMask = 0x1F;
constexpr uint8_t kFirstType = 0x20, kTypeSpan = 0x60;
constexpr uint8_t kMore = 0x80, kGroup = 0x7F;

// Moves the cursor word on and returns the old position, from which the caller then reads.
uint32_t Take(uint32_t cursor, uint32_t bytes) {
  const uint32_t at = guest::Read32(cursor);
  guest::Write32(cursor, at + bytes);
  return at;
}

}  // namespace

namespace game::scene::values {

// Format 0 is a plain 4-byte float. Otherwise the top three bits choose the reader and the low
// five give the divisor's shift.
Real DecodeValue(X86Context& ctx, uint32_t cursor, uint8_t format) {
  if (format == kRawFloat) return maths::Fld(ctx, Take(cursor, 4));
  const uint32_t type = format & kTypeMask;
  const Real constant = maths::Fld(ctx, kUnsupportedValue);
  // The subtraction is unsigned, so one compare rejects both sides: format 0x05 has type 0, which
  // wraps to a huge number. The constant is returned without moving the cursor.
  if (type - kFirstType > kTypeSpan) return constant;
  const uint32_t entry = guest::ByteTableEntry(kReaderOfType, type - kFirstType);
  int32_t raw = 0;
  switch (kReaders.Case(entry)) {
    case kSigned8:
      raw = static_cast<int8_t>(guest::Read8(Take(cursor, 1)));
      break;
    case kUnsigned8:
      raw = guest::Read8(Take(cursor, 1));
      break;
    case kSigned16:
      raw = static_cast<int16_t>(guest::Read16(Take(cursor, 2)));
      break;
    case kUnsigned16:
      raw = guest::Read16(Take(cursor, 2));
      break;
    case kConstant:
      return constant;
    // A reader routine outside the known cases runs at its own address and leaves its finished
    // value on the x87 stack, so the division below is skipped.
    default: {
      const uint32_t address = kReaders.Entry(entry);
      guest::CallAddress(ctx, address, {}, {.eax = cursor, .ecx = format});
      return Real(ctx, x87::Pop(ctx));
    }
  }
  // The divisor is a signed 32-bit integer: 1 << 31 divides by -2^31.
  const int32_t divisor = static_cast<int32_t>(1u << (format & kShiftMask));
  // For example, raw 24 with shift 4 gives 24 / 16 = 1.5.
  return (Real(ctx, raw) / Real(ctx, divisor)).Stored();
}

// The first byte shares its low four bits with the command, which NextKey reads beforehand without
// moving the cursor. Bytes 0x93 0x02 give 1 + 1 from the first and 2 << 3 from the second, so 18.
uint32_t DecodeCount(uint32_t cursor) {
  uint8_t b = guest::Read8(Take(cursor, 1));
  uint32_t count = ((b >> 4) & 7) + 1;
  for (uint32_t shift = 3; b & kMore; shift += 7) {
    b = guest::Read8(Take(cursor, 1));
    count += static_cast<uint32_t>(b & kGroup) << (shift & 31);
  }
  return count;
}

// Shift and partial let a caller join with some groups already decoded. From 0 and 0, bytes 0x85
// 0x01 give 5 | (1 << 7) = 133. The frame count keeps the low 16 bits.
uint32_t FinishSegmentLength(uint32_t track, uint32_t shift, uint32_t partial) {
  uint8_t b = 0;
  do {
    b = guest::Read8(Take(track + kCursor, 1));
    partial |= static_cast<uint32_t>(b & kGroup) << (shift & 31);
    shift += 7;
  } while (b & kMore);
  guest::Write16(track + kFrames, static_cast<uint16_t>(partial));
  // kSegmentNew makes the linear shape work out its slope afresh at the next emit.
  SetState(track, static_cast<uint8_t>((State(track) & 0xD0) | kSegmentNew | kLengthRead));
  return kLengthRead;
}

// At the end of the stream the track is left untouched.
uint32_t ReadSegmentLength(uint32_t track) {
  if (AtStreamEnd(track)) return kEndOfStream;
  return FinishSegmentLength(track, 0, 0);
}

}  // namespace game::scene::values

GUEST_FUNCTION(000158D0) {
  const Real v = DecodeValue(ctx, ctx.eax, static_cast<uint8_t>(ctx.ecx));
  x87::Push(ctx, v.value());
  guest::Return(ctx);
}

GUEST_FUNCTION(00015A40) {
  ctx.eax = DecodeCount(ctx.edi);
  guest::Return(ctx);
}

GUEST_FUNCTION(00015A80) {
  ctx.eax = ReadSegmentLength(ctx.esi);
  guest::Return(ctx);
}

GUEST_FUNCTION(00015A9D) {
  ctx.eax = FinishSegmentLength(ctx.esi, ctx.edi, ctx.ebp);
  guest::Return(ctx);
}
