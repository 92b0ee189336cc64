// The per-frame entry lists: EntryRecords in priority-ordered primary lists,
// optionally in one layer of the layered order list, and their
// FrameHandlerNodes in the walk lists that EntryWalk runs once per frame.
//
// EntryRecord (56 bytes, from the pool at kEntryPool):
//   +0 u16 id, +2 u8 list, +3 u8 layer (0xFF = not in the order list),
//   +4 u8 priority, +5 u8 order priority, +6 u8 release tag (0xFF = none),
//   +7 u8 cleanup flag (0xFF = none), +8 next in list, +12 previous in list,
//   +16 next in layer, +20 previous in layer, +24 newest handler node,
//   +28 order handler, +32 u64 owner data (a view's layer mask),
//   +40 release value, +44 cleanup argument, +48 cleanup handler, +52 owner word.
//
// FrameHandlerNode (24 bytes, from the pool at kNodePool):
//   +0 next older node of the entry, +4 next in walk, +8 previous in walk,
//   +12 u8 walk list, +13 u8 state (bits 0-1 skip, bits 2-3 phase of the last
//   walk that ran it, 3 = never), +16 entry, +20 handler.
//
// EntryListConfig (8 bytes): +0 P (highest list), +1 L (highest ordinary
// layer; L + 1 is the topmost layer), +2 W (highest walk list), +3 unused,
// +4 first ReleaseCallbackGroup (+0 next, +4 u8 count, +8 callback array).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::entries {

constexpr uint32_t kEntryPool = 0x9C3AA0;
constexpr uint32_t kNodePool = 0x9C3AE0;
constexpr uint32_t kEntrySize = 56;
constexpr uint32_t kNodeSize = 24;

constexpr uint32_t kDefaultConfig = 0x14C834;  // 8 bytes of the image

// Addresses of the arrays the set-up allocates.
constexpr uint32_t kListHeads = 0x9C3ACC;
constexpr uint32_t kListTails = 0x9C3B54;
constexpr uint32_t kLayerHeads = 0x9C3B50;
constexpr uint32_t kLayerTails = 0x9C3B0C;
constexpr uint32_t kWalkHeads = 0x9C3AD4;
constexpr uint32_t kWalkCells = 0x9C3AD0;
constexpr uint32_t kReleaseTable = 0x9C3B14;

// Copies of the configuration.
constexpr uint32_t kHighestList = 0x9C3B48;
constexpr uint32_t kHighestLayer = 0x9C3B49;
constexpr uint32_t kHighestWalk = 0x9C3B4A;
constexpr uint32_t kSpareByte = 0x9C3B4B;
constexpr uint32_t kGroupChain = 0x9C3B4C;

// Entries whose order handlers the two layer walks are running.
constexpr uint32_t kTopWalkEntry = 0x9C3B18;
constexpr uint32_t kMaskWalkEntry = 0x9C3B20;

// Tags of the built-in release callbacks 3, 0, 1, 2.
constexpr uint32_t kBuiltinTags = 0x9C3B58;

// Walk state.
constexpr uint32_t kPhase = 0x9C3B10;
constexpr uint32_t kCursor = 0x9C3B1C;
constexpr uint32_t kWalkingList = 0x9C3B24;
constexpr uint32_t kRequests = 0x9C3B30;
constexpr uint32_t kRelinkMode = 0x9C3B34;
constexpr uint32_t kRelinkList = 0x9C3B38;
constexpr uint32_t kRelinkPriority = 0x9C3B39;
constexpr uint32_t kRelinkReference = 0x9C3B3C;
constexpr uint32_t kRunningNode = 0x9C3B40;
constexpr uint32_t kRunningEntry = 0x9C3B44;

// Request word bits.
constexpr uint32_t kServing = 1;  // the walk is carrying out requests: act at once
constexpr uint32_t kDestroyEntry = 2;
constexpr uint32_t kDestroyNode = 4;
constexpr uint32_t kRelinkEntry = 8;

// The four ways EntryRelink links an entry, as the image's case table lists them.
constexpr uint32_t kRelinkCases = 0x281F8;

constexpr uint8_t kNone = 0xFF;

struct Entry {
  uint32_t at;
  guest::Ref<uint16_t> id() const { return guest::At<uint16_t>(at); }
  guest::Ref<uint8_t> list() const { return guest::At<uint8_t>(at + 2); }
  guest::Ref<uint8_t> layer() const { return guest::At<uint8_t>(at + 3); }
  guest::Ref<uint8_t> priority() const { return guest::At<uint8_t>(at + 4); }
  guest::Ref<uint8_t> order_priority() const { return guest::At<uint8_t>(at + 5); }
  guest::Ref<uint8_t> release_tag() const { return guest::At<uint8_t>(at + 6); }
  guest::Ref<uint8_t> cleanup_flag() const { return guest::At<uint8_t>(at + 7); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint32_t> prev() const { return guest::At<uint32_t>(at + 12); }
  guest::Ref<uint32_t> next_in_layer() const { return guest::At<uint32_t>(at + 16); }
  guest::Ref<uint32_t> prev_in_layer() const { return guest::At<uint32_t>(at + 20); }
  guest::Ref<uint32_t> nodes() const { return guest::At<uint32_t>(at + 24); }
  guest::Ref<uint32_t> order_handler() const { return guest::At<uint32_t>(at + 28); }
  guest::Ref<uint64_t> owner_data() const { return guest::At<uint64_t>(at + 32); }
  guest::Ref<uint32_t> release_value() const { return guest::At<uint32_t>(at + 40); }
  guest::Ref<uint32_t> cleanup_argument() const { return guest::At<uint32_t>(at + 44); }
  guest::Ref<uint32_t> cleanup_handler() const { return guest::At<uint32_t>(at + 48); }
};

struct Node {
  uint32_t at;
  guest::Ref<uint32_t> chain_next() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> prev() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint8_t> walk_list() const { return guest::At<uint8_t>(at + 12); }
  guest::Ref<uint8_t> state() const { return guest::At<uint8_t>(at + 13); }
  guest::Ref<uint32_t> entry() const { return guest::At<uint32_t>(at + 16); }
  guest::Ref<uint32_t> handler() const { return guest::At<uint32_t>(at + 20); }
  uint32_t phase() const { return (state() >> 2) & 3; }
  void set_phase(uint32_t p) const { state() = static_cast<uint8_t>((state() & ~0x0C) | (p << 2)); }
  bool skipped() const { return (state() & 3) != 0; }
};

// Element `index` of one of the head, tail or cell arrays named above.
inline guest::Ref<uint32_t> Slot(uint32_t array_word, uint32_t index) {
  return guest::At<uint32_t>(guest::Read32(array_word) + 4 * index);
}
inline uint32_t HighestList() {
  return guest::Read8(kHighestList);
}
inline uint32_t TopLayer() {
  return guest::Read8(kHighestLayer) + 1u;
}
inline guest::Ref<uint32_t> Cell(uint32_t walk, uint32_t list) {
  return Slot(kWalkCells, walk * (HighestList() + 1) + list);
}
inline guest::Ref<uint32_t> Requests() {
  return guest::At<uint32_t>(kRequests);
}

}  // namespace game::entries

GUEST_DECLARE(00027AC0);  // EntryListDefaults(config)
GUEST_DECLARE(00027AE0);  // EntryListsSetup(config)
GUEST_DECLARE(00027A90);  // ReleaseGroupAppend(config, group) -> al base tag
GUEST_DECLARE(00027E60);  // EntryCreate(id, list, priority): after equal or lower
GUEST_DECLARE(00027EC0);  // (id, list, priority): before equal or higher
GUEST_DECLARE(00027F20);  // (id, reference): directly after the reference
GUEST_DECLARE(00027F90);  // (id, reference): directly before the reference
GUEST_DECLARE(00028000);  // EntryDestroy(entry)
GUEST_DECLARE(00028530);  // EntryRunCleanup(entry)
GUEST_DECLARE(00027D10);  // EntryRunRelease(entry)
GUEST_DECLARE(00027CF0);  // EntrySetRelease(entry, tag, value)
GUEST_DECLARE(00028510);  // EntrySetCleanup(entry, flag, handler, argument)
GUEST_DECLARE(00028490);  // EntryFindInList(id, list) -> entry or 0
GUEST_DECLARE(000284C0);  // EntryFind(id) -> entry or 0
GUEST_DECLARE(00027D90);  // ecx entry: link after equal or lower
GUEST_DECLARE(00027DF0);  // ecx entry: link before equal or higher
GUEST_DECLARE(00027D40);  // eax entry, ecx reference or 0: link after it -> eax entry
GUEST_DECLARE(00027710);  // OrderLink(entry, handler, layer, priority): after equal or lower
GUEST_DECLARE(00027730);  // OrderLink(entry, handler, layer, priority): before equal or higher
GUEST_DECLARE(00027750);  // OrderLinkAfter(entry, handler, reference)
GUEST_DECLARE(00027780);  // OrderLinkBefore(entry, handler, reference)
GUEST_DECLARE(000277B0);  // OrderLinkTop(entry, handler, priority): after equal or lower
GUEST_DECLARE(000277E0);  // OrderLinkTop(entry, handler, priority): before equal or higher
GUEST_DECLARE(00027810);  // OrderLinkTopAfter(entry, handler, reference)
GUEST_DECLARE(00027840);  // OrderLinkTopBefore(entry, handler, reference)
GUEST_DECLARE(00027870);  // OrderUnlink(entry)
GUEST_DECLARE(000278D0);  // OrderMove(entry, layer, priority): after equal or lower
GUEST_DECLARE(00027900);  // OrderMove(entry, layer, priority): before equal or higher
GUEST_DECLARE(00027930);  // OrderMoveAfter(entry, reference)
GUEST_DECLARE(00027970);  // OrderMoveBefore(entry, reference)
GUEST_DECLARE(000279B0);  // OrderMoveTop(entry, priority): after equal or lower
GUEST_DECLARE(000279E0);  // OrderMoveTop(entry, priority): before equal or higher
GUEST_DECLARE(00027A10);  // OrderMoveTopAfter(entry, reference)
GUEST_DECLARE(00027A50);  // OrderMoveTopBefore(entry, reference)
GUEST_DECLARE(000273A0);  // LayerWalkMasked(view, pass mask)
GUEST_DECLARE(00027460);  // LayerWalkTop()
GUEST_DECLARE(000274B0);  // EntryWalk()
GUEST_DECLARE(000283B0);  // FrameHandlerRegister(entry, handler, walk list) -> node or 0
GUEST_DECLARE(000283F0);  // FrameHandlerDestroy(node)
GUEST_DECLARE(00028460);  // FrameHandlersDestroy(entry)
GUEST_DECLARE(00028210);  // NodeLink(node)
GUEST_DECLARE(00028320);  // NodeUnlink(node)
GUEST_DECLARE(000280A0);  // EntryRelink(mode, entry, list, priority, reference)
