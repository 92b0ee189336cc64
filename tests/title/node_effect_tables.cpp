// The effects a character's script spawns at one of its model's nodes: the
// object-script family's spawn bodies, each node effect's choice of offsets
// by part, the effect objects' state tables, the per-character rows (the
// points the effects follow, the blade's samples, the glow's colours, the
// effect trail's templates, the trail textures' names) and the constants
// the effect objects draw with.
//
// The title's fighters spawn every kind from their punch: the glow with a
// lightning trail, the lone glow, the streak trail, the lightning trail and
// the effect trail at the right arm, and the blade trail at the right foot.
#include <cstring>
#include <string>

#include "tests/title/choices.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The object-script family's effect at a character: spawn kind w0 (1 to 7)
// through this table. The title gives kinds 1 to 6 the six spawners in the
// order the game lists them; kind 7 repeats the last.
constexpr uint32_t kSpawnTable = 0xCFB04;
constexpr uint32_t kSpawnBodies[7] = {0xCF3A6, 0xCF3C3, 0xCF3E0, 0xCF3FD,
                                      0xCF41A, 0xCF437, 0xCF437};

// Each node effect picks its offsets by part through a byte table and a
// three-entry jump table right after its code: the first set, the second
// set, or the default. The title's figure keeps its arms below part 10 (so
// they take the default, row 0 of the first set); of the parts in range,
// the feet take the second set and every other part the first.
struct PartChoice {
  uint32_t jump, bytes, lowest, highest;
  uint32_t bodies[3];
};
constexpr PartChoice kPartChoices[] = {
    {0x45A54, 0x45A56, 10, 20, {0x45913, 0x45922, 0x45940}},  // glow with lightning: the glow
    {0x45A6C, 0x45A6E, 10, 20, {0x459D1, 0x459E0, 0x459EF}},  // and its lightning
    {0x45C5C, 0x45C5E, 10, 51, {0x45AE1, 0x45B7F, 0x45C1A}},  // blade trail
    {0x45DB4, 0x45DB6, 10, 51, {0x45D32, 0x45D41, 0x45D50}},  // lightning trail
    {0x45FB4, 0x45FB6, 10, 51, {0x45F5D, 0x45F6C, 0x45F7B}},  // streak trail
    {0x46114, 0x46116, 10, 51, {0x460A1, 0x460B0, 0x460BF}},  // effect trail
};
constexpr uint32_t kLeftFootPart = 17, kRightFootPart = 20;

// The per-character tables, one row for each of the eighteen characters.
constexpr uint32_t kCharacters = 18;
constexpr uint32_t kFirstSet = 0x95FDF0, kSecondSet = 0x960080, kGlowSet = 0x960310;
constexpr uint32_t kBladeSamples = 0x95FC10, kLightningWord = 0x95FC58;
constexpr uint32_t kTrailSetUp = 0x95FC80, kAltTrailSetUp = 0x95FD38;
constexpr uint32_t kGlowColours = 0x95F2F0, kTrailTextures = 0x95FAF0;
constexpr uint32_t kLightningTexture = 0x142694;

// The points, in the arm's space (it hangs along -y): the fist, the
// forearm and the elbow. In a foot's space (its joint lies below the
// floor): three points along the shin, above the foot.
constexpr float kArmPoints[3][3] = {{0, -0.55f, 0}, {0, -0.4f, 0}, {0, -0.25f, 0}};
constexpr float kFootPoints[3][3] = {{0, 0.35f, 0}, {0, 0.45f, 0}, {0, 0.55f, 0}};

// Blade samples a frame with the first and with the second set.
constexpr int16_t kBladeSamplesPerFrame[2] = {3, 3};
// The glow's colour (red, green, blue, alpha): a pale gold.
constexpr uint8_t kGlowColour[4] = {255, 220, 120, 200};
// The effect trail: mode 0, the hit effects' node-trail sparks along the
// path and at its head.
constexpr int16_t kTrailRow[5] = {0, kHitEffectBank, static_cast<int16_t>(kNodeTrailTemplate),
                                  kHitEffectBank, static_cast<int16_t>(kNodeTrailTemplate)};

// The effect objects' state tables: start, run and fade states by the
// transitions of each kind's bodies, the rest idle.
void WriteStates() {
  WriteStateTable({"blade trail",
                   0xA6630,
                   0xA6644,
                   {0xA61F7, 0xA6432, 0xA65DD, 0xA661A, 0xA6626},
                   {{0, 0xA61F7}, {1, 0xA6432}, {240, 0xA65DD}, {241, 0xA661A}},
                   0xA6626});
  WriteStateTable(
      {"streak trail",
       0xA6938,
       0xA6954,
       {0xA6816, 0xA6853, 0xA68AD, 0xA68E6, 0xA68FC, 0xA6924, 0xA6930},
       {{0, 0xA6816}, {1, 0xA6853}, {2, 0xA68AD}, {239, 0xA68E6}, {240, 0xA68FC}, {241, 0xA6924}},
       0xA6930});
  WriteStateTable(
      {"lightning trail",
       0xA6D90,
       0xA6DAC,
       {0xA6C3C, 0xA6C73, 0xA6CDB, 0xA6D3E, 0xA6D4D, 0xA6D7B, 0xA6D87},
       {{0, 0xA6C3C}, {1, 0xA6C73}, {2, 0xA6CDB}, {239, 0xA6D3E}, {240, 0xA6D4D}, {241, 0xA6D7B}},
       0xA6D87});
  WriteStateTable({"glow ribbon",
                   0xA4C30,
                   0xA4C44,
                   {0xA4B49, 0xA4BBD, 0xA4BF2, 0xA4C1F, 0xA4C2B},
                   {{0, 0xA4B49}, {1, 0xA4BBD}, {240, 0xA4BF2}, {241, 0xA4C1F}},
                   0xA4C2B});
  WriteStateTable({"effect trail",
                   0xA7FC4,
                   0xA7FD8,
                   {0xA7E94, 0xA7EF6, 0xA7F5F, 0xA7FA2, 0xA7FBC},
                   {{0, 0xA7E94}, {1, 0xA7EF6}, {2, 0xA7F5F}, {241, 0xA7FA2}},
                   0xA7FBC});
}

void PutPoints(uint32_t row, const float (&points)[3][3]) {
  for (uint32_t v = 0; v < 3; ++v)
    for (uint32_t i = 0; i < 3; ++i) PutFloat(row + 12 * v + 4 * i, points[v][i]);
}

void PutName(uint32_t at, const std::string& name, uint32_t room) {
  Bytes bytes(room, 0);
  std::memcpy(bytes.data(), name.data(), name.size());
  PutBytes(at, bytes);
}

// The effect objects' constants: the blade's alpha scale (a colour byte)
// and its reach (a tenth of a strand's length: the spawner's lengths are
// 2.2 and 2.4), the lightning's random azimuth offset and the glow's cap
// (half a turn), the lightning's texture step and its limit (one texture
// length a segment at most).
struct Constant {
  uint32_t address;
  float value;
};
constexpr Constant kConstants[] = {
    {0x148E84, 255.0f}, {0x148E88, 0.1f}, {0x147BD8, 180.0f}, {0x148E8C, 1.0f}, {0x1447C0, 1.0f},
};

}  // namespace

void WriteNodeEffectTables() {
  for (uint32_t i = 0; i < 7; ++i) Put32(kSpawnTable + 4 * i, kSpawnBodies[i]);
  for (const PartChoice& p : kPartChoices) {
    for (uint32_t i = 0; i < 3; ++i) Put32(p.jump + 4 * i, p.bodies[i]);
    Bytes picks(p.highest - p.lowest + 1, 0);
    for (uint32_t foot : {kLeftFootPart, kRightFootPart})
      if (foot >= p.lowest && foot <= p.highest) picks[foot - p.lowest] = 1;
    PutBytes(p.bytes + p.lowest, picks);
  }
  for (uint32_t c = 0; c < kCharacters; ++c) {
    PutPoints(kFirstSet + 36 * c, kArmPoints);
    PutPoints(kSecondSet + 36 * c, kFootPoints);
    PutPoints(kGlowSet + 36 * c, kArmPoints);
    Put16(kBladeSamples + 4 * c, static_cast<uint16_t>(kBladeSamplesPerFrame[0]));
    Put16(kBladeSamples + 4 * c + 2, static_cast<uint16_t>(kBladeSamplesPerFrame[1]));
    Put16(kLightningWord + 2 * c, 0);
    for (uint32_t i = 0; i < 5; ++i) {
      Put16(kTrailSetUp + 10 * c + 2 * i, static_cast<uint16_t>(kTrailRow[i]));
      Put16(kAltTrailSetUp + 10 * c + 2 * i, static_cast<uint16_t>(kTrailRow[i]));
    }
    PutBytes(kGlowColours + 4 * c, Bytes(std::begin(kGlowColour), std::end(kGlowColour)));
    PutName(kTrailTextures + 16 * c, kTrailTexture, 16);
  }
  PutName(kLightningTexture, kBoltTexture, 16);
  WriteStates();
  for (const Constant& c : kConstants) PutFloat(c.address, c.value);
}

}  // namespace title
