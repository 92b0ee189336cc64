// Effects the character logic places on a model part: glow ribbons,
// lightning, blade and streak trails and the effect trail, their tracked
// points fixed by per-character offset tables, and the start-up routine
// that shares their stretch of code.
#include "game/effects/node_effects.h"
#include "game/actors/actor_record.h"
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_object.h"
#include "game/effects/glow_ribbon.h"
#include "game/effects/lightning_trail.h"
#include "game/effects/neighbours.h"
#include "game/effects/node_trail.h"
#include "game/files/files.h"
#include "game/overlay/overlay.h"
#include "game/resources/resource_cache.h"
#include "game/scene/part_lookup.h"
#include "game/script/runner.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(000A79E0);  // blade trail creator
GUEST_DECLARE(000A7B10);  // streak trail creator

namespace game::effects::node_effects {

namespace {

namespace ob = object;
namespace nt = node_trail;
using object::W16;

// Per-character tables (row c).
constexpr uint32_t kFirstSet = 0x95FDF0, kSecondSet = 0x960080, kGlowSet = 0x960310;
// Row sizes differ by table: 4 bytes of blade counts, 2 of lightning word, 10 of trail set-up, 16
// of texture name. The character number must stay below 18: row 18 of the texture names, 0x95FAF0
// + 288, is already 0x95FC10, the first blade count.
constexpr uint32_t kBladeSamples = 0x95FC10, kLightningWord = 0x95FC58;
constexpr uint32_t kTrailSetUp = 0x95FC80, kAltTrailSetUp = 0x95FD38;
constexpr uint32_t kGlowColours = 0x95F2F0, kTrailTextures = 0x95FAF0;
constexpr uint32_t kLightningTexture = 0x142694;
// Tested in the low byte of the actor's reset word; when set, Trail reads its set-up from
// kAltTrailSetUp.
constexpr uint32_t kAltTrailFlag = 0x8;

void F32(uint32_t at, float f) {
  guest::WriteF32(at, f);
}
uint32_t Character(uint32_t actor) {
  return guest::Read32(actor + actors::kActorCharacter);
}
// A row holds three 12-byte vectors, hence 36 bytes: character 2's row in the first set is
// 0x95FDF0 + 72 = 0x95FE38. Effects with a single point take the middle vector, at +12.
uint32_t Row(uint32_t set, uint32_t c) {
  return set + 36 * c;
}
uint32_t PartMatrix(X86Context& ctx, uint32_t actor, uint32_t part) {
  return guest::Call(ctx, sub_0009DA70,
                     {guest::Read32(actor + actors::kActorPartMap),
                      guest::Read32(actor + actors::kActorInstance), part});
}
void Copy3(uint32_t to, uint32_t from) {
  ob::Copy3(to, from);
}

// The row a part selects through its routine's tables: the first or second
// set's row c, or `fallback` (row 0 of the first set, or none).
enum Pick { kFirst, kSecond, kFallback };
// One switch from part to row. The byte table's address is given less the lowest part, so that a
// part number can index it directly: three 4-byte addresses at 0x45A54 end at 0x45A60, and 0x45A60
// - 10 is 0x45A56. Both bounds are inclusive.
struct PartTable {
  guest::JumpTable jump;
  uint32_t bytes;
  uint32_t lowest, highest;
};
// -1 when the body is no known one (already jumped to).
int PickFor(X86Context& ctx, const PartTable& t, uint32_t part, bool& jumped) {
  jumped = false;
  // Parts outside the range have no byte in the table, so they must be turned away before it is
  // read.
  if (part < t.lowest || part > t.highest) return kFallback;
  const uint32_t entry = guest::ByteTableEntry(t.bytes, part);
  // The case is the body's position in kBodies and is returned as a Pick, so a kBodies list must
  // keep the order first set, second set, fallback.
  const int c = t.jump.Case(entry);
  if (c < 0) {
    // The unknown body finishes the routine itself. The caller must then stop at once, and its
    // false result keeps NODE_EFFECT from returning a second time.
    t.jump.Jump(ctx, entry);
    jumped = true;
  }
  return c;
}

// Fills the trail's tracked points from its list: point k gets the matrix
// and vector k of the row.
void PlacePoints(uint32_t record, uint32_t list, uint32_t matrix, uint32_t row) {
  // k counts in the order the walk visits nodes: the first gets the vector at row + 0, the next
  // row + 12, then row + 24. A row has only three vectors, so a fourth point would read into the
  // next character's row.
  uint32_t k = 0;
  ob::ForEachBackward(record + list, [&](uint32_t node) {
    const uint32_t point = guest::Read32(node + ob::kNodeData);
    // For a lightning strand, 16 and 20 are kStrandMatrix and kStrandLocal; streak points are
    // filled at the same two offsets.
    guest::Write32(point + 16, matrix);
    Copy3(point + 20, row + 12 * k++);
  });
}

uint32_t Texture(X86Context& ctx, uint32_t name) {
  return guest::Call(ctx, sub_000759B0, {name, 0});
}

// Creates two effects with the same timing, one after the other. The result is false only when an
// offset body was jumped to; an effect that could not be created still lets the routine return
// normally, and a missing glow does not stop the lightning.
bool GlowAndLightning(X86Context& ctx, uint32_t actor, uint32_t part, uint32_t delay, uint32_t life,
                      uint32_t fade) {
  const uint32_t m = PartMatrix(ctx, actor, part), c = Character(actor);
  const uint32_t g = guest::Call(ctx, sub_000A81C0, {actor, m, 9, 8, 5});
  if (g != 0) {
    for (const auto& [at, v] : {std::pair{76u, 0x8CFF508Cu}, std::pair{80u, 0x00D71E6Eu}})
      guest::Write32(g + at, v);
    static constexpr uint32_t kBodies[] = {0x45913, 0x45922, 0x45940};
    constexpr PartTable kTable{{"glow part offsets", 0x45A54, kBodies}, 0x45A56, 10, 20};
    bool jumped = false;
    const int pick = PickFor(ctx, kTable, part, jumped);
    if (jumped) return false;
    // A fallback part copies nothing and leaves the glow's offset as the creator set it, whereas
    // the lightning below falls back to row 0.
    if (pick == kFirst) Copy3(g + 56, Row(kFirstSet, c) + 12);
    // The second pick means kGlowSet in this effect, for the glow and the lightning alike; Blade
    // and OffsetRow take kSecondSet.
    if (pick == kSecond) Copy3(g + 56, Row(kGlowSet, c) + 12);
    F32(g + 104, 2.0f);
    F32(g + 108, 0.0f);
    W16(g + 92, static_cast<int32_t>(delay));
    W16(g + 94, static_cast<int32_t>(life));
    guest::Write32(g + 116, fade);
  }
  // Three strands of 16 points, with 2 steps. The strand count matches the three vectors of a row
  // that PlacePoints hands out.
  const uint32_t t =
      guest::Call(ctx, sub_000A7C60, {9, Texture(ctx, kLightningTexture), actor, 3, 16, 2});
  if (t == 0) return true;
  // The bare offsets here are named in lightning_trail.h: 24 kTextureIndex, 28 kUStart, 60
  // kAttachFrames, 62 kLife, 68 kFadeFrames, 76 kHalfWidth, 80 kStride, 84 kJitter. The delay
  // therefore lands in kAttachFrames.
  W16(t + 60, static_cast<int32_t>(delay));
  W16(t + 62, static_cast<int32_t>(life));
  guest::Write32(t + 24, 0);
  F32(t + 28, 0.5f);
  F32(t + 32, 0.0f);
  guest::Write32(t + 68, fade);
  F32(t + 76, 0.84f);
  F32(t + 80, 1.8f);
  F32(t + 84, 1.2f);
  static constexpr uint32_t kBodies[] = {0x459D1, 0x459E0, 0x459EF};
  // The lightning goes through its own byte table and bodies, so the glow's pick cannot be reused.
  constexpr PartTable kTable{{"glow lightning offsets", 0x45A6C, kBodies}, 0x45A6E, 10, 20};
  bool jumped = false;
  const int pick = PickFor(ctx, kTable, part, jumped);
  if (jumped) return false;
  const uint32_t row = pick == kFirst    ? Row(kFirstSet, c)
                       : pick == kSecond ? Row(kGlowSet, c)
                                         : Row(kFirstSet, 0);
  PlacePoints(t, 8, m, row);
  return true;
}

bool Blade(X86Context& ctx, uint32_t actor, uint32_t part, uint32_t delay, uint32_t life,
           uint32_t fade) {
  const uint32_t c = Character(actor);
  const uint32_t texture = Texture(ctx, kTrailTextures + 16 * c);
  const uint32_t m = PartMatrix(ctx, actor, part);
  static constexpr uint32_t kBodies[] = {0x45AE1, 0x45B7F, 0x45C1A};
  constexpr PartTable kTable{{"blade part offsets", 0x45C5C, kBodies}, 0x45C5E, 10, 51};
  bool jumped = false;
  // Picked before the creator call because the pick decides both the row and the sample count, and
  // because a fallback part gets no blade at all.
  const int pick = PickFor(ctx, kTable, part, jumped);
  if (jumped) return false;
  if (pick == kFallback) return true;
  const uint32_t row = Row(pick == kFirst ? kFirstSet : kSecondSet, c);
  // Each character has two signed 16-bit counts, for the first set and then the second: character
  // 3 with the second set reads 0x95FC10 + 12 + 2 = 0x95FC1E.
  const int16_t samples =
      static_cast<int16_t>(guest::Read16(kBladeSamples + 4 * c + (pick == kFirst ? 0 : 2)));
  const uint32_t t =
      guest::Call(ctx, sub_000A79E0,
                  {texture, actor, m, 3, 8, static_cast<uint32_t>(static_cast<int32_t>(samples))});
  if (t == 0) return true;
  // The blade's three points lie inside the record, 76 bytes apart, so no list is walked. The
  // float right after each vector, at 40, 116 and 192, is set below, slightly larger for the
  // middle point.
  Copy3(t + 28, row);
  Copy3(t + 104, row + 12);
  Copy3(t + 180, row + 24);
  F32(t + 40, 2.2f);
  F32(t + 116, 2.4f);
  F32(t + 192, 2.2f);
  // Adds bits 0 and 4 and keeps the flags the creator set.
  guest::Write8(t, guest::Read8(t) | 0x11);
  W16(t + 262, static_cast<int32_t>(delay));
  W16(t + 264, static_cast<int32_t>(life));
  guest::Write32(t + 276, fade);
  return true;
}

// Row c of the first or second set for the parts the table names, row 0 of
// the first set otherwise; 0 when the part's body is unknown (jumped to).
uint32_t OffsetRow(X86Context& ctx, const PartTable& table, uint32_t part, uint32_t c,
                   bool& jumped) {
  // After a jump the pick is -1, which also yields row 0 of the first set, so callers must test
  // jumped and not the row.
  const int pick = PickFor(ctx, table, part, jumped);
  return pick == kFirst    ? Row(kFirstSet, c)
         : pick == kSecond ? Row(kSecondSet, c)
                           : Row(kFirstSet, 0);
}

bool Lightning(X86Context& ctx, uint32_t actor, uint32_t part, uint32_t delay, uint32_t life,
               uint32_t fade) {
  const uint32_t m = PartMatrix(ctx, actor, part), c = Character(actor);
  const uint32_t t =
      guest::Call(ctx, sub_000A7C60, {9, Texture(ctx, kLightningTexture), actor, 3, 16, 2});
  if (t == 0) return true;
  // One signed 16-bit word per character, widened with its sign to fill kTextureIndex: character 3
  // reads 0x95FC5E.
  guest::Write32(t + 24, static_cast<uint32_t>(static_cast<int32_t>(
                             static_cast<int16_t>(guest::Read16(kLightningWord + 2 * c)))));
  F32(t + 28, 0.5f);
  F32(t + 32, 0.0f);
  W16(t + 60, static_cast<int32_t>(delay));
  W16(t + 62, static_cast<int32_t>(life));
  guest::Write32(t + 68, fade);
  F32(t + 76, 0.64f);
  F32(t + 80, 2.0f);
  F32(t + 84, 1.2f);
  static constexpr uint32_t kBodies[] = {0x45D32, 0x45D41, 0x45D50};
  constexpr PartTable kTable{{"lightning part offsets", 0x45DB4, kBodies}, 0x45DB6, 10, 51};
  bool jumped = false;
  const uint32_t row = OffsetRow(ctx, kTable, part, c, jumped);
  if (jumped) return false;
  PlacePoints(t, 8, m, row);
  return true;
}

bool Glow(X86Context& ctx, uint32_t actor, uint32_t part, uint32_t delay, uint32_t life,
          uint32_t fade) {
  const uint32_t m = PartMatrix(ctx, actor, part), c = Character(actor);
  const uint32_t g = guest::Call(ctx, sub_000A81C0, {actor, m, 9, 12, 6});
  if (g == 0) return true;
  const uint32_t colours = guest::Read32(kGlowColours + 4 * c);
  guest::Write32(g + 76, colours);
  guest::Write32(g + 80, colours);
  // Clears the top byte of the second colour word, the guest being little-endian: 0x8CFF508C would
  // become 0x00FF508C. It has to follow the write at +80, which would put the byte back.
  guest::Write8(g + 83, 0);
  // The part only chooses the matrix here. The offset comes from the first set whatever the part,
  // so there is no table to jump through and the result is always true.
  Copy3(g + 56, Row(kFirstSet, c) + 12);
  F32(g + 108, 0.0f);
  F32(g + 104, 1.8f);
  W16(g + 92, static_cast<int32_t>(delay));
  W16(g + 94, static_cast<int32_t>(life));
  guest::Write32(g + 116, fade);
  return true;
}

bool Streak(X86Context& ctx, uint32_t actor, uint32_t part, uint32_t delay, uint32_t life,
            uint32_t fade) {
  const uint32_t m = PartMatrix(ctx, actor, part), c = Character(actor);
  const uint32_t texture = Texture(ctx, kTrailTextures + 16 * c);
  const uint32_t t = guest::Call(ctx, sub_000A7B10, {actor, texture, 1, 12, 5});
  if (t == 0) return true;
  W16(t + 48, static_cast<int32_t>(delay));
  W16(t + 50, static_cast<int32_t>(life));
  guest::Write32(t + 56, fade);
  F32(t + 64, 1.4f);
  F32(t + 68, 0.6f);
  static constexpr uint32_t kBodies[] = {0x45F5D, 0x45F6C, 0x45F7B};
  constexpr PartTable kTable{{"streak part offsets", 0x45FB4, kBodies}, 0x45FB6, 10, 51};
  bool jumped = false;
  // A part outside 10 to 51 still gets its streak, placed with character 0's offsets from the
  // first set.
  const uint32_t row = OffsetRow(ctx, kTable, part, c, jumped);
  if (jumped) return false;
  PlacePoints(t, 8, m, row);
  return true;
}

bool Trail(X86Context& ctx, uint32_t actor, uint32_t part, uint32_t delay, uint32_t life) {
  const uint32_t m = PartMatrix(ctx, actor, part), c = Character(actor);
  // A set-up row is five 16-bit words: the kind of effect laid, the trail's bank and template
  // index, then the head emitter's bank and index. Character 2's normal row is 0x95FC80 + 20 =
  // 0x95FC94.
  const uint32_t e =
      ((guest::Read8(actor + actors::kActorResetWord) & kAltTrailFlag) ? kAltTrailSetUp
                                                                       : kTrailSetUp) +
      10 * c;
  const auto word = [&](uint32_t i) {
    return static_cast<uint32_t>(
        static_cast<int32_t>(static_cast<int16_t>(guest::Read16(e + 2 * i))));
  };
  const uint32_t t = guest::Call(ctx, sub_000A82B0, {actor, 0, word(1), word(2)});
  if (t == 0) return true;
  // The creator leaves the matrix and the spacing zero, and a zero spacing places nothing, so both
  // must be filled in here. Its defaults of 8 sub-steps and an endless life are replaced too.
  guest::Write32(t + nt::kMatrix, m);
  W16(t + nt::kFramesLeft, static_cast<int32_t>(life));
  W16(t + nt::kWarmUp, static_cast<int32_t>(delay));
  guest::Write32(t + nt::kSubSteps, 5);
  F32(t + nt::kSpacing, 1.4f);
  // 0x10000 is kPlaceParticles: a zero first word lays single particles, and any other value
  // leaves that bit clear so that emitters are laid.
  uint32_t flags = word(0) != 0 ? 0x20008 : 0x10008;
  guest::Write32(t + nt::kFlags, flags);
  static constexpr uint32_t kBodies[] = {0x460A1, 0x460B0, 0x460BF};
  constexpr PartTable kTable{{"effect trail offsets", 0x46114, kBodies}, 0x46116, 10, 51};
  bool jumped = false;
  const uint32_t row = OffsetRow(ctx, kTable, part, c, jumped);
  if (jumped) return false;
  Copy3(t + nt::kLocal, row + 12);
  // A zero fourth word means the trail has no head emitter.
  if (word(3) == 0) return true;
  const uint32_t head = guest::Call(ctx, sub_0002AC00, {0, word(3), word(4)});
  guest::Write32(t + nt::kHeadEmitter, head);
  if (head == 0) return true;
  guest::Write32(t + nt::kHeadAttachment, guest::Call(ctx, sub_0002BCF0, {head, 0}));
  // Set last, once both head words are stored: this flag is what makes the trail's handler go
  // through them, so a trail without a head must leave it clear.
  guest::Write32(t + nt::kFlags, flags | nt::kHasHead);
  return true;
}

struct Args {
  uint32_t actor, part, delay, life, fade;
};
Args Read(const X86Context& ctx) {
  return {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3),
          guest::Arg(ctx, 4)};
}

uint32_t StartUp(X86Context& ctx, uint32_t value, uint32_t argument) {
  // This call with 0x2000 and the later one with 0 bracket the handle and texture calls, so keep
  // those four between them.
  guest::Call(ctx, sub_00078350, {0x2000});
  const uint32_t handle = guest::Call(ctx, sub_00077BF0, {0x14291C, 0});
  const uint32_t texture = guest::Call(ctx, sub_000759B0, {0x14290C, 0x800});
  guest::Call(ctx, sub_000B2EA0, {texture, 109});
  guest::Call(ctx, sub_00077DE0, {handle});
  guest::Call(ctx, sub_00078350, {0});
  const uint32_t task = guest::Call(ctx, sub_000DC4C0, {0x1428FC, 5, 0});
  if (task != 0) guest::Write32(guest::Read32(task + 24) + 104, argument);
  // Stored even when no task was started.
  guest::Write32(0x9A5428, value);
  return task;
}

}  // namespace

}  // namespace game::effects::node_effects

using namespace game::effects::node_effects;

// An unknown offset body takes the routine over and returns for it.
#define NODE_EFFECT(ADDR, BODY)   \
  GUEST_FUNCTION(ADDR) {          \
    const Args a = Read(ctx);     \
    if (BODY) guest::Return(ctx); \
  }

// (actor, part, delay, life, fade): node effects; the resume entries run
// their routine from its start.
NODE_EFFECT(000458A0, GlowAndLightning(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045A04, GlowAndLightning(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045A0D, GlowAndLightning(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045A90, Blade(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045CA0, Lightning(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045D64, Lightning(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045D6D, Lightning(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045DF0, Glow(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045ED0, Streak(ctx, a.actor, a.part, a.delay, a.life, a.fade))
NODE_EFFECT(00045FF0, Trail(ctx, a.actor, a.part, a.delay, a.life))

// (value, argument) -> the script task started, or 0.
GUEST_FUNCTION(00046150) {
  ctx.eax = StartUp(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
