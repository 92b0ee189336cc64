// The display-list writers with fixed-size records: each appends one op
// record to the current list. Byte operands take the low byte of their
// argument, 16-bit operands the low half.
#include "game/overlay/stream_append.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

namespace {

uint32_t A(const X86Context& ctx, int i) {
  return guest::Arg(ctx, i);
}

void Write(X86Context& ctx, const Record& record) {
  Append(record);
  guest::Return(ctx);
}

// Writers whose operands are all of one width, in argument order.
void Bytes(X86Context& ctx, uint8_t op, int count) {
  Record r(op);
  for (int i = 0; i < count; ++i) r.U8(A(ctx, i));
  Write(ctx, r);
}
void Halves(X86Context& ctx, uint8_t op, int count) {
  Record r(op);
  for (int i = 0; i < count; ++i) r.U16(A(ctx, i));
  Write(ctx, r);
}
void Words(X86Context& ctx, uint8_t op, int count) {
  Record r(op);
  for (int i = 0; i < count; ++i) r.U32(A(ctx, i));
  Write(ctx, r);
}

}  // namespace

GUEST_FUNCTION(000B3A50) {
  Words(ctx, 129, 1);
}
GUEST_FUNCTION(000B3C40) {
  Bytes(ctx, 131, 3);
}
GUEST_FUNCTION(000B3CA0) {
  Bytes(ctx, 132, 2);
}
GUEST_FUNCTION(000B3D00) {
  Bytes(ctx, 133, 1);
}
// The metrics word is the one operand kept in the machine's own order.
GUEST_FUNCTION(000B3D50) {
  Write(ctx, Record(134).U8(A(ctx, 0)).U32(A(ctx, 1)).Native32(A(ctx, 2)).U32(A(ctx, 3)));
}
GUEST_FUNCTION(000B3DE0) {
  Words(ctx, 135, 1);
}
GUEST_FUNCTION(000B3E40) {
  Bytes(ctx, 136, 3);
}
GUEST_FUNCTION(000B3EA0) {
  Bytes(ctx, 137, 1);
}
GUEST_FUNCTION(000B3EF0) {
  Bytes(ctx, 138, 1);
}
GUEST_FUNCTION(000B3F40) {
  Bytes(ctx, 146, 3);
}
GUEST_FUNCTION(000B3FA0) {
  Halves(ctx, 139, 2);
}
GUEST_FUNCTION(000B4020) {
  Halves(ctx, 158, 1);
}
GUEST_FUNCTION(000B4080) {
  Bytes(ctx, 140, 1);
}
GUEST_FUNCTION(000B40D0) {
  Bytes(ctx, 141, 1);
}
GUEST_FUNCTION(000B4120) {
  Bytes(ctx, 142, 1);
}
GUEST_FUNCTION(000B4170) {
  Words(ctx, 143, 1);
}
GUEST_FUNCTION(000B41D0) {
  Words(ctx, 144, 1);
}
GUEST_FUNCTION(000B4230) {
  Words(ctx, 145, 1);
}
GUEST_FUNCTION(000B4290) {
  Halves(ctx, 147, 4);
}
GUEST_FUNCTION(000B4360) {
  Write(ctx, Record(148).U32(A(ctx, 0)).U16(A(ctx, 1)).U16(A(ctx, 2)));
}
GUEST_FUNCTION(000B4400) {
  Words(ctx, 149, 2);
}
GUEST_FUNCTION(000B4470) {
  Words(ctx, 150, 2);
}
GUEST_FUNCTION(000B44E0) {
  Words(ctx, 151, 2);
}
GUEST_FUNCTION(000B4550) {
  Halves(ctx, 152, 4);
}
// The first and third values are written as 0 when their bit 15 is set.
GUEST_FUNCTION(000B4620) {
  auto clipped = [&](int i) { return (A(ctx, i) & 0x8000) != 0 ? 0u : A(ctx, i); };
  Write(ctx, Record(153).U16(clipped(0)).U16(A(ctx, 1)).U16(clipped(2)).U16(A(ctx, 3)));
}
// The cursor save area is filled when the list is performed, not here.
GUEST_FUNCTION(000B46F0) {
  Write(ctx, Record(154).U16(A(ctx, 0)).U16(A(ctx, 1)).Reserve(20));
}
GUEST_FUNCTION(000B4770) {
  Write(ctx, Record(155));
}
GUEST_FUNCTION(000B47B0) {
  const uint32_t bytes = A(ctx, 6);
  Write(ctx, Record(156)
                 .U16(A(ctx, 0))
                 .U16(A(ctx, 1))
                 .U16(A(ctx, 2))
                 .U32(A(ctx, 3))
                 .U16(A(ctx, 4))
                 .U16(A(ctx, 5))
                 .U8(bytes >> 16)
                 .U8(bytes >> 8)
                 .U8(bytes));
}
