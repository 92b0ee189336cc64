// The pose family's commands on node items: item values, ItemOverride
// blocks bound in place of an item's values, parameter blocks and render
// states. They only store; the per-frame copy and the drawing read them.
//
// ItemOverride (164 bytes, from the free list whose head word's address is
// at 0x9BF9D4): +0 a first block of five words (+4 and +12 the values bound
// items read), +20 the addresses of the descriptor words it replaced, +84
// the words they held, +148 the binding count (16 at most), +152 its node
// {itself, previous, next} in the group's list at +100.
#include <array>
#include <atomic>

#include "game/floatcmds/group_models.h"
#include "game/floatcmds/pose_family.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000377D0);  // (head) -> the first free record, or 0
GUEST_DECLARE(000377F0);  // (value, node, owner): node first in the owner's list

namespace game::floatcmds {
namespace {

constexpr uint32_t kOverrideFreeList = 0x9BF9D4;
namespace override_record {
constexpr uint32_t kSize = 164, kSlots = 20, kSaved = 84, kCount = 148, kNode = 152;
constexpr uint32_t kCapacity = 16;
}  // namespace override_record

constexpr uint32_t kCopyFirst = 1, kCopySecond = 2;

// Render-state classes: the class byte of selector s is at T + s; the two
// forms (every item, item K) have tables and bodies of their own.
struct RenderTables {
  uint32_t class_bytes;
  guest::JumpTable classes, class1, class2;
};
constexpr uint32_t kAllClasses[] = {0x96853, 0x968AB, 0x96962, 0x96983, 0x969A0};
constexpr uint32_t kAllClass1[] = {0x96866, 0x96875, 0x96887, 0x96899};
constexpr uint32_t kAllClass2[] = {0x968BE, 0x968CC, 0x968DE, 0x968F0, 0x96902,
                                   0x96914, 0x96926, 0x96935, 0x96944, 0x96953};
constexpr uint32_t kOneClasses[] = {0x96642, 0x9669A, 0x9674E, 0x9676B, 0x96788};
constexpr uint32_t kOneClass1[] = {0x96655, 0x96664, 0x96676, 0x96688};
constexpr uint32_t kOneClass2[] = {0x966AD, 0x966B8, 0x966CA, 0x966DC, 0x966EE,
                                   0x96700, 0x96712, 0x96721, 0x96730, 0x9673F};
constexpr RenderTables kEveryItem{0x96C90,
                                  {"render-state classes (every item)", 0x96C80, kAllClasses},
                                  {"render-state class 1 (every item)", 0x96CB4, kAllClass1},
                                  {"render-state class 2 (every item)", 0x96CC4, kAllClass2}};
constexpr RenderTables kOneItem{0x96C20,
                                {"render-state classes (one item)", 0x96C10, kOneClasses},
                                {"render-state class 1 (one item)", 0x96C44, kOneClass1},
                                {"render-state class 2 (one item)", 0x96C54, kOneClass2}};
constexpr uint32_t kClass1Words[] = {0, 0x8006, 1, 0x800A};
// Selectors outside 4..32 store the value byte; past the 36-byte block,
// nothing.
constexpr uint32_t kFirstClassed = 4, kLastClassed = 32, kLastSelector = 35;

// A render-state store: a byte, a word or nothing; or a table entry that is
// none of the known bodies.
struct RenderStore {
  enum Kind { kNothing, kByte, kWord, kForeign } kind;
  uint32_t value = 0;
  const guest::JumpTable* table = nullptr;
  uint32_t index = 0;
};

RenderStore Choose(const RenderTables& t, uint32_t s, uint32_t v) {
  if (s < kFirstClassed || s > kLastClassed) return {RenderStore::kByte, v};
  const uint32_t cls = guest::ByteTableEntry(t.class_bytes, s);
  switch (t.classes.Case(cls)) {
    case 0: {
      if (v > 3) return {RenderStore::kByte, v};
      const int k = t.class1.Case(v);
      if (k < 0) return {RenderStore::kForeign, 0, &t.class1, v};
      return {k == 0 ? RenderStore::kByte : RenderStore::kWord, kClass1Words[k]};
    }
    case 1: {
      if (v > 10) return {RenderStore::kByte, v};
      const int k = t.class2.Case(v);
      if (k < 0) return {RenderStore::kForeign, 0, &t.class2, v};
      if (k == 0) return {RenderStore::kByte, v};
      return {RenderStore::kWord, 0x300 + static_cast<uint32_t>(k - 1)};
    }
    case 2:
      if (v < 16) return {RenderStore::kWord, 0x1500 + v};
      return {RenderStore::kByte, v};
    case 3:
      if (v <= 7) return {RenderStore::kWord, 0x200 + v};
      return {RenderStore::kNothing};
    case 4:
      return {RenderStore::kByte, v};
  }
  return {RenderStore::kForeign, 0, &t.classes, cls};
}

uint32_t CreateOverride(Command& c) {
  const uint32_t record = guest::Call(c.ctx, sub_000377D0, {guest::Read32(kOverrideFreeList)});
  if (record == 0) {
    SetResult(c, 0);
    SetRegister23(c, 0);
    return c.ip + 24;
  }
  guest::Fill(record, 0, override_record::kSize);
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(record + 4 * i, guest::Read32(c.ip + 4 + 4 * i));
  guest::Call(c.ctx, sub_000377F0,
              {record, record + override_record::kNode, c.env + group::kOverrides});
  SetResult(c, record);
  SetRegister23(c, record);
  return c.ip + 24;
}

// Binds the override E to an item, keeping the word it replaces for a
// restore. The record has room for 16; a further binding is refused.
void Bind(uint32_t e, uint32_t it) {
  const uint32_t slot = ItemDescriptor(it) + item::kFirstBlock;
  const uint32_t count = guest::Read32(e + override_record::kCount);
  if (count >= override_record::kCapacity) {
    static std::atomic<bool> s_logged{false};
    if (!s_logged.exchange(true)) {
      logx::Write(logx::kError,
                  "float commands: item override %08X already holds %u bindings; item %08X not "
                  "bound",
                  e, count, it);
    }
    return;
  }
  guest::Write32(e + override_record::kSlots + 4 * count, slot);
  guest::Write32(e + override_record::kSaved + 4 * count, guest::Read32(slot));
  guest::Write32(slot, e);
  guest::Write32(e + override_record::kCount, count + 1);
}

void SetFlag(uint32_t member, uint32_t bit) {
  guest::Write32(member + attachment::kFlags, guest::Read32(member + attachment::kFlags) | bit);
}

// Item k of node j of each selected member: f(item); a member whose node
// has no item k is skipped.
template <class F>
void ForNamedItem(uint32_t env, int32_t n, uint32_t jk, F f) {
  ForMembers(env, n, [&](uint32_t m) {
    if (const uint32_t it = ItemOf(NodeOf(Attached(m), jk & 0xFFFF), jk >> 16)) f(it);
  });
}

uint32_t RenderStates(Command& c, OperandList& o) {
  const int32_t n = static_cast<int32_t>(Load(o[0]));
  const uint32_t w = o.Inline(0);
  const int32_t m = static_cast<int8_t>(w & 0xFF), k = static_cast<int8_t>(w >> 8 & 0xFF);
  const uint32_t s = w >> 16 & 0xFF, v = w >> 24;
  const RenderStore store = Choose(k < 0 ? kEveryItem : kOneItem, s, v);
  if (store.kind == RenderStore::kForeign)
    return store.table->Call(c.ctx, store.index, {c.env, c.bank, c.ip});
  ForMembers(c.env, n, [&](uint32_t member) {
    SetFlag(member, kCopySecond);
    ForNodes(member, m, [&](uint32_t node) {
      ForItems(node, k, [&](uint32_t it) {
        const uint32_t at = guest::Read32(ItemDescriptor(it) + item::kSecondBlock) + s;
        if (s > kLastSelector) return;
        if (store.kind == RenderStore::kByte) guest::Write8(at, static_cast<uint8_t>(store.value));
        if (store.kind == RenderStore::kWord) guest::Write32(at, store.value);
      });
    });
  });
  return o.end() + 4;
}

}  // namespace

bool IsPoseItemBody(uint32_t body) {
  switch (body) {
    case 0x95B59:
    case 0x95BB4:
    case 0x95D49:
    case 0x96268:
    case 0x96336:
    case 0x96549:
    case 0x969F9:
    case 0x96A98:
      return true;
  }
  return false;
}

uint32_t PoseItemCommand(Command& c, uint32_t body) {
  if (body == 0x95B59) return CreateOverride(c);
  OperandList o(c);
  if (body == 0x969F9 || body == 0x96A98) {
    if (!o.Pair()) return BadOperand(kPoseFamily, c);
    const uint32_t value = Load(o[1]);
    ForNamedItem(c.env, static_cast<int32_t>(Load(o[0])), o.Inline(0), [&](uint32_t it) {
      const uint32_t target = body == 0x96A98
                                  ? ItemParameters(it)
                                  : guest::Read32(ItemDescriptor(it) + item::kWordRecord);
      guest::Write32(target + 16, value);
    });
    return o.end() + 4;
  }
  if (!o.Single()) return BadOperand(kPoseFamily, c);
  const uint32_t x = Load(o[0]);
  const int32_t n = static_cast<int32_t>(x);
  switch (body) {
    case 0x95BB4: {
      const int32_t members = static_cast<int32_t>(o.Inline(0));
      const int32_t m = static_cast<int32_t>(o.Inline(1)), k = static_cast<int32_t>(o.Inline(2));
      ForMembers(c.env, members, [&](uint32_t member) {
        ForNodes(member, m, [&](uint32_t node) {
          ForItems(node, k, [&](uint32_t it) {
            if (k < 0) {
              guest::Write32(ItemDescriptor(it) + item::kFirstBlock, x);
            } else {
              Bind(x, it);
            }
          });
        });
      });
      return o.end() + 12;
    }
    case 0x95D49:
    case 0x96336: {
      const int32_t m = static_cast<int32_t>(o.Inline(0)), k = static_cast<int32_t>(o.Inline(1));
      const uint32_t f = o.Inline(2);
      uint32_t a = o.Inline(3), b = o.Inline(4), next = o.end() + 20;
      if (body == 0x96336) {
        // Each value is read as soon as its operand is resolved: both may be
        // immediates in the one temp.
        o.Skip(12);
        if ((f & 1) && !(o.Next() && (a = Load(o[1]), true))) return BadOperand(kPoseFamily, c);
        if ((f & 2) && !(o.Next() && (b = Load(o[(f & 1) ? 2 : 1]), true)))
          return BadOperand(kPoseFamily, c);
        next = o.end();
      }
      ForMembers(c.env, n, [&](uint32_t member) {
        SetFlag(member, kCopyFirst);
        ForNodes(member, m, [&](uint32_t node) {
          ForItems(node, k, [&](uint32_t it) {
            const uint32_t values = ItemFirstBlock(it);
            if (f & 1) guest::Write32(values + 4, a);
            if (f & 2) guest::Write32(values + 12, b);
          });
        });
      });
      return next;
    }
    case 0x96268: {
      const uint32_t jk = o.Inline(0), set = o.Inline(1), clear = o.Inline(2);
      ForNamedItem(c.env, n, jk, [&](uint32_t it) {
        const uint32_t p = ItemParameters(it);
        guest::Write32(p, (guest::Read32(p) | set) & ~clear);
        for (uint32_t i = 0; i < 4; ++i) guest::Write32(p + 4 + 4 * i, o.Inline(3 + i));
      });
      return o.end() + 28;
    }
    case 0x96549:
      return RenderStates(c, o);
  }
  return NoCommand(kPoseFamily, c);
}

}  // namespace game::floatcmds
