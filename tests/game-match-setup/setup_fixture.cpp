#include "tests/game-match-setup/setup_fixture.h"

#include <cstdio>
#include <map>
#include <set>

#include "game/effects/node_effects.h"
#include "game/heap/game_memory_block.h"
#include "game/match_setup/stage_sequences.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(0005A6E0);

GUEST_DECLARE(00079530);  // GameHeapSetup (size)

using namespace match_setup;

// The set-up's neighbours stand in for themselves in every binary this
// fixture is linked into: while a SetupTest runs, each records its call in the
// trace and answers what Answer() set (0 by default), unless the test runs it
// for real (RunReal); outside a SetupTest the real body runs.
#define STAND_IN(ADDR, NAME, ARGS)                                                        \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) {                            \
    if (!setup_test::StandIn(ctx, &sub_##ADDR, NAME, ARGS)) __imp__sub_##ADDR(ctx, base); \
  }

STAND_IN(0003BB00, "frame counters", 1)
STAND_IN(0003B7C0, "leave stats", 2)
STAND_IN(0003B9D0, "play stats", 2)
STAND_IN(00040C60, "stage accounting", 0)
STAND_IN(00041390, "new round", 1)
STAND_IN(00040700, "two-object scene", 1)
STAND_IN(000411C0, "ending check", 0)
STAND_IN(000412A0, "result media", 1)
STAND_IN(000414C0, "results step", 0)
STAND_IN(0005A730, "ranking place", 2)
STAND_IN(0005A860, "ranking enter", 4)
STAND_IN(00059610, "status", 1)
STAND_IN(0005C760, "selection", 1)
STAND_IN(0005C7D0, "second selection", 1)
STAND_IN(0005E5B0, "between rounds", 1)
STAND_IN(00049FD0, "announce", 1)
STAND_IN(00046150, "name entry", 2)

// The join routine of the modes without a table entry, called by name (the
// table's entries are reached by address and recorded by JoinRoutine).
extern "C" void sub_0005D3F0(X86Context& ctx, uint8_t* base) {
  if (!setup_test::StandInJoin(ctx, 0x5D3F0)) __imp__sub_0005D3F0(ctx, base);
}

namespace setup_test {

std::vector<std::string> g_trace;

namespace {

std::map<X86Function, uint32_t> s_answers;
std::set<X86Function> s_real;
bool s_standing_in = false;

// The unknown-entry fake, reached by guest address.
void Stranger(X86Context& ctx, uint8_t*) {
  Record(ctx, "stranger", 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

// The join routines take the record in edi.
void RecordJoin(X86Context& ctx, uint32_t address) {
  char line[64];
  std::snprintf(line, sizeof line, "join %X edi=%X %X", address, ctx.edi, guest::Arg(ctx, 0));
  g_trace.emplace_back(line);
  guest::Return(ctx);
}
void JoinRoutine(X86Context& ctx, uint8_t*) {
  RecordJoin(ctx, ctx.last_target);
}

}  // namespace

void Record(const X86Context& ctx, const std::string& name, int args) {
  std::string line = name;
  char hex[16];
  for (int i = 0; i < args; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  g_trace.push_back(line);
}

void Answer(X86Function routine, uint32_t eax) {
  s_answers[routine] = eax;
}

bool StandIn(X86Context& ctx, X86Function routine, const char* name, int args) {
  if (!s_standing_in || s_real.contains(routine)) return false;
  Record(ctx, name, args);
  const auto it = s_answers.find(routine);
  ctx.eax = it != s_answers.end() ? it->second : 0;
  guest::Return(ctx);
  return true;
}

bool StandInJoin(X86Context& ctx, uint32_t address) {
  if (!s_standing_in) return false;
  RecordJoin(ctx, address);
  return true;
}

void RunReal(std::initializer_list<X86Function> routines) {
  s_real.insert(routines);
}

std::vector<std::string> Matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : g_trace)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

void SetupTest::Table(uint32_t address, std::initializer_list<uint32_t> entries) {
  WriteTable(address, entries);
}

void SetupTest::Bytes(uint32_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) guest::Write8(address++, b);
}

void SetupTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  g_trace.clear();
  s_answers.clear();
  s_real.clear();
  s_standing_in = true;
  CallCdecl(sub_00033AA0);
  CallCdecl(sub_00079530, {0x200000});
  CallCdecl(sub_0007BE30);

  // Set-up task states: 0 resets, 1 runs frames, 240 ends, 241 deletes.
  const auto [reset, frame, set241, del, idle] = kTaskBlocks;
  Table(0x41A1C, {reset, frame, set241, del, idle});
  guest::Fill(0x41A30, 4, 242);
  Bytes(0x41A30, {0, 1});
  Bytes(0x41A30 + 240, {2, 3});

  // Port states 0..4 in order; join reactions (a)..(f) for modes 2..7, then (f).
  Table(0x59938, {kPortStateBlocks[0], kPortStateBlocks[1], kPortStateBlocks[2],
                  kPortStateBlocks[3], kPortStateBlocks[4]});
  const auto [ra, rb, rc, rd, re, rf] = kReactionBlocks;
  Table(0x5994C, {ra, rb, rc, rd, re, rf, rf, rf, rf, rf, rf, rf});
  // Lost rounds: mode 2 ranking, 3 by outcome, 4 restart, 5 nothing, 6..9 by outcome.
  const auto [la, lb, lc, ld] = kLostBlocks;
  Table(0x59AC4, {la, lb, lc, ld, lb, lb, lb, lb});
  // Join routines of modes 2..9.
  const auto [j0, j1, j2, j3, j4] = kJoinRoutines;
  Table(0x5D57C, {j0, j1, j2, j3, j4, j0, j1, j2});

  // Phase machine: 0 end, 1 stage-or-round, 2 ending sub-step, 3 and 6 mode
  // step, 4 short-mode step, 5 ending check, 7 nothing.
  Table(0x417F8, {0x41670, 0x4167E, 0x416B2, 0x416ED, 0x4177F, 0x417C7, 0x416ED, 0x417F5});
  Table(0x41818, {0x41670, 0x416D1, 0x416DF, 0x41670});
  // Mode steps of modes 2..9.
  Table(0x41828, {0x41705, 0x4170F, 0x4171D, 0x41724, 0x4176A, 0x4170F, 0x4170F, 0x4170F});
  Table(0x41848, {0x41797, 0x417B9});
  guest::Fill(0x41850, 1, 14);
  Bytes(0x41850, {0, 0, 0});
  // Port-join reaction: 0 prepare, 1 announce, 2 announce if marked, 3 phase 4, then nothing.
  Table(0x4089C, {0x40805, 0x4082D, 0x4084C, 0x4086A, 0x4089B, 0x4089B, 0x4089B});
  // Last player gone: by mode in every phase but 1; game over in mode 2,
  // nothing in 3, the ending in 4..9.
  Table(0x40994, {0x40918, 0x4095B});
  Bytes(0x4099C, {0, 1, 0, 0, 0, 0, 0});
  Table(0x409A4, {0x40933, 0x4095B, 0x4095C});
  Bytes(0x409AE + 2, {0, 1, 2, 2, 2, 2, 2, 2});
  // Pad merge in phases 1..7; pause check in 1..6, hold in 7.
  Table(0x40F30, {0x40E6E, 0x40F2C});
  Bytes(0x40F37 + 1, {0, 0, 0, 0, 0, 0, 0});
  Table(0x414B0, {0x41459, 0x414A0});
  Bytes(0x414B7 + 1, {0, 0, 0, 0, 0, 0, 1});
  // The level table.
  Table(0x3FB40, {0x3FAE4, 0x3FAEB, 0x3FAF2, 0x3FAF9, 0x3FB00, 0x3FB07, 0x3FB0E, 0x3FB15});

  guest::Write32(kReferencePointer, kReference);
  for (uint32_t i = 0; i < kSaveHeaderSize; ++i)
    guest::Write8(kReference + i, static_cast<uint8_t>(kReferenceByte0 + i));

  RegisterGuest(kStranger, Stranger);
  for (uint32_t a : kJoinRoutines) RegisterGuest(a, JoinRoutine);
}

void SetupTest::TearDown() {
  s_standing_in = false;
  GuestTest::TearDown();
}

void SetupTest::SetState(uint32_t p, int16_t state, int32_t timer) {
  SetHalf(Record(p) + port::kState, state);
  SetWord(Record(p) + port::kTimer, timer);
}

void SetupTest::Press(uint32_t p, uint32_t bits) {
  guest::Write32(kPadStates + kPadStateSize * p + pad::kPressed, bits);
}

std::vector<uint32_t> SetupTest::MenuSounds() {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < game::sound::kRequestSlots; ++i) {
    const uint32_t slot = game::sound::RequestSlot(i);
    if (guest::Read16(slot) == kMenuSound) out.push_back(guest::Read16(slot + 2));
  }
  return out;
}

void SetupTest::Reset() {
  CallCdecl(sub_0003FC80, {0});
  g_trace.clear();
}

void SetupTest::ChangeEveryRecord() {
  using namespace match_setup;
  for (uint32_t i = 0; i < kOptionsASize; ++i) guest::Write8(kOptionsA + i, uint8_t(i * 3 + 1));
  for (uint32_t i = 0; i < kOptionsBSize; ++i) guest::Write8(kOptionsB + i, uint8_t(i * 5 + 2));
  SetHalf(kOptionsB + options_b::kLevel, 2);
  Table(0x5A930, {0x5A8A0, 0x5A8A8, 0x5A8B0, 0x5A8B8});
  CallCdecl(sub_0005A6E0);
  const uint32_t rec = PortRecord(0);
  SetWord(rec + port::kRankedTime, 3);
  SetHalf(rec + port::kIdentity, 7);
  WriteString(Scratch() + 0x8000, "ABC");
  const std::set<X86Function> real = s_real;
  RunReal({sub_0005A860, sub_0003B7C0, sub_0003B9D0});
  CallCdecl(sub_0005A860, {0, rec, Scratch() + 0x8000, 0});
  SetHalf(rec + port::kPlays, 4);
  SetWord(kMode, 2);
  CallCdecl(sub_0003B7C0, {rec, 2});
  s_real = real;
  for (uint32_t i = 0; i < kStatsIdentities * kStatsRecordSize; i += 2)
    guest::Write16(save::kStats + i, static_cast<uint16_t>(i * 7 + 5));
  for (uint32_t i = 0; i < 64; ++i) guest::Write8(save::kButtonRecords + i, uint8_t(0xC0 + i));
  guest::Write32(save::kFramesRun, 123456);
  SetWord(save::kDirty, 1);
}

void SetupTest::AsLoaded(std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
  b[6] = b[7] = 0;
  const auto set16 = [&](uint32_t offset, uint16_t v) {
    a[offset] = uint8_t(v);
    a[offset + 1] = uint8_t(v >> 8);
  };
  set16(0, 0);
  a[2] = 9;
  a[3] = 0;
  set16(4, 508);
  set16(6, 0);
  set16(8, 0);
  set16(10, 10);
  for (uint32_t o = 20; o <= 26; o += 2) set16(o, 1);
  for (uint32_t o = 28; o <= 42; o += 2) set16(o, 0);
  set16(46, 1);
}

}  // namespace setup_test
