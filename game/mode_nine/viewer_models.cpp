// The viewer's models and lights: the models the option records name, laid
// out on a grid of five by five per layer, each with an entry, a small data
// block and a motion player; every frame each model spins, falls and bounces
// on the ground, steps its player and rebuilds its matrices.
#include <string>

#include "game/actors/actor_steps.h"
#include "game/actors/light_commands.h"
#include "game/actors/scene_object.h"
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/lights/lights.h"
#include "game/maths/guest_floats.h"
#include "game/mode_nine/mode_nine.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/random/lcg_random.h"
#include "game/render_device/locals.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/strings.h"
#include "runtime/kernel/guest_strings.h"

using namespace mode_nine;
using game::render_device::Locals;
using guest::Read32;

namespace {

// Clears three grid counters in guest memory, builds resource names from option words and loads
// models and lights by those names. 0008DCF0 drives the setup; LoadModel ties an instance to an
// entry and a data block, and PlaceOnGrid takes the next cell from the counters, which carry over
// from one name to the next. 0008D900, registered on a model's entry, finds the root and the block
// again through that entry, so it depends on both being attached there.
constexpr uint8_t kModelList = 30, kLightList = 10, kPriority = 128, kModelLayer = 20,
                  kLightLayer = 0;
constexpr uint32_t kLoadFlags = 0x800;
constexpr uint32_t kNameFormat = 0x1448F8, kMotionNameFormat = 0x1448F0;
constexpr uint32_t kMotionSuffix = 0x142C08, kFixedMotion = 0x1486CC, kSeparator = 0x141228;
constexpr uint32_t kBuiltinLights = 0x95F2D0;
constexpr uint32_t kGridSpacing = 0x140DA4, kLayerSpacing = 0x140BE4;
constexpr uint32_t kGravity = 0x1486C8, kGround = 0x13FC68, kBounce = 0x140AA8;
constexpr uint32_t kMaxModels = 1000;
constexpr uint32_t kGridSide = 5;
constexpr uint32_t kInstanceInViewer = 0x20, kInstancePosed = 0x40;
constexpr uint32_t kPartPrinting = 0x10;
constexpr uint32_t kNameBytes = 256;

// A root is marked dirty once; one the scene keeps itself is left alone.
void MarkDirty(X86Context& ctx, uint32_t root) {
  const uint32_t flags = Read32(root + game::scene::kFlags);
  // A node with both kDirty and kManagedOutside set does not count as dirty here, so it still
  // reaches sub_00017B40 unless kSettersKeepClean is set.
  const bool dirty = (flags & game::scene::kDirty) && !(flags & game::scene::kManagedOutside);
  if (!dirty && !(flags & game::scene::kSettersKeepClean)) {
    guest::Call(ctx, sub_00017B40, {root});
  }
}

// A zero result from sub_00075220 leaves the slot as it was, so a motion that is not found does
// not stop the model from loading.
void InstallMotion(X86Context& ctx, uint32_t player, uint32_t slot, uint32_t name) {
  if (const uint32_t r = guest::Call(ctx, sub_00075220, {name, kLoadFlags})) {
    guest::Call(ctx, sub_00072C90, {player, model::kPlayerParts, slot, Read32(r + 48)});
  }
}

void PlaceOnGrid(X86Context& ctx, uint32_t root) {
  // The counters are read before they advance, so this model gets the current cell. Columns fill
  // first, then rows, then layers: counting from zero, model 6 lands on column 1, row 1, layer 0,
  // and model 25 starts layer 1 at column 0, row 0. Layers have no upper limit.
  const int32_t column = Signed(Read32(kGridColumn)), layer = Signed(Read32(kGridLayer)),
                row = Signed(Read32(kGridRow));
  const float x = (x87::Real(ctx, column) * maths::Fld(ctx, kGridSpacing)).f32();
  const float y = (x87::Real(ctx, layer) * maths::Fld(ctx, kLayerSpacing)).f32();
  const float z = (x87::Real(ctx, row) * maths::Fld(ctx, kGridSpacing)).f32();
  if (column < static_cast<int32_t>(kGridSide) - 1) {
    guest::Write32(kGridColumn, column + 1);
  } else {
    guest::Write32(kGridColumn, 0);
    if (row < static_cast<int32_t>(kGridSide) - 1) {
      guest::Write32(kGridRow, row + 1);
    } else {
      guest::Write32(kGridRow, 0);
      guest::Write32(kGridLayer, layer + 1);
    }
  }
  guest::WriteF32(root + game::scene::kTranslation, x);
  guest::WriteF32(root + game::scene::kTranslation + 4, y);
  guest::WriteF32(root + game::scene::kTranslation + 8, z);
  MarkDirty(ctx, root);
}

// One model; false when there is none at `index`.
bool LoadModel(X86Context& ctx, uint32_t name, uint32_t mode, uint32_t index, uint32_t buffer) {
  using namespace game::model;
  const uint32_t inst = guest::Call(ctx, sub_00072920, {name, index, kLoadFlags});
  // This is the one false result, and it ends ModelLoop; later failures return true so that the
  // next index is still tried.
  if (inst == 0) return false;
  guest::Write32(inst + kInstanceFlags, Read32(inst + kInstanceFlags) | kInstanceInViewer);
  const uint32_t root = Read32(inst + kInstanceRoot);
  const uint32_t e = guest::Call(ctx, sub_00027E60, {kModelId, kModelList, kPriority});
  guest::Write32(inst + kInstanceOwnerEntry, e);
  guest::Call(ctx, sub_00027CF0, {e, guest::Read8(kModelKind), root});
  guest::Call(ctx, sub_00027710, {e, kNodeRoutine, kModelLayer, kPriority});
  guest::Call(ctx, sub_000283B0, {e, 0x8D900, 0});
  if (mode == 0 && guest::Call(ctx, sub_0006D520, {inst, 0, 0}) != 0) {
    guest::Write32(inst + kInstanceFlags, Read32(inst + kInstanceFlags) | kInstancePosed);
    guest::Call(ctx, sub_0006E740, {inst, 2});
  }
  const uint32_t m = guest::Call(ctx, sub_00079FF0, {kGameHeap, model::kSize});
  // Without a block the model takes no grid cell, so the next one that loads fills the place.
  if (m == 0) {
    logx::Write(logx::kInfo, "viewer: no room for model %u's block; the model is left out", index);
    guest::Call(ctx, sub_00072B00, {inst});
    return true;
  }
  guest::Call(ctx, sub_00028510, {e, 1, model::kRelease, m});
  guest::Write32(m + model::kInstance, inst);
  // Zero means no player, and 0008D900 tests for it before it touches the parts.
  guest::Write32(m + model::kPlayer, 0);
  const uint32_t player =
      guest::Call(ctx, sub_00073D30, {inst, model::kPlayerParts, model::kPlayerParts});
  guest::Write32(m + model::kPlayer, player);
  if (mode == 0) {
    // The motion name goes into the loop's own buffer, not over `name`, because ModelLoop needs
    // the model name unchanged for the next index. 0008C1D0 returns that buffer's address.
    const uint32_t motion =
        guest::Call(ctx, sub_0008C1D0, {kMotionSuffix}, {.eax = name, .ecx = buffer});
    InstallMotion(ctx, player, 0, motion);
  } else if (mode == 1) {
    // The formatter writes the name into the buffer; its result is no
    // address.
    guest::Call(ctx, sub_0004FCD0, {buffer, 3, OptionWord(0x7E), 0, 0, kMotionNameFormat});
    InstallMotion(ctx, player, 0, buffer);
    InstallMotion(ctx, player, 1, kFixedMotion);
  }
  PlaceOnGrid(ctx, root);
  guest::WriteF32(m + model::kFallSpeed, 0.0f);
  guest::CallFloat(ctx, sub_0001D8F0);
  guest::WriteF32(m + model::kSpin, 0.0f);
  return true;
}

// Loads models index, index + 1, ... below `end` until one is missing.
void ModelLoop(X86Context& ctx, uint32_t index, uint32_t end, uint32_t name, uint32_t mode) {
  const Locals buffer(ctx, kNameBytes);
  // Indices must be unbroken: if 0, 1 and 3 exist, the loop stops at 2 and model 3 is not loaded.
  for (uint32_t i = index; Signed(i) < Signed(end); ++i) {
    if (!LoadModel(ctx, name, mode, i, buffer.at())) break;
  }
}

void NameOf(X86Context& ctx, uint32_t buffer, uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
  guest::Call(ctx, sub_0004FCD0, {buffer, kind, a, b, c, kNameFormat});
}

// The eax value reads as -1 when signed, which makes 0008DA50 try indices 0 to 999 instead of a
// single one.
void Models(X86Context& ctx, uint32_t buffer, uint32_t mode) {
  guest::Call(ctx, sub_0008DA50, {buffer, mode}, {.eax = 0xFFFFFFFF});
}

// 0008D840 reads just the first of these three arguments.
void Lights(X86Context& ctx, uint32_t buffer) {
  guest::Call(ctx, sub_0008D840, {buffer, 0xFFFFFFFF, 0});
}

void LightEntry(X86Context& ctx, uint32_t e, uint32_t lights) {
  guest::Call(ctx, sub_00027CF0, {e, guest::Read8(kLightKind), lights});
  guest::Call(ctx, sub_00027710, {e, kLightRoutine, kLightLayer, kPriority});
}

}  // namespace

GUEST_FUNCTION(0008DCF0) {
  guest::Write32(kGridColumn, 0);
  guest::Write32(kGridLayer, 0);
  guest::Write32(kGridRow, 0);
  const Locals buffer(ctx, kNameBytes);
  const uint32_t b = buffer.at();
  // For 0 and 1 the viewer argument doubles as the load mode, which picks how motions are named.
  // Values above 2 load nothing, though the grid counters are still cleared.
  switch (Read32(kViewerArgument)) {
    case 0:
    case 1:
      NameOf(ctx, b, OptionWord(0x76), OptionWord(0x78), OptionWord(0x7C), OptionWord(0x7A));
      Models(ctx, b, Read32(kViewerArgument));
      Lights(ctx, b);
      break;
    case 2:
      for (uint32_t p = 0; p < 4; ++p) {
        // Option words advance in steps of two, so p = 2 reads 0x5A and 0x62. The grid is not
        // reset between the four names, so their models continue one layout, and lights come from
        // the first name alone.
        NameOf(ctx, b, 1, OptionWord(0x56 + 2 * p), OptionWord(0x5E + 2 * p), 0);
        Models(ctx, b, 0);
        if (p == 0) Lights(ctx, b);
      }
      break;
    default:
      break;
  }
  guest::Return(ctx);
}

// eax = first index (negative: every index from 0); (name, mode).
GUEST_FUNCTION(0008DA50) {
  const int32_t first = Signed(ctx.eax);
  const uint32_t name = guest::Arg(ctx, 0), mode = guest::Arg(ctx, 1);
  const uint32_t index = first < 0 ? 0 : static_cast<uint32_t>(first);
  // A first index of 3 gives the range 3 to 4, which is exactly one try at model 3.
  const uint32_t end = first < 0 ? kMaxModels : static_cast<uint32_t>(first + 1);
  guest::Call(ctx, sub_0008DA85, {index, end, name, mode});
  guest::Return(ctx);
}

// The loop of sub_0008DA50 from its head, with the loop's words (index,
// end, name, mode) as its frame.
GUEST_FUNCTION(0008DA85) {
  ModelLoop(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

GUEST_FUNCTION(0008D900) {
  const uint32_t entry = guest::Arg(ctx, 0);
  const uint32_t root = Read32(entry + kEntryObject), m = Read32(entry + kEntryData);
  const uint32_t player = Read32(m + model::kPlayer);
  // A nonzero pause word stops the motion, the player steps and the instance update, but the
  // printing below still runs.
  if (guest::Read16(kPauseWord) == 0) {
    const x87::Real spin = maths::Fld(ctx, m + model::kSpin);
    guest::WriteF32(root + 32, (maths::Fld(ctx, root + 32) + spin).f32());
    MarkDirty(ctx, root);
    // The new speed is rounded to a stored float first, and that same rounded value moves the
    // model, undoes the move and feeds the bounce.
    const x87::Real v =
        (maths::Fld(ctx, m + model::kFallSpeed) - maths::Fld(ctx, kGravity)).Stored();
    guest::WriteF32(m + model::kFallSpeed, v.f32());
    x87::Real y = maths::Fld(ctx, root + game::scene::kTranslation + 4) + v;
    // A step that would end below the ground is taken back rather than clamped. With the ground at
    // 0, a height of 1 and a speed of -3 give -2, so the height returns to 1 and the speed is
    // multiplied by the bounce factor.
    if (y < maths::Fld(ctx, kGround)) {
      y = y - v;
      guest::WriteF32(m + model::kFallSpeed, (v * maths::Fld(ctx, kBounce)).f32());
    }
    guest::WriteF32(root + game::scene::kTranslation + 4, y.f32());
    MarkDirty(ctx, root);
    if (player != 0) {
      for (uint32_t i = 0; i < model::kPlayerParts; ++i) {
        guest::Call(ctx, sub_000745C0, {player + model::kPlayerPartBytes * i});
      }
    }
    // This comes after the player's parts have been stepped, so the instance is updated from this
    // frame's motion.
    guest::Call(ctx, sub_0006E900, {Read32(m + model::kInstance)});
  }
  if (player != 0) {
    for (uint32_t i = 0; i < model::kPlayerParts; ++i) {
      const uint32_t part = player + model::kPlayerPartBytes * i;
      if (guest::Read8(part) & kPartPrinting) guest::Call(ctx, sub_00073BC0, {part});
    }
  }
  guest::Return(ctx);
}

// A nonzero name yields one entry per light, counting up until sub_00072640 returns 0, so a name
// without lights makes no entry. A zero name makes a single entry for the built-in lights.
GUEST_FUNCTION(0008D840) {
  const uint32_t name = guest::Arg(ctx, 0);
  if (name != 0) {
    uint32_t n = 0;
    for (uint32_t l = guest::Call(ctx, sub_00072640, {name, 0, 0}); l != 0;
         l = guest::Call(ctx, sub_00072640, {name, n, 0})) {
      const uint32_t e = guest::Call(ctx, sub_00027E60, {kLightId, kLightList, kPriority});
      LightEntry(ctx, e, l);
      ++n;
    }
  } else {
    const uint32_t e = guest::Call(ctx, sub_00027E60, {kLightId, kLightList, kPriority});
    LightEntry(ctx, e, guest::Call(ctx, sub_000196E0, {kBuiltinLights}));
  }
  guest::Return(ctx);
}

// eax = source, ecx = destination; (suffix): the source up to its first
// full stop, the separator, then the suffix.
GUEST_FUNCTION(0008C1D0) {
  const uint32_t source = ctx.eax, destination = ctx.ecx, suffix = guest::Arg(ctx, 0);
  auto write = [](uint32_t at, const std::string& text) {
    guest::WriteBytes(at, text.data(), text.size());
    guest::Write8(at + static_cast<uint32_t>(text.size()), 0);
  };
  // Copying first leaves the source untouched, since the cut at the full stop is made in the
  // destination.
  write(destination, kernel::ReadCString(source, kNameBytes));
  const uint32_t stop = guest::Call(ctx, sub_000E34C0, {destination, '.'});
  if (stop != 0 && guest::Read8(stop) == '.') guest::Write8(stop, 0);
  // The joined string is complete before the write begins, so the destination can be both read and
  // overwritten. With suffix "x", "a.b.c" becomes "a", the separator, then "x".
  write(destination, kernel::ReadCString(destination, kNameBytes) +
                         kernel::ReadCString(kSeparator, 1) +
                         kernel::ReadCString(suffix, kNameBytes));
  ctx.eax = destination;
  guest::Return(ctx);
}
