// Lighting before a model draw: the draw constants in registers 30..33, the
// draw state set-up, and the StateBlocks behind the two colour constants.
//
// StateBlock (48-byte records of the image's data): +4 mode 0..5 (255 does
// nothing), +12 colour, +16 second colour, +20 u8 enable, +24 colour source
// word, +28 second-colour source word, +32, +36, +40 further values. The
// colour goes to the device only while enabled with a source word of 0, and
// only when it differs from the colour last loaded for its slot (mode & 1).
// StateBlockMirror: four records at 0x14C3C0 with the same layout; record s
// keeps slot s's colour cache at +12 and second colour at +16, record
// mode & 3 the last enable and further words of a block of that mode.
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/maths/guest_floats.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::lights;
using game::render_device::Locals;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

// Draw constants.
constexpr uint32_t kDrawColour1 = 0x9A2034, kDrawColour2 = 0x9A2038, kDrawColour3 = 0x9A203C;
constexpr uint32_t kDrawByte = 0x9A2040;
constexpr uint32_t kDrawValue = 0x9A2044;
constexpr uint32_t kFirstDrawRegister = 30;

// The blocks the lighting set-up drives.
constexpr uint32_t kSpecularBlock = 0x14C258;
constexpr uint32_t kAmbientBlock = 0x14C288;
constexpr uint32_t kAlphaBlock = 0x14C2B8;
constexpr uint32_t kExtraBlock = 0x14C2E8;
constexpr uint32_t kUnlitBlock = 0x14C31C;
constexpr uint32_t kUnlitAlphaBlock = 0x14C34C;
constexpr uint32_t kDefaultAmbient = 0x14C318;

enum BlockField : uint32_t {
  kMode = 4,
  kBlockColour = 12,
  kSecond = 16,
  kEnable = 20,
  kSource = 24,
  kSecondSource = 28,
  kValue32 = 32,
  kValue36 = 36,
  kValue40 = 40,
};
constexpr uint32_t kNothing = 255;

constexpr uint32_t kMirror = 0x14C3C0, kMirrorDefaults = 0x14C480;
constexpr uint32_t kMirrorBytes = 192, kRecordBytes = 48;
constexpr uint32_t kColourDirty = 0x9A20B0, kSecondDirty = 0x9A20A8;

uint32_t Record(uint32_t r) {
  return kMirror + kRecordBytes * r;
}

void Report(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, sub_0005A1F0, args);
}

// The part of a colour a mode compares: bytes 0..2, byte 3, or all four.
bool Differs(uint32_t mode, uint32_t a, uint32_t b) {
  if (mode >= 4) return a != b;
  if (mode >= 2) return (a >> 24) != (b >> 24);
  return ((a ^ b) & 0xFFFFFF) != 0;
}
uint32_t Merge(uint32_t mode, uint32_t cached, uint32_t colour) {
  if (mode >= 4) return colour;
  if (mode >= 2) return (cached & 0xFFFFFF) | (colour & 0xFF000000);
  return (cached & 0xFF000000) | (colour & 0xFFFFFF);
}

// One colour against its cache: `load` runs with the mode to use when the
// cache changes.
template <class Load>
void Compare(uint32_t mode, uint32_t slot, uint32_t colour, uint32_t cache, uint32_t dirty,
             Load load) {
  if (guest::Read32(dirty + 4 * slot) != 0) {
    guest::Write32(dirty + 4 * slot, 0);
    guest::Write32(cache, colour);
    load(4 + slot);
    return;
  }
  const uint32_t cached = guest::Read32(cache);
  if (!Differs(mode, colour, cached)) return;
  guest::Write32(cache, Merge(mode, cached, colour));
  load(mode);
}

void Apply(X86Context& ctx, uint32_t block) {
  guest::Call(ctx, sub_00020020, {block});
}

void Finish(X86Context& ctx, uint32_t retire, uint32_t cache_value) {
  if (retire != kNothing) guest::Call(ctx, sub_000202E0, {retire});
  guest::Call(ctx, sub_000203C0, {cache_value});
}

}  // namespace

// (colour1, colour2, colour3, value): registers 30..33.
GUEST_FUNCTION(0001FE00) {
  const uint32_t c1 = guest::Arg(ctx, 0), c2 = guest::Arg(ctx, 1), c3 = guest::Arg(ctx, 2);
  const uint32_t v_bits = guest::Arg(ctx, 3);
  const Real v(ctx, guest::ArgF32(ctx, 3));
  guest::Write32(kDrawColour1, c1);
  guest::Write32(kDrawColour2, c2);
  guest::Write32(kDrawColour3, c3);
  const Real scaled = v * Real(ctx, guest::ReadF64(kUnitToByte));
  guest::Write8(kDrawByte, static_cast<uint8_t>(crt::TruncateToInt(ctx, scaled.value())));

  const Real s = Fld(ctx, kByteToUnit);
  const auto byte = [&](uint32_t c, uint32_t i) { return Real(ctx, (c >> (8 * i)) & 0xFF) * s; };
  Locals l(ctx, 64);
  for (uint32_t i = 0; i < 4; ++i) Fstp(l.at(4 * i), byte(c1, i));
  for (uint32_t i = 0; i < 3; ++i) Fstp(l.at(16 + 4 * i), byte(c2, i));
  guest::Write32(l.at(28), v_bits);
  for (uint32_t i = 0; i < 3; ++i) {
    Fstp(l.at(32 + 4 * i), byte(c3, i) * Fld(ctx, kAmbientColour + 4 * i));
  }
  guest::WriteF32(l.at(44), 0.0f);
  guest::WriteF32(l.at(48), 0.0f);
  guest::WriteF32(l.at(52), 0.0f);
  guest::Write32(l.at(56), v_bits);
  guest::Write32(l.at(60), guest::Read32(kDrawValue));
  for (uint32_t r = 0; r < 4; ++r) {
    guest::Call(ctx, sub_000EC190, {}, {.ecx = kFirstDrawRegister + r, .edx = l.at(16 * r)});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001F560) {
  ctx.eax = guest::Arg(ctx, 0);
  guest::Write32(kDrawValue, ctx.eax);
  guest::Return(ctx);
}

// (flags, record): the draw state before a model draw.
GUEST_FUNCTION(0001FD80) {
  const uint32_t flags = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  if (guest::Call(ctx, sub_00020400) == 0) {
    const uint32_t slot = guest::Call(ctx, sub_000205B0);
    Locals l(ctx, 28);
    const uint32_t words[7] = {0, 0, slot, 255, 255, 4, 4};
    guest::WriteBytes(l.at(), words, sizeof words);
    Report(ctx, {l.at()});
  }
  guest::Call(ctx, sub_0001FAC0, {flags, record});
  guest::Call(ctx, sub_000204C0);
  guest::Call(ctx, sub_000203F0);
  guest::Call(ctx, sub_000203E0);
  guest::Call(ctx, sub_0001F890, {flags});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001FDF0) {
  guest::Call(ctx, sub_0001FD80, {guest::Arg(ctx, 0), 0});
  guest::Return(ctx);
}

// (flags): the lights and the blocks of the two colour constants.
GUEST_FUNCTION(0001F890) {
  const uint32_t flags = guest::Arg(ctx, 0);
  uint32_t k = flags & 3;
  if (k == 0) k = 1;
  uint32_t g = flags & 0x6000;
  if (g == 0) g = k << 13;
  bool lit = false, extra = false;

  if (flags & 0x08) {
    guest::Write32(kSpecularBlock + kValue32, guest::Read32(kSpecularMask));
    Apply(ctx, kSpecularBlock);
    lit = true;
    const uint32_t count = guest::Read32(kCount);
    uint32_t u = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t light = guest::Call(ctx, sub_00019210, {i});
      if (light == 0 || (guest::Read16(light + kFlags) & kTypeMask) == 0) continue;
      guest::Call(ctx, sub_00019990,
                  {light, u, guest::Read32(light + kColour), guest::Read32(kDrawValue)});
      ++u;
    }
  }

  if (flags & 0x04) {
    const uint32_t amb = guest::Call(ctx, sub_00019820, {kAmbientBit});
    const uint16_t amb_flags = amb != 0 ? guest::Read16(amb + kFlags) : 0;
    if (amb_flags & kDiffuse) {
      guest::Call(ctx, sub_00026650, {kDrawColour1, amb + kColour, kAmbientBlock + kBlockColour});
    } else {
      guest::Write32(kAmbientBlock + kBlockColour, guest::Read32(kDefaultAmbient));
    }
    guest::Write32(kAmbientBlock + kSecondSource, (k >> 1) & 1);
    guest::Write32(kAmbientBlock + kValue32, guest::Read32(kDiffuseMask));
    Apply(ctx, kAmbientBlock);
    if (g & 0x4000) {
      guest::Write32(kAlphaBlock + kMode, 3);
      Apply(ctx, kExtraBlock);
      extra = true;
    } else {
      guest::Write32(kAlphaBlock + kMode, 2);
    }
    const uint8_t a = (amb_flags & kAlphaLight) ? guest::Read8(amb + kColour + 3) : 0;
    const uint32_t alpha_mask = guest::Read32(kAlphaMask);
    guest::Write32(kAlphaBlock + kValue32, alpha_mask);
    if (alpha_mask != 0) {
      guest::Write8(kAlphaBlock + kSecond + 3, 0xFF);
      guest::Write8(kAlphaBlock + kEnable, 1);
      guest::Write8(kAlphaBlock + kBlockColour + 3, a);
    } else {
      guest::Write8(kAlphaBlock + kEnable, 0);
      guest::Write8(kAlphaBlock + kSecond + 3, a);
    }
    Apply(ctx, kAlphaBlock);
  } else {
    guest::Write32(kUnlitBlock + kSecondSource, (k >> 1) & 1);
    Apply(ctx, kUnlitBlock);
    guest::Write32(kUnlitAlphaBlock + kSecondSource, (g >> 14) & 1);
    Apply(ctx, kUnlitAlphaBlock);
  }

  if (!lit && !extra) Finish(ctx, 5, 1);
  if (!lit && extra) Finish(ctx, 1, 2);
  if (lit && !extra) Finish(ctx, 3, 2);
  if (lit && extra) Finish(ctx, kNothing, 2);
  guest::Return(ctx);
}

// (block): one StateBlock.
GUEST_FUNCTION(00020020) {
  const uint32_t block = guest::Arg(ctx, 0);
  if (block == 0) return guest::Return(ctx);
  const uint32_t m = guest::Read32(block + kMode);
  if (m == kNothing) return guest::Return(ctx);
  const uint32_t s = m & 1, r = m & 3;
  const uint8_t enable = guest::Read8(block + kEnable);

  if (enable != 0 && guest::Read32(block + kSource) == 0) {
    const uint32_t colour = guest::Read32(block + kBlockColour);
    Compare(m, s, colour, Record(s) + kBlockColour, kColourDirty, [&](uint32_t mode) {
      guest::Call(ctx, sub_00035750, {mode, colour});
    });
  }
  if (guest::Read32(block + kSecondSource) == 0) {
    const uint32_t second = guest::Read32(block + kSecond);
    Compare(m, s, second, Record(s) + kSecond, kSecondDirty, [&](uint32_t mode) {
      Report(ctx, {mode, second});
    });
  }

  const uint32_t rec = Record(r);
  bool changed = guest::Read8(rec + kEnable) != enable;
  for (uint32_t f = kSource; f <= kValue40; f += 4) {
    changed = changed || guest::Read32(rec + f) != guest::Read32(block + f);
  }
  if (changed) {
    Report(ctx, {m, enable, guest::Read32(block + kSource), guest::Read32(block + kSecondSource),
                 guest::Read32(block + kValue32), guest::Read32(block + kValue36),
                 guest::Read32(block + kValue40)});
    for (uint32_t to : {rec, m == 4 || m == 5 ? Record(r + 2) : 0u}) {
      if (to == 0) continue;
      guest::Write8(to + kEnable, enable);
      for (uint32_t f = kSource; f <= kValue40; f += 4)
        guest::Write32(to + f, guest::Read32(block + f));
    }
  }
  guest::Return(ctx);
}

namespace {

// ecx first, eax second -> eax 0 when bytes 0..2 agree; byte 0 of the
// first may already be in dl.
void CompareThree(X86Context& ctx, uint8_t first0) {
  const uint32_t a = ctx.ecx, b = ctx.eax;
  ctx.eax = 0;
  if (first0 != guest::Read8(b) || guest::Read8(a + 1) != guest::Read8(b + 1) ||
      guest::Read8(a + 2) != guest::Read8(b + 2)) {
    ctx.eax = 1;
  }
}

}  // namespace

GUEST_FUNCTION(00020000) {
  CompareThree(ctx, guest::Read8(ctx.ecx));
  guest::Return(ctx);
}

GUEST_FUNCTION(00020002) {
  CompareThree(ctx, static_cast<uint8_t>(ctx.edx));
  guest::Return(ctx);
}

// (mode): the mirror forgets a mode's enable and +32 word.
GUEST_FUNCTION(000202E0) {
  const uint32_t m = guest::Arg(ctx, 0), r = m & 3;
  const uint32_t rec = Record(r);
  const auto report = [&] {
    Report(ctx, {m, 0, guest::Read32(rec + kSource), guest::Read32(rec + kSecondSource), 0,
                 guest::Read32(rec + kValue36), guest::Read32(rec + kValue40)});
  };
  if (m == 4 || m == 5) {
    const uint32_t pair = Record(r + 2);
    if (guest::Read8(rec + kEnable) != 0 || guest::Read8(pair + kEnable) != 0) {
      report();
      for (uint32_t x : {rec, pair}) {
        guest::Write8(x + kEnable, 0);
        guest::Write32(x + kValue32, 0);
      }
      for (uint32_t f : {kSource, kSecondSource, kValue36, kValue40}) {
        guest::Write32(pair + f, guest::Read32(rec + f));
      }
    }
  } else if (guest::Read8(rec + kEnable) != 0) {
    report();
    guest::Write8(rec + kEnable, 0);
    guest::Write32(rec + kValue32, 0);
  }
  guest::Return(ctx);
}

// The mirror back to its defaults; the next coloured block loads in full.
GUEST_FUNCTION(00020540) {
  guest::WriteBytes(kMirror, guest::Host(kMirrorDefaults), kMirrorBytes);
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(kSecondDirty + 4 * i, 1);
  guest::Write32(game::render_device::cache::kShadow103, 0xFFFFFFFF);
  guest::Return(ctx);
}
