// The effects' tables of the image: the frame task's states, and which
// emission kind starts and spawns with which body. The game fixes the
// bodies and that kind 1 carries a direction and kind 2 orbits; the title
// gives the other kinds the shapes the spawn bodies name them for: 0, 3 and
// 4 rings (3 and 4 filled towards the middle), 5 a box, 6 a cone and 7 a
// cylinder (rings with a height), and 8 a sphere. And the sprites' corner
// texture coordinates, and the view of the object scripts' scene (the
// module that starts the effect system).
#include "game/effects/particle_draw.h"
#include "game/object_scripts/object_scripts.h"
#include "game/render_device/camera_view.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kStartTable = 0x2B030, kSpawnTable = 0x2A5E8;
constexpr uint32_t kSpreadBytes = 0x2A5E0, kSpreadTargets = 0x2A5D4, kBoxFaces = 0x2A60C;

// Start bodies.
constexpr uint32_t kAngleRange = 0x2ADAC, kVector = 0x2ADF6, kRangeWithHeight = 0x2AE1C,
                   kBox = 0x2AE5B, kSpherical = 0x2AF09, kNothing = 0x2AFFD;
// Spawn bodies.
constexpr uint32_t kRing = 0x29CFB, kSegment = 0x29F89, kOrbit = 0x2A050, kBoxBody = 0x2A0EB,
                   kSphere = 0x2A3FA;

struct Kind {
  uint32_t start, spawn;
  uint8_t spread;  // even spread: 0 and 1 step through the angle range, 2 a full turn
};
constexpr Kind kKinds[9] = {
    {kAngleRange, kRing, 0},      {kVector, kSegment, 2},       {kNothing, kOrbit, 2},
    {kAngleRange, kRing, 0},      {kAngleRange, kRing, 0},      {kBox, kBoxBody, 2},
    {kRangeWithHeight, kRing, 1}, {kRangeWithHeight, kRing, 1}, {kSpherical, kSphere, 2},
};

// The sprites' texture coordinates at their four corners (lower left,
// upper left, upper right, lower right on screen), by the particle's two
// mirror flags: none, across u, across v, both.
constexpr float kCornerUv[4][4][2] = {{{0, 1}, {0, 0}, {1, 0}, {1, 1}},
                                      {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
                                      {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
                                      {{1, 0}, {1, 1}, {0, 1}, {0, 0}}};

// A CameraViewData record: the default class, a perspective of 60 degrees
// at the screen's 4:3 over the whole screen, from 0.1 to 1000 units, its eye
// and target left to whoever moves it.
constexpr uint16_t kPerspective = 1;
constexpr int16_t kScreenEdges[4] = {0, 640, 0, 480};  // left, right, top, bottom
constexpr float kNear = 0.1f, kFar = 1000.0f, kViewAngle = 60.0f, kAspect = 4.0f / 3.0f;

}  // namespace

void WriteViewData(uint32_t v) {
  namespace view = game::render_device::view;
  for (uint32_t word : {view::kDataKey, view::kDataClipX, view::kDataClipY, view::kDataEye,
                        view::kDataTarget, view::kDataRoll, view::kDataUp})
    Put32(v + word, 0);
  Put16(v + view::kDataFlags, 0);
  Put16(v + view::kDataKind, kPerspective);
  for (uint32_t i = 0; i < 4; ++i)
    Put16(v + view::kDataViewport + 2 * i, static_cast<uint16_t>(kScreenEdges[i]));
  PutFloat(v + view::kDataNear, kNear);
  PutFloat(v + view::kDataFar, kFar);
  PutFloat(v + view::kDataParams, kViewAngle);
  PutFloat(v + view::kDataParams + 4, kAspect);
}

namespace fx = game::effects;

void WriteEffectTables() {
  // The effects' frame task: start (then run), run, stop, nothing.
  WriteStateTable({"effects",
                   0xAB608,
                   0xAB618,
                   {0xAB5D5, 0xAB5DC, 0xAB5FA, 0xAB603},
                   {{0, 0xAB5D5}, {1, 0xAB5DC}, {240, 0xAB5FA}, {241, 0xAB603}},
                   0xAB603});
  for (uint32_t k = 0; k < 9; ++k) {
    Put32(kStartTable + 4 * k, kKinds[k].start);
    Put32(kSpawnTable + 4 * k, kKinds[k].spawn);
    if (k < 8) PutBytes(kSpreadBytes + k, Bytes{kKinds[k].spread});
  }
  const uint32_t spreads[3] = {0x29C2C, 0x29C60, 0x29C94};
  for (uint32_t i = 0; i < 3; ++i) Put32(kSpreadTargets + 4 * i, spreads[i]);
  // A box whose edges run negative emits from the faces at those edges'
  // ends: S = 1 (x), 2 (y), 4 (z) snap that coordinate; two or three
  // negative edges pick one of their faces at random, weighted by the edges.
  const uint32_t faces[7] = {0x2A11E, 0x2A12A, 0x2A139, 0x2A164, 0x2A16F, 0x2A1B2, 0x2A1D8};
  for (uint32_t s = 0; s < 7; ++s) Put32(kBoxFaces + 4 * s, faces[s]);
  // The view of the object scripts' scene entry: the module that starts the
  // effect system makes it from this record.
  WriteViewData(game::object_scripts::kViewOwner);
  for (uint32_t set = 0; set < 4; ++set)
    for (uint32_t corner = 0; corner < 4; ++corner)
      for (uint32_t i = 0; i < 2; ++i)
        PutFloat(fx::UvPair(set << fx::draw_flags::kUvSetShift, corner) + 4 * i,
                 kCornerUv[set][corner][i]);
}

}  // namespace title
