// The per-frame light set-up: the LightTable and its masks, each light's
// constant blocks in eye space by its type, and the uploads of five
// registers per light from register 34 on.
#include "game/lights/lights.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_points.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::lights;
using game::render_device::Locals;
using maths::Fld;
using maths::Real;

namespace {

// The values are the results of CaseOrTrap on kUploadTypeTable, so they must stay in the code
// order of that table's bodies; kAmbientBody is handled by the default case in 00019FC0.
enum TypeBody { kDirectionalBody, kPointBody, kSpotBody, kAmbientBody };

constexpr uint32_t kCameraMatrix = 84;
constexpr uint32_t kMatrixRegisterBias = 0;  // light registers are device numbers

uint32_t F(float v) {
  return guest::F(v);
}

void SetColour(X86Context& ctx, uint32_t block, uint32_t colour) {
  guest::Call(ctx, sub_00035130, {block, colour});
}

void SetPosition(X86Context& ctx, uint32_t block, uint32_t v) {
  guest::Call(ctx, sub_000350E0,
              {block, guest::Read32(v), guest::Read32(v + 4), guest::Read32(v + 8)});
}

// Reads six words without looking at the list's size, so each caller has to pass exactly six.
void SetTerms(X86Context& ctx, uint32_t block, std::initializer_list<uint32_t> six) {
  const uint32_t* w = six.begin();
  guest::Call(ctx, sub_00034E00, {block, w[0], w[1], w[2], w[3], w[4], w[5]});
}

void SetAttenuation(X86Context& ctx, uint32_t block, uint32_t light) {
  guest::Call(ctx, sub_00035010,
              {block, guest::Read32(light + kRange), guest::Read32(light + kFraction),
               guest::Read32(light + kAttenuationMode)});
}

// The light's direction rotated into eye space and normalised.
void EyeDirection(X86Context& ctx, uint32_t light, uint32_t m, uint32_t out) {
  // 00019900 already returns a unit vector, but the matrix may scale it, so it is normalised again
  // after the rotation. The working vector is transformed in place.
  guest::Call(ctx, sub_00019900, {light, out});
  guest::Call(ctx, sub_00033730, {m, out, out});
  guest::Call(ctx, sub_00033830, {out, out});
}

void EyePosition(X86Context& ctx, uint32_t light, uint32_t m, uint32_t out) {
  PositionOf(ctx, light, out);
  guest::Call(ctx, sub_000336C0, {m, out, out});
}

// Zero means that no ambient light has taken the slot yet in this frame, because 00019FC0 clears
// the table before its walk.
uint32_t AmbientSlot() {
  return guest::Read32(TableSlot(kAmbientSlot));
}

void UploadBlock(X86Context& ctx, uint32_t light, uint32_t u) {
  // Each light owns five registers, so u = 2 starts ten registers after kFirstRegister. Only the
  // block at kUploadBlock is sent here; the one at kDiffuseBlock reaches the device by another
  // route.
  guest::Call(ctx, sub_000EC380, {kBlockWords},
              {.ecx = kFirstRegister + 5 * u + kMatrixRegisterBias, .edx = light + kUploadBlock},
              guest::Convention::kStdcall);
}

}  // namespace

namespace game::lights {

// Set-up bodies by light type, in code order.
const guest::JumpTable kUploadTypeTable =
    guest::JumpTable::Ranked("light types", 0x1A254, 4, 0x19FC0, 0x1A254);

void PositionOf(X86Context& ctx, uint32_t light, uint32_t out) {
  // Clearing first makes a light without a position object sit at the origin instead of leaving
  // stale stack data in out.
  guest::Fill(out, 0, 12);
  if (const uint32_t object = guest::Read32(light + kPosition)) {
    guest::Call(ctx, sub_000270B0, {object, out});
  }
}

}  // namespace game::lights

// (camera): the per-frame set-up and upload.
GUEST_FUNCTION(00019FC0) {
  const uint32_t m = guest::Arg(ctx, 0) + kCameraMatrix;
  // The later steps only OR bits into these masks, so bits of the previous frame would survive
  // without this reset.
  for (uint32_t mask : {kDiffuseMask, kSpecularMask, kPositionalMask, kAlphaMask}) {
    guest::Write32(mask, 0);
  }
  // AmbientSlot() and the null tests on table entries rely on the slots being empty before the
  // walk begins.
  for (uint32_t i = 0; i < kTableSlots; ++i) guest::Write32(TableSlot(i), 0);
  guest::Write32(kCount, 0);
  guest::Call(ctx, sub_000DC940);

  uint32_t node = guest::Read32(kListHead);
  for (; node != 0; node = guest::Read32(node)) {
    const uint32_t light = guest::Read32(node + 4);
    const uint16_t flags = light != 0 ? guest::Read16(light + kFlags) : 0;
    // A light that is off, or has none of the three kinds set, takes no slot and does not count
    // towards the limit.
    if (light != 0 && (flags & kOff) == 0 && (flags & (kDiffuse | kSpecular | kAlphaLight))) {
      // The slot must be claimed before the set-up below, since the bookkeeping reads the kSlotBit
      // written here.
      guest::Call(ctx, sub_000197D0, {light});
      // Drops last frame's specular bit. It stays zero unless 00019C10 runs for the light again,
      // and a zero bit makes 00019990 and 00019A90 pass over the specular work.
      guest::Write32(light + kSpecularBit, 0);
      const int body = kUploadTypeTable.CaseOrTrap(ctx, flags & kTypeMask);
      bool bookkeeping = true;
      switch (body) {
        case kDirectionalBody:
          guest::Call(ctx, sub_00019CD0, {m}, {.eax = light});
          break;
        case kPointBody:
          guest::Call(ctx, sub_00019DA0, {m}, {.eax = light});
          break;
        case kSpotBody:
          guest::Call(ctx, sub_00019E90, {}, {.eax = m, .ecx = light});
          break;
        default: {
          // An ambient light has no block to position. Its four colour bytes, lowest first, become
          // the four floats at kAmbientColour, which 0001FE00 later multiplies into the third draw
          // colour. With bookkeeping off it adds no bit to any mask.
          const uint32_t colour = guest::Read32(light + kColour);
          const Real k = Fld(ctx, kByteToUnit);
          for (uint32_t i = 0; i < 4; ++i) {
            maths::Fstp(kAmbientColour + 4 * i, Real(ctx, (colour >> (8 * i)) & 0xFF) * k);
          }
          bookkeeping = false;
          break;
        }
      }
      if (bookkeeping) {
        // A light that is specular only reuses its own slot bit for specular. One that is also
        // diffuse or alpha needs a second bit, which can be chosen only once the final count is
        // known, so it waits for the pass further down.
        if (flags & (kDiffuse | kAlphaLight)) {
          guest::Call(ctx, sub_00019BA0, {}, {.esi = light});
        } else {
          guest::Call(ctx, sub_00019C10, {m},
                      {.ebx = guest::Read32(light + kSlotBit), .esi = light});
        }
      }
    }
    // The coloured slots are full. Stepping to the next node first lets the ambient search resume
    // behind the light just handled; if that was the last node, node is 0 and the search is
    // skipped.
    if (guest::Read32(kCount) > kMaxColoured - 1) {
      node = guest::Read32(node);
      break;
    }
  }

  // Walk cut short: an ambient light further down may still take slot 8.
  if (node != 0 && AmbientSlot() == 0) {
    for (; node != 0; node = guest::Read32(node)) {
      const uint32_t light = guest::Read32(node + 4);
      if (light == 0) continue;
      const uint16_t flags = guest::Read16(light + kFlags);
      // One test covers two conditions: the light is not off, and its type bits are zero, which
      // means ambient.
      if ((flags & (kOff | kTypeMask)) == 0 && (flags & (kDiffuse | kAlphaLight)) != 0) {
        guest::Write32(TableSlot(kAmbientSlot), light);
        guest::Write32(light + kSlotBit, kAmbientBit);
        break;
      }
    }
  }

  // Specular lights that are also diffuse or alpha lights take the bits
  // after the coloured lights.
  const uint32_t count = guest::Read32(kCount);
  // Bits below count belong to the table slots, so the extra ones start at count. With count 3 and
  // slots 0 and 2 both diffuse and specular, they get 1 << 3 = 8 and 1 << 4 = 16. If the table is
  // already full, the loop does not run and those lights keep a specular bit of 0.
  uint32_t n = count;
  for (uint32_t i = 0; i < count && n <= kMaxColoured - 1; ++i) {
    const uint32_t light = guest::Read32(TableSlot(i));
    if (light == 0) continue;
    const uint16_t flags = guest::Read16(light + kFlags);
    if ((flags & kSpecular) && (flags & (kDiffuse | kAlphaLight))) {
      guest::Call(ctx, sub_00019C10, {m}, {.ebx = 1u << n, .esi = light});
      ++n;
    }
  }

  // u advances only for lights that are uploaded, so empty slots leave no gap in the registers.
  // 0001F890 counts in the same way, and the two must agree for a light to land in the same
  // registers.
  uint32_t u = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t light = guest::Read32(TableSlot(i));
    if (light == 0 || (guest::Read16(light + kFlags) & kTypeMask) == 0) continue;
    // Passing the light's own colour and specular value means nothing counts as changed by the
    // arguments; only the flags raised during set-up cause a refresh.
    guest::Call(ctx, sub_00019990,
                {light, u, guest::Read32(light + kColour), guest::Read32(light + kSpecularValue)});
    ++u;
  }
  guest::Return(ctx);
}

// (light, u, colour, value): refresh and upload into constant slot u.
GUEST_FUNCTION(00019990) {
  const Light l{guest::Arg(ctx, 0)};
  const uint32_t u = guest::Arg(ctx, 1), colour = guest::Arg(ctx, 2);
  const float value = guest::ArgF32(ctx, 3);
  if (l.flags() & kOff) return guest::Return(ctx);
  if (l.flags() & (kDiffuse | kAlphaLight)) {
    // kConvertedColour remembers the colour the block was last built from, so an unchanged colour
    // skips the conversion.
    if (colour != l.word(kConvertedColour)) {
      SetColour(ctx, l.at + kDiffuseBlock, colour);
      l.flags() = l.flags() | kColourChanged;
      l.word(kConvertedColour) = colour;
    }
    // Tested apart from the comparison above because 00019BA0 also raises this flag after storing
    // the same colour.
    if (l.flags() & kColourChanged) {
      guest::Call(ctx, sub_0005A1F0, {l.at + kDiffuseBlock, l.word(kSlotBit)});
      l.flags() = l.flags() & ~kColourChanged;
    }
  }
  if (l.word(kSpecularBit) != 0) {
    const float old = guest::ReadF32(l.at + kSpecularValue);
    if (!(value == old)) {  // unordered counts as different
      guest::WriteF32(l.at + kSpecularValue, value);
      // With kHalf as 0.5 and kOne as 1, a value of 50 gives h = 25 and rest = -24, the same terms
      // that 00019C10 sets up.
      const Real h = Real(ctx, value) * Fld(ctx, kHalf);
      const Real rest = Fld(ctx, kOne) - h;
      SetTerms(ctx, l.at + kUploadBlock, {F(0), F(0), F(1), F(h.f32()), F(0), F(rest.f32())});
      l.flags() = l.flags() | kConstantsChanged;
    }
    // The flag may also come from 00019C10 or from a new half vector in 00019A90, so the block can
    // need passing on even when the value is unchanged.
    if (l.flags() & kConstantsChanged) {
      guest::Call(ctx, sub_0005A1F0, {l.at + kUploadBlock, l.word(kSpecularBit)});
      l.flags() = l.flags() & ~kConstantsChanged;
    }
  }
  // Runs even if neither block was refreshed; the flags spare only the conversions, not the
  // register upload.
  UploadBlock(ctx, l.at, u);
  guest::Return(ctx);
}

// (matrix): the half vector of every specular light for one object.
GUEST_FUNCTION(00019A90) {
  const uint32_t matrix = guest::Arg(ctx, 0);
  Locals l(ctx, 48);
  const uint32_t q = l.at(0), w = l.at(16), v = l.at(32);
  // Takes words 3, 7 and 11 of the matrix, the last column of its first three rows, as the
  // object's position. q keeps it unscaled for the subtraction below, while w becomes the unit
  // vector towards it.
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(q + 4 * i, guest::Read32(matrix + 12 + 16 * i));
  guest::WriteBytes(w, guest::Host(q), 12);
  guest::Call(ctx, sub_00033830, {w, w});
  const uint32_t count = guest::Read32(kCount);
  for (uint32_t i = 0; i < count && i < kMaxColoured; ++i) {
    const uint32_t light = guest::Read32(TableSlot(i));
    if (light == 0 || guest::Read32(light + kSpecularBit) == 0) continue;
    const uint32_t type = guest::Read16(light + kFlags) & kTypeMask;
    // kEyeVector holds a direction for directional lights but a position for point and spot
    // lights, as 00019C10 stored it. The second kind needs the object's position minus the
    // light's: q = (0, 0, 4) and a light at (3, 0, 4) give (-3, 0, 0), normalised to (-1, 0, 0).
    if (type == kDirectional) {
      guest::WriteBytes(v, guest::Host(light + kEyeVector), 12);
    } else if (type == kPoint || type == kSpot) {
      guest::Call(ctx, sub_000337D0, {q, light + kEyeVector, v});
      guest::Call(ctx, sub_00033830, {v, v});
    } else {
      continue;
    }
    guest::Call(ctx, sub_000337A0, {v, w, v});
    guest::Call(ctx, sub_00033830, {v, v});
    guest::Call(
        ctx, sub_00035100,
        {light + kUploadBlock, guest::Read32(v), guest::Read32(v + 4), guest::Read32(v + 8)});
    // The new vector only changes the block in memory. This flag makes the next 00019990 call for
    // the light pass it on, so that call has to follow this one.
    guest::Write16(light + kFlags, guest::Read16(light + kFlags) | kConstantsChanged);
  }
  guest::Return(ctx);
}

// (light, out): normalize(target - position); a missing object counts as
// the origin.
GUEST_FUNCTION(00019900) {
  const uint32_t light = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  Locals l(ctx, 16);
  // The position goes to a local because out is filled with the target before the subtraction.
  // With no target and a position of (0, 0, 5), the difference is (0, 0, -5) and the result (0, 0,
  // -1).
  PositionOf(ctx, light, l.at());
  guest::Fill(out, 0, 12);
  if (const uint32_t target = guest::Read32(light + kTarget)) {
    guest::Call(ctx, sub_000270B0, {target, out});
  }
  guest::Call(ctx, sub_000337D0, {out, l.at(), out});
  guest::Call(ctx, sub_00033830, {out, out});
  guest::Return(ctx);
}

// Gives a light its table slot and matching bit. With kCount at 2, a non-ambient light goes to
// slot 2, gets bit 4 and raises the count to 3. It needs kCount below kMaxColoured, which 00019FC0
// ensures by ending its walk in time. Ambient lights do not count; the first one takes the ambient
// slot and later ones leave it alone.
GUEST_FUNCTION(000197D0) {
  const uint32_t light = guest::Arg(ctx, 0);
  if ((guest::Read16(light + kFlags) & kTypeMask) != 0) {
    const uint32_t slot = guest::Read32(kCount);
    guest::Write32(TableSlot(slot), light);
    guest::Write32(kCount, slot + 1);
    guest::Write32(light + kSlotBit, 1u << slot);
  } else if (AmbientSlot() == 0) {
    guest::Write32(TableSlot(kAmbientSlot), light);
    guest::Write32(light + kSlotBit, kAmbientBit);
  }
  guest::Return(ctx);
}

// Directional: eax light, (M).
GUEST_FUNCTION(00019CD0) {
  const uint32_t light = ctx.eax, m = guest::Arg(ctx, 0);
  const uint16_t flags = guest::Read16(light + kFlags);
  Locals l(ctx, 16);
  const uint32_t v = l.at();
  PositionOf(ctx, light, v);
  // The light is handled as a point: its position is scaled by kDirectionScale and then taken to
  // eye space as a position, not rotated as a direction. The scaling must come before the
  // transform, which would otherwise have its translation scaled too.
  const Real k = Fld(ctx, kDirectionScale);
  for (uint32_t i = 0; i < 3; ++i) maths::Fstp(v + 4 * i, maths::Fld(ctx, v + 4 * i) * k);
  guest::Call(ctx, sub_000336C0, {m, v, v});
  if (flags & kDiffuse) {
    SetPosition(ctx, light + kDiffuseBlock, v);
    SetTerms(ctx, light + kDiffuseBlock, {F(1), F(0), F(0), F(1), F(0), F(0)});
  }
  if (flags & kSpecular) SetPosition(ctx, light + kUploadBlock, v);
  guest::Return(ctx);
}

// Point: eax light, (M).
GUEST_FUNCTION(00019DA0) {
  const uint32_t light = ctx.eax, m = guest::Arg(ctx, 0);
  const uint32_t colour = guest::Read32(light + kColour);
  SetColour(ctx, light + kDiffuseBlock, colour);
  guest::Write32(light + kConvertedColour, colour);
  Locals l(ctx, 16);
  EyePosition(ctx, light, m, l.at());
  SetPosition(ctx, light + kDiffuseBlock, l.at());
  SetPosition(ctx, light + kUploadBlock, l.at());
  // A raw light supplies its terms directly, and only to the diffuse block. Otherwise both blocks
  // get terms derived from range, fraction and mode, and the zeros passed to 00034E40 stand where
  // a spot light passes its cone.
  if (guest::Read16(light + kFlags) & kRaw) {
    SetTerms(ctx, light + kDiffuseBlock,
             {F(1), F(0), F(0), guest::Read32(light + kRange),
              guest::Read32(light + kAttenuationMode), guest::Read32(light + kRaw6)});
  } else {
    SetAttenuation(ctx, light + kDiffuseBlock, light);
    guest::Call(ctx, sub_00034E40, {light + kDiffuseBlock, F(0), 0});
    SetAttenuation(ctx, light + kUploadBlock, light);
  }
  guest::Return(ctx);
}

// Spot: ecx light, eax M.
GUEST_FUNCTION(00019E90) {
  const uint32_t light = ctx.ecx, m = ctx.eax;
  Locals l(ctx, 32);
  const uint32_t p = l.at(0), d = l.at(16);
  EyePosition(ctx, light, m, p);
  EyeDirection(ctx, light, m, d);
  SetPosition(ctx, light + kDiffuseBlock, p);
  SetPosition(ctx, light + kUploadBlock, p);
  // Only the diffuse block gets the spot direction. The upload block's vector is written through
  // the same routine by 00019A90, which puts the half vector there.
  guest::Call(
      ctx, sub_00035100,
      {light + kDiffuseBlock, guest::Read32(d), guest::Read32(d + 4), guest::Read32(d + 8)});
  if (guest::Read16(light + kFlags) & kRaw) {
    // For a raw spot light, the six consecutive words from kConeAngle on are the terms themselves,
    // so the layout of those fields must not change.
    const uint32_t r = light + kConeAngle;
    SetTerms(ctx, light + kDiffuseBlock,
             {guest::Read32(r), guest::Read32(r + 4), guest::Read32(r + 8), guest::Read32(r + 12),
              guest::Read32(r + 16), guest::Read32(r + 20)});
  } else {
    SetAttenuation(ctx, light + kDiffuseBlock, light);
    SetAttenuation(ctx, light + kUploadBlock, light);
    guest::Call(ctx, sub_00034E40,
                {light + kDiffuseBlock, guest::Read32(light + kConeAngle),
                 guest::Read32(light + kConeMode)});
  }
  guest::Return(ctx);
}

// Diffuse and alpha bookkeeping: esi light.
GUEST_FUNCTION(00019BA0) {
  // Expects kSlotBit to be set already by 000197D0. It records the colour as converted yet raises
  // kColourChanged, so that the next 00019990 call passes the block on although the colours match.
  const Light l{ctx.esi};
  const uint32_t colour = l.word(kColour);
  SetColour(ctx, l.at + kDiffuseBlock, colour);
  l.flags() = l.flags() | kColourChanged;
  l.word(kConvertedColour) = colour;
  const uint32_t bit = l.word(kSlotBit);
  const uint16_t flags = l.flags();
  if (flags & 0x2) guest::At<uint32_t>(kPositionalMask) |= bit;
  if (flags & kDiffuse) guest::At<uint32_t>(kDiffuseMask) |= bit;
  if (flags & kAlphaLight) guest::At<uint32_t>(kAlphaMask) |= bit;
  guest::Return(ctx);
}

// Specular preparation: esi light, ebx bit, (M).
GUEST_FUNCTION(00019C10) {
  const Light l{ctx.esi};
  const uint32_t bit = ctx.ebx, m = guest::Arg(ctx, 0);
  // Stored before the zero test, so a call with bit 0 also withdraws the light from specular work.
  l.word(kSpecularBit) = bit;
  if (bit == 0) return guest::Return(ctx);
  SetColour(ctx, l.at + kUploadBlock, l.word(kColour));
  SetTerms(ctx, l.at + kUploadBlock, {F(0), F(0), F(1), F(25), F(0), F(-24)});
  // Kept in step with the terms just set, so 00019990 rebuilds them only when it is given a
  // different value.
  guest::WriteF32(l.at + kSpecularValue, kPreparedSpecular);
  const uint32_t type = l.type();
  if (type == kDirectional) {
    EyeDirection(ctx, l.at, m, l.at + kEyeVector);
  } else if (type != kAmbient) {
    if (const uint32_t object = l.word(kPosition)) {
      guest::Call(ctx, sub_000270B0, {object, l.at + kEyeVector});
    }
    guest::Call(ctx, sub_000336C0, {m, l.at + kEyeVector, l.at + kEyeVector});
  }
  // Makes 00019990 pass on the freshly built block at its next call, whatever value it is given.
  l.flags() = l.flags() | kConstantsChanged;
  guest::At<uint32_t>(kSpecularMask) |= bit;
  guest::Return(ctx);
}

GUEST_FUNCTION(000191C0) {
  ctx.eax = guest::Read32(kDiffuseMask);
  guest::Return(ctx);
}
GUEST_FUNCTION(000191D0) {
  ctx.eax = guest::Read32(kPositionalMask);
  guest::Return(ctx);
}
GUEST_FUNCTION(000191E0) {
  ctx.eax = guest::Read32(kAlphaMask);
  guest::Return(ctx);
}
GUEST_FUNCTION(000191F0) {
  ctx.eax = guest::Read32(kSpecularMask);
  guest::Return(ctx);
}
GUEST_FUNCTION(00019200) {
  ctx.eax = guest::Read32(kCount);
  guest::Return(ctx);
}
GUEST_FUNCTION(00019210) {
  const uint32_t i = guest::Arg(ctx, 0);
  // The limit excludes the ambient slot, which is reached through 00019820 with kAmbientBit
  // instead.
  ctx.eax = i < kMaxColoured ? guest::Read32(TableSlot(i)) : 0;
  guest::Return(ctx);
}

// (bit) -> slot: 1, 2, 4, ... 256 give 0..8; any other value comes back.
GUEST_FUNCTION(00019390) {
  const uint32_t bit = guest::Arg(ctx, 0);
  ctx.eax = bit;
  for (uint32_t i = 0; i < kTableSlots; ++i) {
    // Compares with the original argument, not with eax, so a slot number already found cannot
    // match again: 16 gives 4 and stays 4.
    if (bit == 1u << i) ctx.eax = i;
  }
  guest::Return(ctx);
}

// (index) -> bit: 0..8 give 1 << index, anything else 0.
GUEST_FUNCTION(00019510) {
  const uint32_t index = guest::Arg(ctx, 0);
  // The range test also keeps the shift below the word width; 8 gives 256 and 9 gives 0.
  ctx.eax = index < kTableSlots ? 1u << index : 0;
  guest::Return(ctx);
}

// Turns a slot bit into the light in that slot: 4 reads slot 2. A value such as 512 comes back
// from 00019390 unchanged, fails the range test and gives 0.
GUEST_FUNCTION(00019820) {
  const uint32_t slot = guest::Call(ctx, sub_00019390, {guest::Arg(ctx, 0)});
  ctx.eax = slot < kTableSlots ? guest::Read32(TableSlot(slot)) : 0;
  guest::Return(ctx);
}
