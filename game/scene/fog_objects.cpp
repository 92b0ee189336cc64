// FogObject and ScreenPlacementObject: made in pairs from templates, set
// through the fog's channels, applied by their owner when it draws. The
// placement reaches only the game's empty handler, so it shows nowhere.
#include "game/scene/fog_objects.h"

#include <algorithm>

#include "game/classes/class_registry.h"
#include "game/debug/debug_print.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::scene::fog;
using game::classes::Descriptor;

namespace {

// The order matches kChannelBodies, since the table's case number is used as this enum. The four
// colours must also stay consecutive in memory order, because the distance from kRed becomes a
// byte offset into the colour word.
enum FogChannel { kSetFirst, kSetSecond, kRed, kGreen, kBlue, kAlpha, kSetX, kSetY, kNothing };

constexpr uint32_t kAssertFile = 0x140978, kNoViewLine = 87, kNoViewText = 0x1409A4;
constexpr uint32_t kViewportBytes = 24, kProjectionBytes = 28;

// Looks the slot up in the parent's descriptor at call time, so a method that replaces an
// inherited one can still run the parent's.
uint32_t ParentSlot(uint32_t cls, uint32_t k) {
  return Descriptor{Descriptor{cls}.parent()}.slot(k);
}

// Takes the address of a float, not the float itself. Truncation goes toward zero, so 2.9 gives 2
// and -2.9 gives -2, the latter as its unsigned bit pattern.
uint32_t Truncated(X86Context& ctx, uint32_t value) {
  return crt::TruncateToInt(ctx, guest::ReadF32(value));
}

// The placement's values reach the game's empty handler only, with the
// viewport and projection they would be placed by.
void PassPlacement(X86Context& ctx, uint32_t placement) {
  const uint32_t saved = ctx.esp;
  // Reserves 24 + 28 + 4 = 56 bytes and rounds down to a 16-byte boundary: from 0x1000 it goes to
  // 0xFC8, then 0xFC0. The rounding varies with the incoming stack pointer, so the old value is
  // put back from the saved copy rather than by adding a constant.
  ctx.esp = (ctx.esp - kViewportBytes - kProjectionBytes - 4) & ~15u;
  const uint32_t viewport = ctx.esp, projection = ctx.esp + kViewportBytes;
  guest::Call(ctx, sub_00034D80, {viewport});
  guest::Call(ctx, sub_00034D60, {projection});
  guest::Call(ctx, sub_0005A1F0, {placement, viewport, projection});
  ctx.esp = saved;
}

}  // namespace

GUEST_FUNCTION(00016580) {
  ctx.eax = guest::Call(ctx, sub_00012D20,
                        {kFogClass, game::classes::kNodeBaseClass, game::scene::kCategoryText,
                         kFogClassName, kFogDescriptorSize, kFogSize});
  const Descriptor d{kFogClass};
  // Slots hold guest addresses, so these two numbers must match the release and channel functions
  // defined below.
  d.slot(game::classes::kRelease) = 0x16520;
  d.slot(kSlotSetProperty) = 0x163C0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016160) {
  ctx.eax = guest::Call(ctx, sub_00012D20,
                        {kPlacementClass, game::classes::kNodeBaseClass, game::scene::kCategoryText,
                         kPlacementClassName, kPlacementDescriptorSize, kPlacementSize});
  guest::Return(ctx);
}

// A failed allocation ends with what was made; a fog object without a
// template gets no placement.
GUEST_FUNCTION(000164D0) {
  const uint32_t tpl = guest::Arg(ctx, 0);
  const uint32_t fog = guest::Call(ctx, sub_00012E50, {kFogClass});
  if (fog != 0) {
    // Runs for a null template too, which gives the fog its default values.
    guest::Call(ctx, sub_000160A0, {fog, tpl});
    const uint32_t placement_tpl = tpl != 0 ? guest::Read32(tpl + kTplPlacement) : 0;
    if (placement_tpl != 0) {
      const uint32_t placement = guest::Call(ctx, sub_00012E50, {kPlacementClass});
      if (placement != 0) guest::Call(ctx, sub_00016110, {placement, placement_tpl});
      // Stores 0 when the placement could not be allocated, which the users of this field take as
      // no placement.
      guest::Write32(fog + kPlacement, placement);
    }
  }
  ctx.eax = fog;
  guest::Return(ctx);
}

// Sets the mode, both parameters and the colour, and leaves the placement and ValueNode links
// alone. The template's values are copied as raw words, with no conversion or range check.
GUEST_FUNCTION(000160A0) {
  const uint32_t fog = guest::Arg(ctx, 0), tpl = guest::Arg(ctx, 1);
  if (fog == 0) return guest::Return(ctx);
  if (tpl != 0) {
    guest::Write32(fog + kMode, guest::Read32(tpl + kTplMode));
    guest::Write32(fog + kFirst, guest::Read32(tpl + kTplFirst));
    guest::Write32(fog + kSecond, guest::Read32(tpl + kTplSecond));
    guest::Write32(fog + kColour, guest::Read32(tpl + kTplColour));
    return guest::Return(ctx);
  }
  const uint32_t saved = ctx.esp;
  ctx.esp = (ctx.esp - kViewportBytes) & ~15u;
  const uint32_t viewport = ctx.esp;
  guest::Call(ctx, sub_00034D80, {viewport});
  guest::Write32(fog + kMode, kDefaultMode);
  // The default parameters are the last two words of the 24-byte viewport record, so they follow
  // the viewport current at creation and do not change with it later.
  guest::Write32(fog + kFirst, guest::Read32(viewport + 16));
  guest::Write32(fog + kSecond, guest::Read32(viewport + 20));
  guest::Write32(fog + kColour, 0xFFFFFFFF);
  ctx.esp = saved;
  guest::Return(ctx);
}

GUEST_FUNCTION(00016110) {
  const uint32_t placement = guest::Arg(ctx, 0), tpl = guest::Arg(ctx, 1);
  if (placement == 0) return guest::Return(ctx);
  if (tpl != 0) {
    guest::Write32(placement + kPlaceFlags, guest::Read32(tpl + kTplPlaceFlags));
    guest::Write16(placement + kPlaceX, guest::Read16(tpl + kTplPlaceX));
    guest::Write16(placement + kPlaceY, guest::Read16(tpl + kTplPlaceY));
    guest::WriteBytes(placement + kPlaceBlock, guest::Host(tpl + kTplPlaceBlock), kBlockBytes);
  } else {
    // Clears 16 + 64 - 8 = 72 bytes, from the flags to the end of the block. The instance header
    // before them must survive, and zero flags keep the placement from being passed on when the
    // fog is applied.
    guest::Fill(placement + kPlaceFlags, 0, kPlaceBlock + kBlockBytes - kPlaceFlags);
  }
  guest::Return(ctx);
}

// A fog object without a placement passes its position channels to null,
// which is ignored.
GUEST_FUNCTION(00016190) {
  if (const uint32_t placement = guest::Arg(ctx, 0)) {
    // The argument is read as signed, so a position left of the middle survives the unsigned
    // argument word: -400 becomes -320 and is stored as 0xFEC0. Template positions do not pass
    // through this clamp.
    const int32_t x = std::clamp(static_cast<int32_t>(guest::Arg(ctx, 1)), -kHalfWidth, kHalfWidth);
    guest::Write16(placement + kPlaceX, static_cast<uint16_t>(x));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000161C0) {
  if (const uint32_t placement = guest::Arg(ctx, 0)) {
    // The signed reading matters here as well: -5 becomes 0 instead of a huge number that would
    // clamp to 640.
    const int32_t y = std::clamp(static_cast<int32_t>(guest::Arg(ctx, 1)), 0, kHeight);
    guest::Write16(placement + kPlaceY, static_cast<uint16_t>(y));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000163C0) {
  const uint32_t fog = guest::Arg(ctx, 0), channel = guest::Arg(ctx, 1);
  const uint32_t value = guest::Arg(ctx, 2);
  // The range test has to come before the subtraction below, where channel 0 would wrap around.
  // Channels 1 to 21 index bytes 0 to 20 of the table.
  if (fog == 0 || channel < kFirstChannel || channel > kLastChannel) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kChannelBytes, channel - kFirstChannel);
  const int c = kChannelCases.Case(entry);
  switch (c) {
    case kSetFirst:
      guest::Write32(fog + kFirst, guest::Read32(value));
      break;
    case kSetSecond:
      guest::Write32(fog + kSecond, guest::Read32(value));
      break;
    case kRed:
    case kGreen:
    case kBlue:
    case kAlpha:
      // Only the low byte of the truncated value is kept, with no clamping: 300.7 becomes 300 and
      // is stored as 44. Blue is two past kRed, so it lands at fog + 26.
      guest::Write8(fog + kColour + (c - kRed), static_cast<uint8_t>(Truncated(ctx, value)));
      break;
    case kSetX:
    case kSetY:
      guest::Call(ctx, c == kSetX ? sub_00016190 : sub_000161C0,
                  {guest::Read32(fog + kPlacement), Truncated(ctx, value)});
      break;
    case kNothing:
      break;
    default:
      // An entry that leads to none of the listed bodies is handed to the jump table, and the
      // return below is skipped.
      return kChannelCases.Jump(ctx, entry);
  }
  guest::Return(ctx);
}

// Gives up what the fog itself holds before the parent's release runs, as the fields are still
// needed here. The fog must not be null.
GUEST_FUNCTION(00016520) {
  const uint32_t fog = guest::Arg(ctx, 0);
  game::scene::DropReference(ctx, guest::Read32(fog + kPlacement));
  guest::Write32(fog + kPlacement, 0);
  guest::Call(ctx, sub_000119C0, {guest::Read32(fog + kValueNode)});
  guest::Write32(fog + kValueNode, 0);
  // The parent is taken from the fog class and not from the instance's own descriptor; for an
  // instance of a subclass that would lead back to this function.
  guest::CallAddress(ctx, ParentSlot(kFogClass, game::classes::kRelease), {fog});
  guest::Return(ctx);
}

// Without a current view there are no depth values to pass: the report is
// made and the fog call skipped.
GUEST_FUNCTION(000161F0) {
  const uint32_t fog = guest::Arg(ctx, 0);
  if (fog == 0) {
    // A null fog sends zeros for all six arguments, and no placement is looked at.
    guest::Call(ctx, sub_00035540, {0, 0, 0, 0, 0, 0});
    return guest::Return(ctx);
  }
  if (const uint32_t view = guest::Call(ctx, sub_000135D0)) {
    guest::Call(ctx, sub_00035540,
                {guest::Read32(fog + kMode), guest::Read32(fog + kFirst),
                 guest::Read32(fog + kSecond), guest::Read32(view + kViewDepthA),
                 guest::Read32(view + kViewDepthB), guest::Read32(fog + kColour)});
  } else {
    guest::Call(ctx, sub_000147D0, {kAssertFile, kNoViewLine, kNoViewText});
  }
  const uint32_t placement = guest::Read32(fog + kPlacement);
  // Reached with or without a view. One of the bits 0 to 2 is enough: flags of 4 pass, flags of 8
  // do not.
  if (placement != 0 && (guest::Read32(placement + kPlaceFlags) & kPlaceUsed) != 0) {
    PassPlacement(ctx, placement);
  }
  guest::Return(ctx);
}
