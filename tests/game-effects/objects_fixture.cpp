/*
 * Builds a small guest world in memory for testing effect objects and gives tests the helpers that
 * make and draw them. SetUp lays out the heaps, pools, entry lists, state tables, constants and a
 * camera, and has to run before the helpers, which depend on them. Each effect helper calls a
 * guest creator, then overwrites fields of the new record from its spec, so the settings are in
 * place before the next tick. DrawView walks the entry lists, and the wrappers at the end write
 * their calls to the shared log that SetupCalls reads back.
 */
#include "tests/game-effects/objects_fixture.h"

#include <cmath>

#include "game/angles/angle_tables.h"
#include "game/effects/billboard_effect.h"
#include "game/effects/blade_trail.h"
#include "game/effects/lightning_trail.h"
#include "game/effects/streak_trail.h"
#include "game/effects/swept_ribbon.h"
#include "game/render_device/camera_view.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000272D0)

GUEST_DECLARE(000A78B0);  // SweptRibbon creator
GUEST_DECLARE(000A7B10);  // StreakTrail creator
GUEST_DECLARE(000A79E0);  // BladeTrail creator
GUEST_DECLARE(000A7C60);  // LightningTrail creator

namespace objects_test {

namespace {

constexpr uint32_t kAppendBuiltinGroup = 0x272D0;  // the scene tree's part of the list set-up

void Nothing(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

// The billboard's release: frees the record to the GameHeap.
void BillboardRelease(X86Context& ctx, uint8_t*) {
  const uint32_t record = guest::Arg(ctx, 0);
  Log().push_back("release(" + Hex(record) + ")");
  guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, record});
  guest::Return(ctx);
}

}  // namespace

void ObjectsTest::SetUp() {
  DrawTest::SetUp();
  // Both heaps share one 6 MB block whose address comes back in base. The main arena runs from
  // base + 0x100 to base + 0x400000 and the GameHeap takes the 1 MB after that, so the two ranges
  // must be changed together to stay apart.
  uint32_t base = 0, size = 0x600000;
  mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                       mem::PAGE_READWRITE);
  CallCdecl(sub_00033C70, {base, base + 0x400000, 4});
  const uint32_t arena = CallCdecl(sub_00033CE0, {base + 0x100, base + 0x400000});
  guest::Write32(game::engine_heap::kMainArena, arena);
  CallCdecl(sub_0001C290, {0x3F0000, 0});
  guest::Write32(game::pools::kPoolList, 0);
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, base + 0x400000, 0x100000});
  CallCdecl(sub_0007BE30);

  harness::StandIn(kAppendBuiltinGroup, &Nothing);
  const uint32_t config = Data(8);
  guest::Fill(config, 0, 8);
  guest::Write8(config, 63);
  guest::Write8(config + 1, 50);
  guest::Write8(config + 2, 3);
  CallCdecl(sub_00027AE0, {config});

  namespace ef = game::effects;
  // Each pool's address goes where the guest code looks for it. The first argument is the number
  // of records, the second the size of one.
  guest::Write32(ef::ribbon::kPool, CallCdecl(sub_0007BD90, {16, ef::ribbon::kRecordSize}));
  guest::Write32(0x9BF9F0, CallCdecl(sub_0007BD90, {16, 284}));
  guest::Write32(0x9BF9F4, CallCdecl(sub_0007BD90, {16, 72}));

  WriteFloats(ob::kUnit, {kU});
  WriteFloats(ob::kHalf, {kH});
  guest::WriteF64(ef::ribbon::kTaperBase, kD);
  Event(0, 0);
  Pause(false);
  RegisterGuest(ef::billboard::kRelease, &BillboardRelease);

  // The kinds' state tables in their own case order.
  {
    // A state is looked up in two steps: a byte table maps states 0 to 241 to a case number, which
    // picks a code address from the table written here. The six addresses take 24 bytes, so the
    // byte table follows directly at 0xA5F74. States with no case of their own, such as 2, get the
    // last entry.
    WriteTable(0xA5F5C, {0xA5D7A, 0xA5E3A, 0xA5EB3, 0xA5EC5, 0xA5F46, 0xA5F52});
    for (uint32_t s = 0; s < 242; ++s) {
      const uint32_t body = s == 0     ? 0
                            : s == 1   ? 1
                            : s == 239 ? 2
                            : s == 240 ? 3
                            : s == 241 ? 4
                                       : 5;
      guest::Write8(0xA5F74 + s, static_cast<uint8_t>(body));
    }
  }

  WriteTable(0xA6938, {0xA6816, 0xA6853, 0xA68AD, 0xA68E6, 0xA68FC, 0xA6924, 0xA6930});
  for (uint32_t s = 0; s < 242; ++s) {
    // States 0 to 2 map to themselves, 239 to 241 become 3 to 5, and the rest share case 6.
    const uint32_t body = s <= 2 ? s : s >= 239 ? s - 236 : 6;
    guest::Write8(0xA6954 + s, static_cast<uint8_t>(body));
  }
  WriteTable(0xA6630, {0xA61F7, 0xA6432, 0xA65DD, 0xA661A, 0xA6626});
  for (uint32_t s = 0; s < 242; ++s) {
    // Here 2 and 239 have no case of their own: 240 and 241 become 2 and 3, and the rest share
    // case 4.
    const uint32_t body = s <= 1 ? s : s >= 240 ? s - 238 : 4;
    guest::Write8(0xA6644 + s, static_cast<uint8_t>(body));
  }
  WriteFloats(ef::blade::kXAdjust, {0.0f});
  WriteFloats(ef::blade::kAlphaScale, {255.0f});
  WriteFloats(ef::blade::kHeadLength, {1.0f});
  guest::Write32(ef::lightning::kPool, CallCdecl(sub_0007BD90, {24, ef::lightning::kRecordSize}));
  WriteTable(0xA6D90, {0xA6C3C, 0xA6C73, 0xA6CDB, 0xA6D3E, 0xA6D4D, 0xA6D7B, 0xA6D87});
  for (uint32_t s = 0; s < 242; ++s) {
    const uint32_t body = s <= 2 ? s : s >= 239 ? s - 236 : 6;
    guest::Write8(0xA6DAC + s, static_cast<uint8_t>(body));
  }
  // Brings a 16-bit random word into the range from 0 up to but not including 1: 65535 becomes
  // about 0.99998.
  WriteFloats(ef::lightning::kRandomScale, {1.0f / 65536});
  WriteFloats(ef::lightning::kUScale, {1.0f});
  WriteFloats(ef::lightning::kUStepLimit, {10.0f});
  WriteFloats(game::effects::kZero, {0.0f});
  // The game's sine table (16384 entries a turn) and degrees to angle units,
  // for the lightning's sideways directions.
  const uint32_t sines = Data(0x10000);
  // Entry 4096 is a quarter turn and holds 1.0. The angle units set below count 65536 to a turn,
  // so one entry spans four units: 90 degrees is 16384 units, which is entry 4096.
  for (uint32_t k = 0; k < 16384; ++k)
    guest::WriteF32(sines + 4 * k, static_cast<float>(std::sin(2 * M_PI * k / 16384)));
  guest::Write32(angles::kSineTablePointer, sines);
  WriteFloats(0x1419E0, {65536.0f / 360});

  // The camera looks from (0, 0, 10) at the origin.
  namespace view = game::render_device::view;
  const uint32_t current = guest::Read32(view::kCurrent);
  eye_ = Data(32);
  target_ = Data(32);
  WriteFloats(eye_ + 12, {0, 0, 10});
  WriteFloats(target_ + 12, {0, 0, 0});
  guest::Write32(current + view::kEye, eye_);
  guest::Write32(current + view::kTarget, target_);

  view_entry_ = Data(game::entries::kEntrySize);
  guest::Fill(view_entry_, 0, game::entries::kEntrySize);
  // Emptied last, so a test's log starts without the calls made during set-up.
  Log().clear();
}

uint32_t ObjectsTest::Owner(uint32_t group, uint32_t model) {
  const uint32_t a = Data(0x800);
  guest::Fill(a, 0, 0x800);
  guest::Write32(a + ob::kOwnerGroup, group);
  guest::Write32(a + ob::kOwnerModel, model);
  guest::Write32(a + ob::kOwnerMoveFlags, 0xC0000000u);
  return a;
}

uint32_t ObjectsTest::Matrix(float x, float y, float z) {
  const uint32_t m = Data(48);
  // The rows follow one another, so x, y and z land at bytes 12, 28 and 44, the places MoveMatrix
  // writes.
  WriteFloats(m, {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z});
  return m;
}

void ObjectsTest::DrawView(uint64_t layers) {
  // Layers 0 to 31 go in the first word, 32 to 63 in the second: layer 20 sets 0x100000 at +32 and
  // leaves +36 zero. The 7 below has one bit for each of passes 0, 1 and 2.
  guest::Write32(view_entry_ + 32, static_cast<uint32_t>(layers));
  guest::Write32(view_entry_ + 36, static_cast<uint32_t>(layers >> 32));
  CallCdecl(sub_000273A0, {view_entry_, 7});
}

// Relies on the heap handing out the same place for the same size again, so the answer holds only
// until the next allocation or release.
uint32_t ObjectsTest::NextHeapBlock(uint32_t bytes) {
  const uint32_t at = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, bytes});
  CallCdecl(sub_00079FA0, {game::heap::kGameHeap, at});
  return at;
}

uint32_t ObjectsTest::Ribbon(uint32_t owner, const RibbonSpec& spec) {
  namespace rb = game::effects::ribbon;
  const uint32_t r = CallCdecl(
      sub_000A78B0, {owner, spec.flags, spec.count, spec.reference, spec.rows, spec.per_frame});
  // A refused creation comes back as 0 and must not reach the writes below, which would land at
  // low guest addresses.
  if (r == 0) return 0;
  guest::Write16(r + rb::kDelay, static_cast<uint16_t>(spec.delay));
  guest::Write16(r + rb::kLife, static_cast<uint16_t>(spec.life));
  guest::Write32(r + rb::kFadeFrames, static_cast<uint32_t>(spec.fade));
  guest::Write32(r + rb::kEventCode, static_cast<uint32_t>(spec.event));
  WriteFloats(r + rb::kTaper, {spec.taper});
  for (uint32_t i = 0; i < spec.count; ++i) {
    const uint32_t p = guest::Read32(r + rb::kPoints) + rb::kPointSize * i;
    guest::Write32(p + rb::kPointMatrix, Matrix(static_cast<float>(i), 0, 0));
    guest::WriteBytes(p + rb::kPointColour, std::vector<uint8_t>{10, 20, 30, 200}.data(), 4);
  }
  return r;
}

uint32_t ObjectsTest::PointMatrix(uint32_t ribbon, uint32_t i) {
  namespace rb = game::effects::ribbon;
  return guest::Read32(guest::Read32(ribbon + rb::kPoints) + rb::kPointSize * i + rb::kPointMatrix);
}

uint32_t ObjectsTest::Streak(uint32_t owner, const StreakSpec& spec) {
  namespace st = game::effects::streak;
  const uint32_t holder = Data(8);
  WriteTable(holder, {0, 0x7800});
  const uint32_t r =
      CallCdecl(sub_000A7B10, {owner, holder, spec.points, spec.rows, spec.per_frame});
  if (r == 0) return 0;
  guest::Write16(r + st::kDelay, static_cast<uint16_t>(spec.delay));
  guest::Write16(r + st::kLife, static_cast<uint16_t>(spec.life));
  guest::Write32(r + st::kFadeFrames, static_cast<uint32_t>(spec.fade));
  guest::Write32(r + st::kEventCode, static_cast<uint32_t>(spec.event));
  WriteFloats(r + st::kWidth, {spec.width, spec.start_fraction});
  for (uint32_t i = 0; i < spec.points; ++i)
    guest::Write32(StreakPoint(r, i) + st::kPointMatrix, Matrix(static_cast<float>(i), 0, 0));
  return r;
}

// Points have no fixed size: each is a header plus 12 bytes for every unit of cap, so the step has
// to come from this streak's own cap. A cap of 4 adds 48 bytes.
uint32_t ObjectsTest::StreakPoint(uint32_t streak, uint32_t i) {
  namespace st = game::effects::streak;
  const uint32_t cap = guest::Read16(streak + st::kCap);
  return guest::Read32(streak + st::kPoints) + (st::kPointHeader + 12 * cap) * i;
}

uint32_t ObjectsTest::Blade(uint32_t owner, const BladeSpec& spec) {
  namespace bl = game::effects::blade;
  const uint32_t holder = Data(8);
  WriteTable(holder, {0, 0x7900});
  blade_matrix_ = Matrix(0, 0, 0);
  const uint32_t r = CallCdecl(
      sub_000A79E0, {holder, owner, blade_matrix_, spec.strands, spec.rows, spec.per_frame});
  if (r == 0) return 0;
  guest::Write16(r + bl::kDelay, static_cast<uint16_t>(spec.delay));
  guest::Write16(r + bl::kLife, static_cast<uint16_t>(spec.life));
  guest::Write32(r + bl::kFadeFrames, static_cast<uint32_t>(spec.fade));
  for (uint32_t j = 0; j < spec.strands; ++j)
    WriteFloats(r + bl::kStrands + bl::kStrandSize * j, {1, static_cast<float>(j), 0, 2});
  return r;
}

uint32_t ObjectsTest::Lightning(uint32_t owner, const LightningSpec& spec) {
  namespace lt = game::effects::lightning;
  const uint32_t holder = Data(8);
  WriteTable(holder, {0, 0x7A00});
  const uint32_t r =
      CallCdecl(sub_000A7C60, {spec.flags, holder, owner, spec.strands, spec.points, spec.steps});
  if (r == 0) return 0;
  guest::Write32(r + lt::kTextureIndex, 2);
  guest::Write16(r + lt::kAttachFrames, static_cast<uint16_t>(spec.attach));
  guest::Write16(r + lt::kLife, static_cast<uint16_t>(spec.life));
  guest::Write32(r + lt::kEventCode, static_cast<uint32_t>(spec.event));
  guest::Write32(r + lt::kFadeFrames, static_cast<uint32_t>(spec.fade));
  WriteFloats(r + lt::kHalfWidth, {spec.half_width, spec.stride, spec.jitter});
  lightning_matrix_ = Matrix(0, 0, 0);
  // The strands share one matrix, so moving it moves them together. The walk goes backwards from
  // the list's own node and stops at the node whose first word is kListEnd.
  for (uint32_t s = guest::Read32(r + lt::kStrandList + ob::kNodePrevious);
       guest::Read32(s) != ob::kListEnd; s = guest::Read32(s + ob::kNodePrevious))
    guest::Write32(s + lt::kStrandMatrix, lightning_matrix_);
  return r;
}

std::vector<uint32_t> ObjectsTest::FillHeap() {
  std::vector<uint32_t> blocks;
  // Halving from 512 KB down to 16 bytes, with each size taken until it fails, leaves no room for
  // a request of 16 bytes or more.
  for (uint32_t size = 0x80000; size >= 16; size /= 2) {
    for (uint32_t b; (b = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, size})) != 0;)
      blocks.push_back(b);
  }
  return blocks;
}

void ObjectsTest::FreeBlocks(const std::vector<uint32_t>& blocks) {
  for (const uint32_t b : blocks) CallCdecl(sub_00079FA0, {game::heap::kGameHeap, b});
}

std::vector<std::string> SetupCalls() {
  std::vector<std::string> out;
  // Reads from the start of the log, so clear it just before the draw. The draw line itself is
  // left out; without one the whole log comes back.
  for (const std::string& line : Log()) {
    if (line == "draw") break;
    out.push_back(line);
  }
  return out;
}

}  // namespace objects_test

using draw_test::RecordCall;

// Wrappers the effect objects call besides the particle drawing's.
extern "C" {
// The last argument of RecordCall is how many guest arguments are logged: colourwrite(1) has one,
// setting() none and bind(7A00,2,0,0) four.
void sub_000353E0(X86Context& ctx, uint8_t*) {
  RecordCall(ctx, "colourwrite", 1);
}
void sub_000353B0(X86Context& ctx, uint8_t*) {
  RecordCall(ctx, "alphawrite", 1);
}
void sub_00035360(X86Context& ctx, uint8_t*) {
  // The matrix's first and last words.
  draw_test::Log().push_back("viewmatrix(" + draw_test::Hex(guest::Read32(guest::Arg(ctx, 0))) +
                             "," + draw_test::Hex(guest::Read32(guest::Arg(ctx, 0) + 44)) + "," +
                             draw_test::Hex(guest::Arg(ctx, 1)) + ")");
  guest::Return(ctx);
}
void sub_0006F2C0(X86Context& ctx, uint8_t*) {
  RecordCall(ctx, "setting", 0);
}
void sub_0008FB50(X86Context& ctx, uint8_t*) {
  RecordCall(ctx, "bind", 4);
}
}
