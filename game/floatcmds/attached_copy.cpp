// The per-frame copy that keeps a group's attached instances in step with
// their sources: the item blocks the item commands asked for (flag bit 0 the
// first blocks, bit 1 the second), node by node, then every attached
// instance leaves the layered drawing order and is active again. Runs after
// the group's threads, unless the group's flag bit 0 is set.
#include <array>

#include "game/entries/entry_lists.h"
#include "game/floatcmds/group_models.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kCopyFirst = 1, kCopySecond = 2;
constexpr uint32_t kLayerByte = 3, kNotLayered = 0xFF;
constexpr uint32_t kInactive = 0x20000, kActive = 1;

void CopyBlock(uint32_t from, uint32_t to, uint32_t size) {
  std::array<uint8_t, item::kSecondBlockSize> bytes{};
  guest::ReadBytes(from, bytes.data(), size);
  guest::WriteBytes(to, bytes.data(), size);
}

// Every item of the attached node takes the source node's FIRST item's
// blocks. A source node without items has nothing to give: skipped.
void CopyNode(uint32_t flags, uint32_t source_node, uint32_t attached_node) {
  const uint32_t s = guest::Read32(source_node + model::kModelNodeItem);
  const uint32_t h = guest::Read32(attached_node + model::kModelNodeItem);
  if (h == 0 || s == 0) return;
  const uint32_t from = ItemDescriptor(s);
  const uint32_t blocks[] = {item::kFirstBlock, item::kSecondBlock};
  const uint32_t sizes[] = {item::kFirstBlockSize, item::kSecondBlockSize};
  for (int b = 0; b < 2; ++b) {
    if ((flags >> b & 1) == 0) continue;
    const uint32_t block = guest::Read32(from + blocks[b]);
    for (uint32_t d = h; d != 0; d = guest::Read32(d + item::kNext))
      CopyBlock(block, guest::Read32(ItemDescriptor(d) + blocks[b]), sizes[b]);
  }
}

}  // namespace
}  // namespace game::floatcmds

// (group)
GUEST_FUNCTION(000923D0) {
  using namespace game::floatcmds;
  const uint32_t env = guest::Arg(ctx, 0);
  const int32_t count = static_cast<int32_t>(guest::Read32(env + group::kAttachmentCount));
  for (int32_t k = 0; k < count && k < static_cast<int32_t>(group::kMaxAttachments); ++k) {
    const uint32_t e = MemberAttachment(env, k);
    if (e == 0) continue;
    const uint32_t flags = guest::Read32(e + attachment::kFlags);
    if ((flags & (kCopyFirst | kCopySecond)) == 0) continue;
    const uint32_t source = guest::Read32(e + attachment::kSource), attached = Attached(e);
    const int32_t nodes =
        static_cast<int32_t>(guest::Read32(source + game::model::kInstanceNodeCount));
    for (int32_t n = nodes - 1; n >= 0; --n)
      CopyNode(flags, NodeOf(source, n), NodeOf(attached, n));
  }
  for (int32_t k = 0; k < count && k < static_cast<int32_t>(group::kMaxAttachments); ++k) {
    const uint32_t e = MemberAttachment(env, k);
    if (e == 0) continue;
    const uint32_t b = Attached(e);
    const uint32_t record = guest::Read32(b + game::model::kInstanceOwnerEntry);
    if (guest::Read8(record + kLayerByte) != kNotLayered) guest::Call(ctx, sub_00027870, {record});
    guest::Write32(b, (guest::Read32(b) & ~kInactive) | kActive);
  }
  guest::Return(ctx);
}
