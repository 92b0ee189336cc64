// Effect banks and the particle programs inside their templates, as the disc
// holds them. The input is a template (its header's small fields and its
// program); it is loaded into a bank of two templates and one texture set,
// an emitter is started from it and a few frames of particle steps and
// emitter ticks run. Every particle and emitter must end in its lists or
// free lists, and the counts must come back to zero when everything is
// released.
//
// The spawning operations are left out: a program that spawns children
// which spawn at once nests its steps as deep as the pool lets it, as the
// game's own programs never do.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/effects/effect_system.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_create.h"
#include "game/effects/particle_program.h"
#include "game/heap/engine_heap.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

using namespace game::effects;

namespace {

constexpr uint32_t kWindow = 0x400000;
constexpr uint32_t kStack = 0x40000, kArena = 0x200000, kBlocks = 0x100000;
constexpr uint32_t kFrames = 6;
constexpr size_t kLargestProgram = 4096;

// The operations a program may reach: every body but the five that spawn
// children, the three that start emitters, the group leader (its node needs
// the scene's classes) and the callback install.
constexpr uint32_t kReached[] = {
    0x30551, 0x30599, 0x30602, 0x3064A, 0x306ED, 0x30725, 0x30BD3, 0x30C44, 0x30D1A,
    0x31577, 0x314E6, 0x306B3, 0x30D4E, 0x30F28, 0x31F06, 0x30B76, 0x30BB1, 0x30FC3,
    0x31473, 0x306E1, 0x315E6, 0x316B9, 0x311F4, 0x31336, 0x3178C, 0x3198E, 0x30E7C,
    0x31DB8, 0x31E5F, 0x30D91, 0x30D9D, 0x30DA6, 0x30DB7, 0x30DC8, 0x30F10, 0x30F1C,
    0x31C8E, 0x31C97, 0x31CA3, 0x31CFD, 0x31D57, 0x31D63, 0x31D6F, 0x304B4, 0x31F78,
    0x31F8F, 0x31FA4, 0x31FB4, 0x30F5F, 0x30F7B, 0x30DD1, 0x31C39};

// The class value that folds onto the end operation (0x30FC3, kReached[17]).
constexpr uint8_t kEndOperation = 0xAD;
static_assert(kEndOperation % std::size(kReached) == 17);

void WriteWords(uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) guest::Write32(at, w), at += 4;
}

void WriteImage(uint32_t seed) {
  mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
  guest::WriteF32(kThreshold, 1.0f);
  guest::WriteF32(kFullTurn, 6.2831855f);
  guest::WriteF32(kByteCeiling, 255.0f);
  guest::WriteF32(kMidpoint, 0.5f);
  guest::WriteF32(kQuarterAbove, 1.5707964f);
  guest::WriteF32(kQuarterBelow, -1.5707964f);
  guest::WriteF64(kEpsilon, 1e-6);
  guest::WriteF32(0x140B78, 1.0f / 65536);
  guest::Write32(random_numbers::kSeedSelector, seed);
  WriteWords(0x2B030,
             {0x2ADAC, 0x2ADF6, 0x2ADAC, 0x2ADAC, 0x2ADAC, 0x2AE5B, 0x2AE1C, 0x2AE1C, 0x2AF09});
  WriteWords(0x2A5E8,
             {0x29CFB, 0x29F89, 0x2A050, 0x29CFB, 0x29CFB, 0x2A0EB, 0x29CFB, 0x29CFB, 0x2A3FA});
  WriteWords(0x2A5D4, {0x29C2C, 0x29C60, 0x29C94});
  WriteWords(0x2A60C, {0x2A11E, 0x2A12A, 0x2A139, 0x2A164, 0x2A16F, 0x2A1B2, 0x2A1D8});
  WriteWords(0x322C4, {0x31CBB, 0x31CC7, 0x31CD3, 0x31CDF, 0x31D15, 0x31D21, 0x31D2D, 0x31D39});
  for (uint32_t k = 0; k < std::size(kReached); ++k) guest::Write32(0x3214C + 4 * k, kReached[k]);
  // Class values 0x80..0xFF fold onto the reached operations in turn.
  for (uint32_t v = 0x80; v < 0x100; ++v)
    guest::Write8(0x321C4 + v, static_cast<uint8_t>(v % std::size(kReached)));
}

struct Guest {
  X86Context ctx{};
  uint32_t blocks = 0;
};

Guest& Setup() {
  static Guest s_guest;
  if (s_guest.blocks != 0) return s_guest;
  // A looping program runs to the instruction limit in every particle it
  // starts; the game's 65536 would spend most of the time there and teach
  // nothing that 4096 does not.
  g_instruction_limit = 4096;
  const uint32_t window = fuzz::GuestWindow(kWindow);
  s_guest.ctx.esp = window + kStack - 64;
  WriteImage(window + kStack);
  const uint32_t arena_table = window + kStack + 64;
  const uint32_t arena_start = arena_table + 0x100;
  guest::Call(s_guest.ctx, sub_00033C70, {arena_table, arena_start + kArena, 4});
  guest::Write32(game::engine_heap::kMainArena,
                 guest::Call(s_guest.ctx, sub_00033CE0, {arena_start, arena_start + kArena}));
  s_guest.blocks = arena_start + kArena + 0x100;
  return s_guest;
}

uint32_t Count(uint32_t head) {
  uint32_t n = 0;
  for (uint32_t r = guest::Read32(head); r != 0 && n < 1000000; r = guest::Read32(r)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Guest& g = Setup();
  X86Context& ctx = g.ctx;
  fuzz::Reader in(data, size);
  const uint16_t control = in.Take<uint16_t>() % 9;
  const uint16_t particle_life = in.Take<uint16_t>() % 200;
  const uint32_t flags = in.Take<uint32_t>();
  const int8_t rate = in.Take<int8_t>();
  const std::string_view program = in.TakeBytes(kLargestProgram);

  guest::Fill(g.blocks, 0, kBlocks);
  const uint32_t templates = g.blocks, sets = g.blocks + 0x2000;
  guest::Write16(templates, kFormatPlain);
  WriteWords(templates + 4, {2, 16, 16});  // one template under two indices
  const uint32_t t = templates + 16;
  guest::Write16(t + templ::kControl, control);
  guest::Write16(t + templ::kParticleLife, particle_life);
  guest::Write32(t + templ::kFlags, flags & ~particle::kGroupLeader);
  guest::WriteF32(t + templ::kRate, rate / 16.0f);
  guest::WriteF32(t + templ::kDrag, 1.0f);
  guest::WriteF32(t + templ::kVelocity, 1.0f);
  guest::WriteBytes(t + templ::kProgram, program.data(), program.size());
  // A program that runs off its end meets the end operation, as the game's
  // programs end: otherwise the zeros after it would spin every particle
  // to the instruction limit.
  guest::Write8(t + templ::kProgram + static_cast<uint32_t>(program.size()), kEndOperation);
  WriteWords(sets, {1, 8, 2});  // one set of two frames, no palettes

  guest::Call(ctx, sub_0002B280, {16});
  guest::Call(ctx, sub_00029610, {4});
  guest::Call(ctx, sub_0002BB80, {4, 164});
  guest::Call(ctx, sub_0002B800, {0, templates, sets, 0, 0});
  guest::Call(ctx, sub_0002AC00, {1, 0, 0});
  guest::Call(ctx, sub_0002B5C0, {2, 0, 1});
  for (uint32_t frame = 0; frame < kFrames; ++frame) {
    guest::Call(ctx, sub_000322F0, {0});
    guest::Call(ctx, sub_0002AB20, {0});
  }
  uint32_t linked = 0;
  for (uint32_t list = 0; list < kParticleListCount; ++list) linked += Count(ListHead(list));
  FUZZ_CHECK(linked == guest::Read16(kParticleLiveCount));
  FUZZ_CHECK(Count(kEmitterList) == guest::Read16(kEmitterLiveCount));

  guest::Call(ctx, sub_0002B8F0);
  guest::Call(ctx, sub_0002A7F0);
  FUZZ_CHECK(guest::Read16(kParticleLiveCount) == 0);
  FUZZ_CHECK(guest::Read16(kEmitterLiveCount) == 0);
  guest::Call(ctx, sub_0002BAF0);
  guest::Call(ctx, sub_0002B100);
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<fuzz::Bytes> seeds;
  const auto seed = [&](uint16_t control, uint32_t flags, int8_t rate, fuzz::Bytes program) {
    fuzz::Bytes s;
    Put16(s, control);
    Put16(s, 20);
    Put32(s, flags);
    s.push_back(static_cast<uint8_t>(rate));
    s.insert(s.end(), program.begin(), program.end());
    seeds.push_back(s);
  };
  seed(0, 0x3, -16, {0x80 | 7, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x05});
  seed(2, 0x100, -32, {0xC3, 0x04, 0x10, 0x20, 0x23, 0x10});
  seed(5, 0x20000, -8, {0xB0, 0x03, 0xB1, 0x01});
  seed(8, 0x10000, 16, {0x41, 0x01, 0x02});
  seed(1, 0, -16, {0xB6, 0xB7});  // a program that never waits
  return seeds;
}
