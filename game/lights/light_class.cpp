// The LightObject class: registration, release, class reset, set-up from a
// template, the property method, and the chains built from templates with
// their animations.
#include <atomic>

#include "game/classes/class_registry.h"
#include "game/classes/release.h"
#include "game/debug/debug_print.h"
#include "game/lights/lights.h"
#include "game/maths/guest_floats.h"
#include "game/scene/animated_points.h"
#include "game/scene/animated_values.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::lights;
using game::classes::Descriptor;
using game::classes::kNodeBaseClass;
using maths::Real;

namespace game::lights {

// Set-up bodies by template type, in code order.
const guest::JumpTable kTemplateTypeTable =
    guest::JumpTable::Ranked("light template types", 0x1A5FC, 4, 0x1A4C0, 0x1A5FC);
// Property bodies for ids 9..22, in code order; ranks past the last body are
// the routine's end.
const guest::JumpTable kPropertyTable =
    guest::JumpTable::Ranked("light properties", 0x1934C, 14, 0x19230, 0x1934C);

}  // namespace game::lights

namespace {

// The values are ranks in kTemplateTypeTable, so the order follows the table's bodies and cannot
// be rearranged.
enum TypeBody { kSetDirectional, kSetPoint, kSetSpot, kSetAmbient };

constexpr uint32_t kFirstProperty = 9, kProperties = 14;
// These are ranks in kPropertyTable. The raw trio and the four colour bytes must also stay
// consecutive, because the property method subtracts the first of each group to get an offset.
enum PropertyBody {
  kOnOff,
  kSetConeAngle,
  kSetConeModeOrRange,
  kSetFraction,
  kRawRange,
  kRawMode,
  kRawSix,
  kColourByte0,
  kColourByte3 = kColourByte0 + 3,
};

constexpr uint32_t kAssertFile = 0x140AD0, kAssertText = 0x13FCD8, kAssertLine = 1706;

std::atomic<uint32_t> s_not_created{0};

// Reads the parent's slot at call time, so whatever routine the base class descriptor holds then
// is the one that runs.
uint32_t ParentSlot(uint32_t slot) {
  return Descriptor{kNodeBaseClass}.slot(slot);
}

// Adds no reference of its own: the light takes over the caller's hold on the object, and the
// class release later passes the stored value to ReleaseHolder.
void SetObject(X86Context& ctx, uint32_t light, uint32_t field, uint32_t object) {
  game::classes::ReleaseHolder(ctx, guest::Read32(light + field));
  guest::Write32(light + field, object);
}

void CopyWords(uint32_t light, uint32_t field, uint32_t from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    guest::Write32(light + field + 4 * i, guest::Read32(from + 4 * i));
}

}  // namespace

GUEST_FUNCTION(0001A6A0) {
  guest::Call(ctx, sub_00012D20,
              {kClass, kNodeBaseClass, kCategory, kClassName, kDescriptorSize, kInstanceSize});
  const Descriptor d{kClass};
  // The slots hold guest addresses, each matching a GUEST_FUNCTION in this file: 0001A610,
  // 000197A0, 0001A4C0 and 00019230.
  d.slot(game::classes::kRelease) = 0x1A610;
  d.slot(game::classes::kReset) = 0x197A0;
  d.slot(kSetUpSlot) = 0x1A4C0;
  d.slot(kPropertySlot) = 0x19230;
  guest::Return(ctx);
}

// Release (light): its animation, its position and target objects, then the
// parent's release.
GUEST_FUNCTION(0001A610) {
  const uint32_t light = guest::Arg(ctx, 0);
  // The parent's release comes last because the steps before it still read fields of the light.
  guest::Call(ctx, sub_000119C0, {guest::Read32(light + kValueNode)});
  guest::Write32(light + kValueNode, 0);
  game::classes::ReleaseHolder(ctx, guest::Read32(light + kPosition));
  game::classes::ReleaseHolder(ctx, guest::Read32(light + kTarget));
  guest::CallAddress(ctx, ParentSlot(game::classes::kRelease), {light});
  guest::Return(ctx);
}

// Class reset (descriptor): the list is forgotten, not freed.
GUEST_FUNCTION(000197A0) {
  const uint32_t cls = guest::Arg(ctx, 0);
  // Dropping an override that names the class being reset sends later creations back to kClass.
  // The list head belongs to kClass alone, so a reset arriving for another descriptor leaves it as
  // it is.
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  if (cls == kClass) guest::Write32(kListHead, 0);
  guest::CallAddress(ctx, ParentSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}

// Set-up (light, template) -> 0.
GUEST_FUNCTION(0001A4C0) {
  const uint32_t light = guest::Arg(ctx, 0), t = guest::Arg(ctx, 1);
  const Light l{light};
  l.word(kColour) = guest::Read32(t + kTplColour);
  const uint16_t tpl_flags = guest::Read16(t + kTplFlags);
  // Template flags are added to those the light already has; none are cleared.
  l.flags() = l.flags() | tpl_flags;
  const uint32_t p = guest::Read32(t + kTplParams);
  // Goes through the setter rather than writing the field, so a position object the light already
  // holds is released.
  const auto position = [&] {
    const uint32_t o = guest::Call(ctx, sub_00026EB0, {guest::Read32(t + kTplPosition)});
    guest::Call(ctx, sub_0001A420, {light, o});
  };
  switch (kTemplateTypeTable.CaseOrTrap(ctx, tpl_flags & kTypeMask)) {
    case kSetDirectional:
      position();
      break;
    case kSetPoint:
      position();
      // The point case looks at bit 0 of the low byte only, while the spot case takes a nonzero
      // 16-bit word. A value of 2 is therefore raw for a spot but not for a point, and the tests
      // are not interchangeable.
      if (guest::Read8(t + kTplRaw) & 1) {
        l.flags() = l.flags() | kRaw;
        // The raw block has the same six-word layout as for a spot; a point light takes only the
        // last three words, from byte 12 on.
        CopyWords(light, kRange, p + 12, 3);
      } else {
        // The plain parameters are stored in another order than the light's fields: fraction
        // first, then range, then mode.
        l.word(kRange) = guest::Read32(p + 4);
        l.word(kFraction) = guest::Read32(p + 0);
        l.word(kAttenuationMode) = guest::Read32(p + 8);
      }
      break;
    case kSetSpot: {
      position();
      const uint32_t o = guest::Call(ctx, sub_00026EB0, {guest::Read32(t + kTplTarget)});
      guest::Call(ctx, sub_0001A470, {light, o});
      if (guest::Read16(t + kTplRaw) != 0) {
        l.flags() = l.flags() | kRaw;
        // Fills the six consecutive words from kConeAngle on, the same span that 000195F0 sets.
        CopyWords(light, kConeAngle, p, 6);
      } else {
        // A plain spot block holds cone angle, cone mode, fraction, range and mode at bytes 0, 4,
        // 8, 12 and 16.
        l.word(kRange) = guest::Read32(p + 12);
        l.word(kFraction) = guest::Read32(p + 8);
        l.word(kAttenuationMode) = guest::Read32(p + 16);
        l.word(kConeAngle) = guest::Read32(p + 0);
        l.word(kConeMode) = guest::Read32(p + 4);
      }
      break;
    }
    // An ambient light needs only the colour and flags copied above; its position and target are
    // left untouched.
    default:
      break;
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Property (light, id, value address).
GUEST_FUNCTION(00019230) {
  const uint32_t light = guest::Arg(ctx, 0), id = guest::Arg(ctx, 1);
  const uint32_t at = guest::Arg(ctx, 2);
  // The subtraction is unsigned, so one comparison refuses ids on both sides: id 3 becomes
  // 0xFFFFFFFA and id 23 becomes 14, neither below 14. The value address is not read for a refused
  // id.
  if (light == 0 || id - kFirstProperty >= kProperties) return guest::Return(ctx);
  const int body = kPropertyTable.CaseOrTrap(ctx, id - kFirstProperty);
  const Light l{light};
  // The bits are stored unconverted by the plain field cases; the on/off and colour cases read the
  // same address again as a float.
  const uint32_t word = guest::Read32(at);
  const bool raw = (l.flags() & kRaw) != 0;
  switch (body) {
    case kOnOff: {
      const float v = guest::ReadF32(at);
      const bool off = !(v >= guest::ReadF64(kOffThreshold));  // NaN counts as below
      l.flags() = off ? (l.flags() | kOff) : (l.flags() & ~kOff);
      break;
    }
    case kSetConeAngle:
      l.word(kConeAngle) = word;
      break;
    case kSetConeModeOrRange:
      // The same id reaches different fields depending on kRaw, so the flag has to be right before
      // properties are applied.
      l.word(raw ? kConeMode : kRange) = word;
      break;
    case kSetFraction:
      l.word(kFraction) = word;
      break;
    case kRawRange:
    case kRawMode:
    case kRawSix:
      // The rank gives the word: kRawSix is two past kRawRange and lands at kRange + 8. Lights
      // without kRaw ignore these three ids.
      if (raw) l.word(kRange + 4 * (body - kRawRange)) = word;
      break;
    default:
      // The upper bound matters because ranks past the last body also arrive here and must do
      // nothing.
      if (body >= kColourByte0 && body <= kColourByte3) {
        const Real v = Real(ctx, guest::ReadF32(at)) * Real(ctx, guest::ReadF64(kUnitToByte));
        const uint32_t byte = crt::TruncateToInt(ctx, v.value());
        // Replaces one byte of the packed colour and leaves the other three alone. Only the low
        // eight bits of the converted number are kept.
        guest::Write8(light + kColour + (body - kColourByte0), static_cast<uint8_t>(byte));
      }
      break;
  }
  guest::Return(ctx);
}

// Makes a bare light of the override class when one is set, otherwise of kClass; no set-up routine
// is run on it.
GUEST_FUNCTION(000196C0) {
  const uint32_t override_class = guest::Read32(kClassOverride);
  ctx.eax = guest::Call(ctx, sub_00012E50, {override_class != 0 ? override_class : kClass});
  guest::Return(ctx);
}

// (first template) -> first light. A template whose light cannot be made is
// passed over (logged once), so the chain never holds a null light.
GUEST_FUNCTION(000196E0) {
  uint32_t first = 0, last = 0;
  for (uint32_t t = guest::Arg(ctx, 0); t != 0; t = guest::Read32(t + kTplNext)) {
    const uint32_t id = guest::Read32(t + kTplClassId);
    // The class is chosen in three steps: the one found for the template's id, then the override,
    // then kClass. Unlike in 000196C0, a class the template names wins over the override.
    uint32_t cls = id != 0 ? guest::Call(ctx, sub_00012EB0, {id}) : 0;
    if (cls == 0) cls = guest::Read32(kClassOverride);
    if (cls == 0) cls = kClass;
    const uint32_t light = guest::Call(ctx, sub_00012E50, {cls});
    if (light == 0) {
      if (logx::FirstFew(s_not_created, 1)) {
        logx::Write(logx::kError, "lights: no light could be made for template %08X", t);
      }
      continue;
    }
    // Links are written only between lights that were made. With templates A, B and C where B
    // fails, A points to C, and the write after the loop ends the chain at C.
    if (last != 0) guest::Write32(last + kNext, light);
    if (first == 0) first = light;
    last = light;
    // Called through the slot of the chosen class, so a class with its own set-up routine gets
    // that one rather than the one here.
    guest::CallAddress(ctx, Descriptor{cls}.slot(kSetUpSlot), {light, t});
  }
  if (last != 0) guest::Write32(last + kNext, 0);
  ctx.eax = first;
  guest::Return(ctx);
}

// (chain, first animation record): one record per light, in order.
GUEST_FUNCTION(00019740) {
  uint32_t r = guest::Arg(ctx, 1);
  // Stops at the shorter of the two lists: with three lights and two records, the third light
  // keeps the animation it had.
  for (uint32_t l = guest::Arg(ctx, 0); l != 0 && r != 0; l = guest::Read32(l + kNext)) {
    if (const uint32_t node = guest::Read32(l + kValueNode)) {
      guest::Call(ctx, sub_000119C0, {node});
    }
    // A record holds the next record at +0, the source of the value animation at +4, that of the
    // position at +8 and that of the target at +12.
    guest::Write32(l + kValueNode, guest::Call(ctx, sub_00011900, {guest::Read32(r + 4)}));
    guest::Call(ctx, sub_00026DF0, {guest::Read32(l + kPosition), guest::Read32(r + 8)});
    guest::Call(ctx, sub_00026DF0, {guest::Read32(l + kTarget), guest::Read32(r + 12)});
    r = guest::Read32(r);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00019850) {
  for (uint32_t l = guest::Arg(ctx, 0); l != 0; l = guest::Read32(l + kNext)) {
    // Hands over the light together with the guest address of the property method 00019230, whose
    // arguments are light, id and value address. The constant must follow that routine if it
    // moves.
    guest::Call(ctx, sub_000110D0, {guest::Read32(l + kValueNode), l, 0x19230});
    guest::Call(ctx, sub_000271C0, {guest::Read32(l + kPosition)});
    guest::Call(ctx, sub_000271C0, {guest::Read32(l + kTarget)});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00019890) {
  const uint32_t target = guest::Arg(ctx, 1);
  // Bit 0x20 of the third argument gates the whole walk; without it no light in the chain is
  // touched. 000198E0 is the form that always sets it.
  if ((guest::Arg(ctx, 2) & 0x20) == 0) return guest::Return(ctx);
  for (uint32_t l = guest::Arg(ctx, 0); l != 0; l = guest::Read32(l + kNext)) {
    guest::Call(ctx, sub_00011070, {guest::Read32(l + kValueNode), target});
    guest::Call(ctx, sub_00026DC0, {guest::Read32(l + kPosition), target});
    guest::Call(ctx, sub_00026DC0, {guest::Read32(l + kTarget), target});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000198E0) {
  guest::Call(ctx, sub_00019890, {guest::Arg(ctx, 0), guest::Arg(ctx, 1), 0x20});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A5E0) {
  guest::Call(ctx, sub_000147D0, {kAssertFile, kAssertLine, kAssertText});
  guest::Return(ctx);
}

// Field access. The null-safe setters ignore a null light.
GUEST_FUNCTION(00019180) {
  if (const uint32_t l = guest::Arg(ctx, 0)) {
    // The flags field is 16 bits wide, so bits above 0xFFFF in the argument have no effect.
    guest::Write16(l + kFlags, guest::Read16(l + kFlags) | guest::Arg(ctx, 1));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000191A0) {
  if (const uint32_t l = guest::Arg(ctx, 0)) {
    guest::Write16(l + kFlags, guest::Read16(l + kFlags) & ~guest::Arg(ctx, 1));
  }
  guest::Return(ctx);
}

// Replaces all four colour bytes at once. There is no null test here, so the caller must pass a
// real light.
GUEST_FUNCTION(00019580) {
  guest::Write32(guest::Arg(ctx, 0) + kColour, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00019590) {
  if (const uint32_t l = guest::Arg(ctx, 0)) {
    guest::Write32(l + kConeAngle, guest::Arg(ctx, 1));
    guest::Write32(l + kConeMode, guest::Arg(ctx, 2));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000195B0) {
  if (const uint32_t l = guest::Arg(ctx, 0)) {
    guest::Write32(l + kRange, guest::Arg(ctx, 1));
    guest::Write32(l + kFraction, guest::Arg(ctx, 2));
    guest::Write32(l + kAttenuationMode, guest::Arg(ctx, 3));
  }
  guest::Return(ctx);
}

// Sets the last three words in their raw meaning but does not raise kRaw; the flag has to be set
// separately for the property method to treat the light as raw.
GUEST_FUNCTION(000195D0) {
  if (const uint32_t l = guest::Arg(ctx, 0)) {
    guest::Write32(l + kRange, guest::Arg(ctx, 1));
    guest::Write32(l + kAttenuationMode, guest::Arg(ctx, 2));
    guest::Write32(l + kRaw6, guest::Arg(ctx, 3));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000195F0) {
  if (const uint32_t l = guest::Arg(ctx, 0)) {
    for (int i = 0; i < 6; ++i) guest::Write32(l + kConeAngle + 4 * i, guest::Arg(ctx, 1 + i));
  }
  guest::Return(ctx);
}

namespace {

// The position or target object, made on first use, takes the value.
void SetVector(X86Context& ctx, uint32_t field) {
  const uint32_t light = guest::Arg(ctx, 0), source = guest::Arg(ctx, 1);
  // The object is made once and then refilled, so later calls change the value in place and the
  // field keeps its object. The light must not be null.
  if (guest::Read32(light + field) == 0) {
    guest::Write32(light + field, guest::Call(ctx, sub_00026E30));
  }
  guest::Call(ctx, sub_00026F50, {guest::Read32(light + field), source});
}

}  // namespace

GUEST_FUNCTION(00019630) {
  SetVector(ctx, kPosition);
  guest::Return(ctx);
}

GUEST_FUNCTION(00019690) {
  SetVector(ctx, kTarget);
  guest::Return(ctx);
}

GUEST_FUNCTION(00019660) {
  const uint32_t light = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (light != 0 && guest::Read32(light + kPosition) != 0) {
    guest::Call(ctx, sub_000270B0, {guest::Read32(light + kPosition), out});
    // Set after the call because eax also carries guest call results. A null light or one without
    // a position object answers 0 and leaves the output unwritten.
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

// With a null light nothing is stored or released, so the object passed in stays with the caller.
GUEST_FUNCTION(0001A420) {
  if (const uint32_t l = guest::Arg(ctx, 0)) SetObject(ctx, l, kPosition, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A470) {
  if (const uint32_t l = guest::Arg(ctx, 0)) SetObject(ctx, l, kTarget, guest::Arg(ctx, 1));
  guest::Return(ctx);
}
