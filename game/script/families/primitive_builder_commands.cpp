// The primitive builder commands (sub_000D0B80): scripts allocate vertex and
// colour arrays on the GameHeap, fill the primitive block (primitive_state.h)
// and hand it to one of the overlay's primitive-group builders, or load the
// whole block from a descriptor in the program image and build in one
// instruction. A builder's result goes to r19 alone. Nothing ends the
// thread's turn.
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "game/script/families/primitive_state.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

// Body, Builder and StoreTarget compare against these addresses. Builder's seven and 0xD1374 take
// no operands, five decode both A and B, and the others decode B alone.
constexpr uint32_t kBodies[] = {0xD0BA2, 0xD0C5B, 0xD0CDC, 0xD0D18, 0xD1061, 0xD0D47, 0xD1090,
                                0xD0D75, 0xD0E04, 0xD0DA0, 0xD0E30, 0xD0E67, 0xD0ECE, 0xD0F12,
                                0xD0F41, 0xD10BE, 0xD10ED, 0xD0F6F, 0xD0FA7, 0xD0FE7, 0xD1018,
                                0xD1347, 0xD1374, 0xD111E, 0xD1161, 0xD11A4, 0xD11FF, 0xD1251,
                                0xD12A2, 0xD12ED, 0xD1385};
constexpr guest::JumpTable kCases{"primitive builder commands", 0xD174C, kBodies};
constexpr Family kFamily{"primitive builder", 0xD0B80, 31, &kCases};

// The position in this list, from 0 to 6, is the kind number BuildKind switches on, so the order
// must stay as it is.
constexpr uint32_t kKindBodies[] = {0xD13C1, 0xD13F3, 0xD1461, 0xD1512, 0xD15B7, 0xD165C, 0xD1690};
constexpr guest::JumpTable kKinds{"primitive descriptor kinds", 0xD17C8, kKindBodies};
constexpr uint32_t kKindCount = 7;

// Which array a buffer command acts on, by B.
constexpr uint32_t kVertexArray = 0, kColourArray = 1;

using guest::Read32;
using guest::Write32;

// These helpers read the block afresh at each call, so a builder gets the values last stored, and
// the narrow fields arrive zero-extended.
uint32_t V1() {
  return guest::Read16(prim::kV1);
}
uint32_t V2() {
  return guest::Read16(prim::kV2);
}
uint32_t Q() {
  return guest::Read8(prim::kQ);
}
uint32_t E() {
  return guest::Read8(prim::kE);
}
uint32_t Vertices() {
  return Read32(prim::kVertices);
}
uint32_t Colours() {
  return Read32(prim::kColours);
}

// The array word B names (0: vertices, 1: colours), or 0 for any other B.
uint32_t ArrayWord(uint32_t b) {
  return b == kColourArray ? prim::kColours : b == kVertexArray ? prim::kVertices : 0;
}
// Clears the word once the array is freed, so a second free or a new allocation finds 0 and skips
// the heap call.
void FreeArray(X86Context& ctx, uint32_t word) {
  if (const uint32_t p = Read32(word)) {
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, p});
    Write32(word, 0);
  }
}

// The builders, each with the block as it stands.
uint32_t BuildLine(X86Context& ctx) {
  const uint32_t v = Vertices(), c = Colours();
  return guest::Call(ctx, sub_000B4E40, {v, v + 12, Read32(c), Read32(c + 4), E(), V2()});
}
uint32_t BuildFan(X86Context& ctx) {
  return guest::Call(ctx, sub_000B4EB0, {Vertices(), Colours(), Q(), E(), V2()});
}
uint32_t BuildQuad(X86Context& ctx) {
  return guest::Call(ctx, sub_000B5030,
                     {V1(), Vertices(), prim::kPair, Read32(Colours()), Read32(prim::kP0),
                      Read32(prim::kP1), Read32(prim::kP2), prim::kPairs, V2()});
}
uint32_t BuildStrip(X86Context& ctx, X86Function builder) {
  return guest::Call(
      ctx, builder,
      {Vertices(), Colours(), prim::kPairs, 0, 0, Q(), Read32(prim::kP0), Read32(prim::kP1), V2()});
}
uint32_t BuildRing(X86Context& ctx) {
  return guest::Call(ctx, sub_000B5260,
                     {Vertices(), Read32(Colours()), Read32(prim::kP3), Q(), E(), V2()});
}
uint32_t BuildTexturedRing(X86Context& ctx) {
  return guest::Call(ctx, sub_000B52D0,
                     {Vertices(), Colours(), prim::kPairs, Read32(prim::kP3), Read32(prim::kP2),
                      Q(), Read32(prim::kP0), Read32(prim::kP1), V2()});
}

void CopyPairs(uint32_t from) {
  for (uint32_t i = 0; i < prim::kPairsBytes; i += 4) Write32(prim::kPairs + i, Read32(from + i));
}
// Kinds 1 to 4 call this after building, because their array words point into the program image.
// Nothing is freed: those addresses never came from the GameHeap, and leaving them would make a
// later FreeArray pass one to it.
void ForgetArrays() {
  Write32(prim::kVertices, 0);
  Write32(prim::kColours, 0);
}

// One descriptor kind from the program image at d; the builder's result.
// Counts and V1 are passed as the numbers they are.
uint32_t BuildKind(X86Context& ctx, int kind, uint32_t d) {
  switch (kind) {
    case 0:
      // Kind 0 passes its fields straight from the descriptor and leaves the block untouched: two
      // vertices at +0, two colours at +24, then E and V2.
      return guest::Call(
          ctx, sub_000B4E40,
          {d, d + 12, Read32(d + 24), Read32(d + 28), guest::Read8(d + 32), guest::Read16(d + 36)});
    case 1: {
      // n vertices of 12 bytes and n colours of 4 follow the count word, which puts the rest at +4
      // + 16n. For n = 5 the colours start at +64, E is at +84 and V2 at +88.
      const uint32_t n = guest::Read8(d);
      Write32(prim::kVertices, d + 4);
      Write32(prim::kColours, d + 4 + 12 * n);
      guest::Write8(prim::kQ, n);
      guest::Write8(prim::kE, guest::Read8(d + 4 + 16 * n));
      guest::Write16(prim::kV2, guest::Read16(d + 8 + 16 * n));
      const uint32_t result = BuildFan(ctx);
      ForgetArrays();
      return result;
    }
    case 2: {
      // Fixed layout: one vertex at +8, one colour at +20, the pair at +24 and the four pairs from
      // +32 to +63, with P2, V1 and V2 after them.
      Write32(prim::kP0, Read32(d));
      Write32(prim::kP1, Read32(d + 4));
      Write32(prim::kVertices, d + 8);
      Write32(prim::kColours, d + 20);
      Write32(prim::kPair, Read32(d + 24));
      Write32(prim::kPair + 4, Read32(d + 28));
      CopyPairs(d + 32);
      Write32(prim::kP2, Read32(d + 64));
      guest::Write16(prim::kV1, guest::Read16(d + 68));
      guest::Write16(prim::kV2, guest::Read16(d + 72));
      const uint32_t result = BuildQuad(ctx);
      ForgetArrays();
      return result;
    }
    case 3:
    case 4: {
      // The arrays start at +12 and take 16n bytes, then come 32 bytes of pairs and V2. For n = 4
      // the colours are at +60, the pairs at +76 and V2 at +108.
      const uint32_t n = guest::Read8(d + 8);
      Write32(prim::kP0, Read32(d));
      Write32(prim::kP1, Read32(d + 4));
      guest::Write8(prim::kQ, n);
      Write32(prim::kVertices, d + 12);
      Write32(prim::kColours, d + 12 + 12 * n);
      CopyPairs(d + 12 + 16 * n);
      guest::Write16(prim::kV2, guest::Read16(d + 44 + 16 * n));
      const uint32_t result = BuildStrip(ctx, kind == 3 ? sub_000B6CB0 : sub_000B6FB0);
      ForgetArrays();
      return result;
    }
    case 5:
      return guest::Call(ctx, sub_000B5260,
                         {d, Read32(d + 12), Read32(d + 16), guest::Read8(d + 20),
                          guest::Read8(d + 24), guest::Read16(d + 28)});
    case 6: {
      Write32(prim::kP0, Read32(d));
      Write32(prim::kP1, Read32(d + 4));
      guest::Write8(prim::kQ, guest::Read8(d + 8));
      guest::Write16(prim::kV2, guest::Read16(d + 12));
      Write32(prim::kVertices, d + 16);
      Write32(prim::kColours, d + 28);
      // V2 and Q are read back from the block, so both must be stored first. Bit 0x100 means that
      // one colour is present, otherwise there are Q of them. With Q = 8 and the bit clear, o is
      // 32 and the first pair is at +60; with it set, o is 4 and the pair is at +32.
      const uint32_t o = (V2() & 0x100) != 0 ? 4 : 4 * Q();
      Write32(prim::kPairs, Read32(d + 28 + o));
      Write32(prim::kPairs + 4, Read32(d + 32 + o));
      Write32(prim::kP3, Read32(d + 36 + o));
      Write32(prim::kP2, Read32(d + 40 + o));
      return BuildTexturedRing(ctx);
    }
  }
  return 0;
}

uint32_t Descriptor(Command& c) {
  const Operands o = Operands::B(c);
  const uint32_t d = ImageBase(c.env) + Read32(o.end);
  // Scripts count kinds from 1. B = 0 wraps to 0xFFFFFFFF and fails the range check just as 8
  // does; both skip the instruction and leave kResult alone.
  const uint32_t k = o.B() - 1;
  if (k >= kKindCount) return o.end + 4;
  const int kind = kKinds.Case(k);
  // Someone else's code: it gets the family's arguments and gives the next
  // instruction, as the family would.
  if (kind == guest::JumpTable::kUnknown) return kKinds.Call(c.ctx, k, {c.env, c.bank, c.ip});
  R(c.bank, kResult) = BuildKind(c.ctx, kind, d);
  return o.end + 4;
}

// Bodies without operands that build from the block.
uint32_t Builder(X86Context& ctx, uint32_t body, bool& found) {
  // The caller needs found because the result alone could not tell a builder's 0 from no match.
  found = true;
  switch (body) {
    case 0xD111E:
      return BuildLine(ctx);
    case 0xD1161:
      return BuildFan(ctx);
    case 0xD11A4:
      return BuildQuad(ctx);
    case 0xD11FF:
      return BuildStrip(ctx, sub_000B6CB0);
    case 0xD1251:
      return BuildStrip(ctx, sub_000B6FB0);
    case 0xD12A2:
      return BuildRing(ctx);
    case 0xD12ED:
      return BuildTexturedRing(ctx);
  }
  found = false;
  return 0;
}

// Bodies that store B's word in one float or array word of the block.
uint32_t StoreTarget(uint32_t body) {
  switch (body) {
    case 0xD0D18:
      return prim::kP0;
    case 0xD1061:
      return prim::kP2;
    case 0xD0D47:
      return prim::kP1;
    case 0xD1090:
      return prim::kP3;
    case 0xD0D75:
      return prim::kVertices;
    case 0xD0E04:
      return prim::kColours;
  }
  return 0;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  bool built = false;
  // Tried before any operand is decoded, as these instructions are a single word long.
  const uint32_t result = Builder(ctx, body, built);
  if (built) {
    R(c.bank, kResult) = result;
    return c.ip + 4;
  }
  if (body == 0xD1374) {
    guest::Call(ctx, sub_000B4D40);
    return c.ip + 4;
  }
  if (body == 0xD1385) return Descriptor(c);
  // The five bodies listed here use both A and B and are finished in the second switch. How
  // operands are decoded fixes where the instruction ends, so the choice comes before any
  // decoding. A new two-operand body needs a label in both places.
  switch (body) {
    case 0xD0BA2:
    case 0xD0DA0:
    case 0xD0E67:
    case 0xD0FA7:
    case 0xD1018:
      break;
    default: {
      const Operands o = Operands::B(c);
      const uint32_t b = o.B();
      if (const uint32_t target = StoreTarget(body)) {
        Write32(target, b);
        return o.end;
      }
      switch (body) {
        case 0xD0C5B:
          if (const uint32_t word = ArrayWord(b)) FreeArray(ctx, word);
          return o.end;
        case 0xD0CDC:
          // Only the block's pointer goes; nothing is handed back to the heap.
          if (const uint32_t word = ArrayWord(b)) Write32(word, 0);
          return o.end;
        case 0xD0E30:
          Write32(Colours() + 4 * Read32(o.end), b);
          return o.end + 4;
        case 0xD0ECE:
          // Sets the low byte of the entry, the one that 0xD0E67 preserves, so the two may come in
          // either order.
          guest::Write8(Colours() + 4 * Read32(o.end), b);
          return o.end + 4;
        case 0xD0F12:
          guest::Write8(prim::kQ, b);
          return o.end;
        case 0xD0F41:
          guest::Write8(prim::kE, b);
          return o.end;
        case 0xD10BE:
          guest::Write16(prim::kV2, guest::Read16(o.b));
          return o.end;
        case 0xD10ED:
          guest::Write16(prim::kV1, guest::Read16(o.b));
          return o.end;
        case 0xD0F6F:
          Write32(prim::kPair, b);
          Write32(prim::kPair + 4, Read32(o.b + 4));
          return o.end;
        case 0xD0FE7:
          CopyPairs(o.b);
          return o.end;
        case 0xD1347:
          guest::Call(ctx, sub_000B4D10, {b});
          return o.end;
      }
      return NoCommand(kFamily, c);
    }
  }
  const Operands o = Operands::AB(c);
  const uint32_t a = o.A(), b = o.B();
  switch (body) {
    case 0xD0BA2:
      if (b == kColourArray || b == kVertexArray) {
        const uint32_t word = ArrayWord(b);
        const uint32_t size = b == kColourArray ? prim::kColourBytes : prim::kVertexBytes;
        // The old array goes first, otherwise its pointer would be lost when the word is
        // overwritten. A counts entries: 10 give 120 bytes of vertices or 40 of colours.
        FreeArray(ctx, word);
        Write32(word, guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, a * size}));
      }
      return o.end;
    case 0xD0DA0: {
      const uint32_t v = Vertices() + prim::kVertexBytes * Read32(o.end);
      Write32(v, a);
      Write32(v + 4, b);
      // A and B hold only x and y, so z comes off the script stack and must be pushed beforehand.
      Write32(v + 8, Pop(c.bank));
      return o.end + 4;
    }
    case 0xD0E67: {
      const uint32_t at = Colours() + 4 * Read32(o.end);
      const uint32_t top = Pop(c.bank);
      // A, B and the popped word fill the upper three bytes and the low byte stays. With 0x11,
      // 0x22, 0x33 and a stored low byte of 0x44 the entry becomes 0x11223344.
      Write32(at, (a & 0xFF) << 24 | (b & 0xFF) << 16 | (top & 0xFF) << 8 | guest::Read8(at));
      return o.end + 4;
    }
    case 0xD0FA7:
      Write32(prim::kPair, a);
      Write32(prim::kPair + 4, b);
      return o.end;
    case 0xD1018: {
      const uint32_t n = Read32(o.end);
      // Pairs 0 to 3 fit the 32 bytes: pair 3 lands at +24 and +28, and kVertices begins right
      // after, at +32.
      Write32(prim::kPairs + 8 * n, a);
      Write32(prim::kPairs + 4 + 8 * n, b);
      return o.end + 4;
    }
  }
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000D0B80) {
  RunFamily(ctx, kFamily, Body);
}

// Entered in the middle of the pair store with ebx the operand end and ecx
// B's address, on the family's own arguments: the second word of pair [end],
// then the family's return with end + 4.
GUEST_FUNCTION(000D104A) {
  const uint32_t end = ctx.ebx;
  // Must pick the same slot as 0xD1018 does in Body: for index 2, kPairs + 20.
  guest::Write32(prim::kPairs + 4 + 8 * guest::Read32(end), guest::Read32(ctx.ecx));
  ctx.eax = end + 4;
  guest::Return(ctx);
}
