// The effect system on a real engine heap (a large arena for the pools), the
// real GameHeap and task ring, real scene nodes under the scene tests'
// recording base class and the real link-node pool. The game image's tables
// are written in each routine's case order, its constants at plain values.
// Hooks and callbacks are recording guest routines at fake addresses.
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/effects/effect_system.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_create.h"
#include "game/effects/particle_program.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "game/lights/lights.h"
#include "game/random/lcg_random.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/kernel/memory.h"
#include "tests/game-scene/scene_fixture.h"

GUEST_DECLARE(00079F50);  // GameHeapInit(heap, memory, size)

namespace effects_test {

using namespace game::effects;
namespace pf = game::effects::particle;
namespace em = game::effects::emitter;
namespace at = game::effects::attachment;
using scene_test::Calls;
using scene_test::Hex;
using scene_test::Saw;

// Recording routines: each writes "name(first argument)".
constexpr uint32_t kCreationHook = 0x13C000, kDeathHook = 0x13C010, kValueHook = 0x13C020,
                   kReleaseHook = 0x13C030, kKillCallback = 0x13C040, kKeepCallback = 0x13C050,
                   kSpawnHook = 0x13C060, kKindHook = 0x13C070;
constexpr float kPi = std::numbers::pi_v<float>;

class EffectsTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The image range lives as long as the process: the effects' words
    // (hooks, free lists, particle lists and counts, bank tables, group
    // slots, pools, the running effect) named an earlier test's arena; start
    // them as a fresh process has them.
    guest::Fill(0x9A3F38, 0, 0x9A40CC - 0x9A3F38);
    guest::Fill(0x9C33E0, 0, 0x9C3764 - 0x9C33E0);
    guest::Fill(0x9A7450, 0, 0x9A7468 - 0x9A7450);
    guest::Fill(0x9BF9C0, 0, 0x9BFA04 - 0x9BF9C0);
    BigArena();
    GameHeapAndTasks();
    CallCdecl(sub_00019090);  // link nodes
    WriteTable(random_numbers::kSeedSelector, {Alloc(4)});
    WriteConstants();
    WriteImageTables();
    InstallRecorders();
  }

  // MemAlloc serves the effect pools from a 4 MB arena of its own.
  void BigArena() {
    uint32_t base = 0, size = 0x600000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    CallCdecl(sub_00033C70, {base, base + 0x400000, 4});
    const uint32_t arena = CallCdecl(sub_00033CE0, {base + 0x100, base + 0x400000});
    guest::Write32(game::engine_heap::kMainArena, arena);
    heap_memory_ = base + 0x400000;
  }

  void GameHeapAndTasks() {
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, heap_memory_, 0x100000});
    CallCdecl(sub_0007BE30);
  }

  static void WriteConstants() {
    WriteFloats(0x140B78, {1.0f / 65536});  // the random float scale
    WriteFloats(kVelocityLimit, {1e-4f});
    guest::WriteF64(kEpsilon, 1e-6);
    WriteFloats(kFullTurn, {2 * kPi});
    WriteFloats(kByteCeiling, {255.0f});
    WriteFloats(kEndChanceScale, {100.0f});
    WriteFloats(kRestingSpeed, {1e-6f});
  }

  // Every table in the routine's own case order; kinds and opcodes map
  // straight onto the bodies.
  static void WriteImageTables() {
    // Task states: 0 start, 1..239 run, 240 stop, 241 idle.
    WriteTable(0xAB608, {0xAB5D5, 0xAB5DC, 0xAB5FA, 0xAB603});
    for (uint32_t s = 0; s < 242; ++s) {
      const uint32_t body = s == 0 ? 0 : s < 240 ? 1 : s == 240 ? 2 : 3;
      guest::Write8(0xAB618 + s, static_cast<uint8_t>(body));
    }
    // Kinds: 0, 3, 4 rings (angle range), 1 segment (vector), 2 orbit,
    // 5 box, 6 cone and 7 cylinder (angle range with height), 8 sphere.
    WriteTable(0x2B030,
               {0x2ADAC, 0x2ADF6, 0x2ADAC, 0x2ADAC, 0x2ADAC, 0x2AE5B, 0x2AE1C, 0x2AE1C, 0x2AF09});
    WriteTable(0x2A5E8,
               {0x29CFB, 0x29F89, 0x2A050, 0x29CFB, 0x29CFB, 0x2A0EB, 0x29CFB, 0x29CFB, 0x2A3FA});
    WriteTable(0x2A5D4, {0x29C2C, 0x29C60, 0x29C94});
    for (uint32_t k = 0; k < 8; ++k) guest::Write8(0x2A5E0 + k, k == 2 ? 2 : k == 1 ? 1 : 0);
    WriteTable(0x2A60C, {0x2A11E, 0x2A12A, 0x2A139, 0x2A164, 0x2A16F, 0x2A1B2, 0x2A1D8});
    // Program operations: rank k of the body list at entry k; opcode values
    // map through the byte table as each test writes it (Opcode()).
    constexpr uint32_t kBodies[] = {
        0x30551, 0x30599, 0x30602, 0x3064A, 0x306ED, 0x30725, 0x30BD3, 0x30C44, 0x30D1A,
        0x31577, 0x314E6, 0x306B3, 0x30D4E, 0x30F28, 0x31F06, 0x30B76, 0x30BB1, 0x30FC3,
        0x31473, 0x306E1, 0x315E6, 0x316B9, 0x311F4, 0x31336, 0x3178C, 0x3198E, 0x30E7C,
        0x31DB8, 0x31E5F, 0x30D91, 0x30D9D, 0x30DA6, 0x30DB7, 0x30DC8, 0x30F10, 0x30F1C,
        0x31C8E, 0x31C97, 0x31CA3, 0x31CFD, 0x31D57, 0x31D63, 0x31D6F, 0x304B4, 0x31F78,
        0x31F8F, 0x31FA4, 0x31FB4, 0x30757, 0x307D3, 0x310BC, 0x31151, 0x30C66, 0x3085D,
        0x30999, 0x30A40, 0x315BF, 0x30F5F, 0x30F7B, 0x30DD1, 0x31C10, 0x31C39};
    for (uint32_t k = 0; k < std::size(kBodies); ++k) guest::Write32(0x3214C + 4 * k, kBodies[k]);
    WriteTable(0x322C4, {0x31CBB, 0x31CC7, 0x31CD3, 0x31CDF});
    WriteTable(0x322D4, {0x31D15, 0x31D21, 0x31D2D, 0x31D39});
  }

  // The class value `v` (0x80..0xFF) reaches operation body `body`.
  static void Opcode(uint32_t v, uint32_t body) {
    for (uint32_t k = 0; k < 62; ++k) {
      if (guest::Read32(0x3214C + 4 * k) == body)
        guest::Write8(0x321C4 + v, static_cast<uint8_t>(k));
    }
  }

  static void InstallRecorders() {
    RegisterGuest(kCreationHook, [](X86Context& ctx, uint8_t*) {
      Saw("created", guest::Arg(ctx, 0));
      // A callback the hook installs does not survive the creator.
      guest::Write32(guest::Arg(ctx, 0) + pf::kCallback, kKeepCallback);
      guest::Return(ctx);
    });
    RegisterGuest(kDeathHook, [](X86Context& ctx, uint8_t*) {
      const uint32_t p = guest::Arg(ctx, 0);
      Saw("died", p);
      // The hook runs while the record is still linked in its list.
      uint32_t linked = 0;
      for (uint32_t r = guest::Read32(ListHead(guest::Read8(p + pf::kList))); r != 0;
           r = guest::Read32(r + pf::kNext))
        linked |= r == p ? 1 : 0;
      Saw("still linked", linked);
      guest::Return(ctx);
    });
    RegisterGuest(kValueHook, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("value(" + std::to_string(guest::Arg(ctx, 1)) + "," +
                        std::to_string(guest::ArgF32(ctx, 2)) + ")");
      guest::Return(ctx);
    });
    RegisterGuest(kReleaseHook, [](X86Context& ctx, uint8_t*) {
      Saw("attachment released", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kKillCallback, [](X86Context& ctx, uint8_t*) {
      Saw("callback", guest::Arg(ctx, 0));
      ctx.eax = 0xFFFFFFFFu;
      guest::Return(ctx);
    });
    RegisterGuest(kKeepCallback, [](X86Context& ctx, uint8_t*) {
      Saw("kept", guest::Arg(ctx, 0));
      ctx.eax = 0;
      guest::Return(ctx);
    });
    RegisterGuest(kSpawnHook, [](X86Context& ctx, uint8_t*) {
      Saw("spawn hook", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kKindHook, [](X86Context& ctx, uint8_t*) {
      Saw("kind hook", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
  }

  // Starts the system as the object-script runner does.
  uint32_t StartSystem(uint32_t particles = 1200, uint32_t emitters = 120,
                       uint32_t attachments = 120) {
    return CallCdecl(sub_000AB940, {particles, emitters, attachments});
  }

  // --- Banks ----------------------------------------------------------------

  // A template with the given control word and flags; the rest as set.
  struct Tpl {
    uint16_t control = 0, texture_set = 0, life = 0, particle_life = 100;
    uint32_t flags = 0;
    float gravity = 0, drag = 1, velocity[3] = {0, 0, 0}, radius = 0, spread = 0, rate = 0,
          size = 1, kind[3] = {0, 0, 0};
    std::vector<uint8_t> program = {0x00};  // a halted program by default
  };

  // Writes the template's bytes at `at` (60-byte header, then the program).
  static void WriteTemplate(uint32_t at, const Tpl& t) {
    guest::Write16(at + templ::kControl, t.control);
    guest::Write16(at + templ::kTextureSet, t.texture_set);
    guest::Write16(at + templ::kLife, t.life);
    guest::Write16(at + templ::kParticleLife, t.particle_life);
    guest::Write32(at + templ::kFlags, t.flags);
    WriteFloats(at + templ::kGravity,
                {t.gravity, t.drag, t.velocity[0], t.velocity[1], t.velocity[2], t.radius, t.spread,
                 t.rate, t.size, t.kind[0], t.kind[1], t.kind[2]});
    guest::WriteBytes(at + templ::kProgram, t.program.data(), t.program.size());
  }

  // A format-0 template block with the templates, a texture-set block of
  // `sets` sets with `frames` frames each, loaded into `bank`.
  uint32_t LoadBank(uint32_t bank, const std::vector<Tpl>& templates, uint32_t sets = 1,
                    uint32_t frames = 4, uint32_t remap = 0, uint16_t marker = 0) {
    const uint32_t n = static_cast<uint32_t>(templates.size());
    uint32_t size = 8 + 4 * n;
    std::vector<uint32_t> offsets;
    for (const Tpl& t : templates) {
      offsets.push_back(size);
      size += (60 + static_cast<uint32_t>(t.program.size()) + 3) & ~3u;
    }
    const uint32_t block = Alloc(size);
    guest::Write16(block, kFormatPlain);
    guest::Write16(block + 2, static_cast<uint16_t>(bank));
    guest::Write32(block + 4, n);
    for (uint32_t i = 0; i < n; ++i) {
      guest::Write32(block + 8 + 4 * i, offsets[i]);
      WriteTemplate(block + offsets[i], templates[i]);
    }
    const uint32_t set_block = TextureSets(sets, frames, 0, marker);
    CallCdecl(sub_0002B800, {bank, block, set_block, remap, 0});
    return block;
  }

  // `sets` texture sets of `frames` texture headers and `palettes` palette
  // headers each, offsets relative to the block.
  uint32_t TextureSets(uint32_t sets, uint32_t frames, uint32_t palettes = 0, uint16_t marker = 0) {
    const uint32_t set_bytes = 24 + 20 * frames + 12 * palettes;
    const uint32_t block = Alloc(4 + 4 * sets + sets * set_bytes);
    guest::Write32(block, sets);
    for (uint32_t s = 0; s < sets; ++s) {
      const uint32_t offset = 4 + 4 * sets + s * set_bytes;
      guest::Write32(block + 4 + 4 * s, offset);
      const uint32_t set = block + offset;
      guest::Write32(set, frames);
      guest::Write16(set + 20, static_cast<uint16_t>(palettes));
      guest::Write16(set + kTextureSetMarker, marker);
      for (uint32_t f = 0; f < frames; ++f) guest::Write32(set + 24 + 20 * f + 4, 0x100 * (f + 1));
      for (uint32_t q = 0; q < palettes; ++q) {
        const uint32_t h = set + 24 + 20 * frames + 12 * q;
        guest::Write32(h, 0xDEAD0000);
        guest::Write32(h + 4, 0x800 + q);
        guest::Write32(h + 8, 0x1234);
      }
    }
    return block;
  }

  // --- Particles -----------------------------------------------------------

  // A particle in `list` from the creator, with a program when given.
  uint32_t Particle(uint32_t list, const std::vector<uint8_t>& program = {}, uint32_t life = 100,
                    uint32_t owner = 0, uint32_t flags = 0, uint32_t pred = 0) {
    NewParticle n;
    n.pred = pred;
    n.list = list;
    n.flags = flags;
    n.life = life;
    n.owner = owner;
    if (!program.empty()) {
      n.program = Alloc(static_cast<uint32_t>(program.size()) + 4);
      guest::WriteBytes(n.program, program.data(), program.size());
    }
    n.drag = guest::F(1.0f);
    return CallCdecl(sub_0002B300,
                     {n.pred, n.list, n.bank, n.flags, n.texture_set, n.program, n.life, 0, 0, 0, 0,
                      0, 0, n.size, n.gravity, n.drag, n.marker, n.owner, 0});
  }

  static std::vector<uint32_t> List(uint32_t list) {
    std::vector<uint32_t> out;
    for (uint32_t p = guest::Read32(ListHead(list)); p != 0; p = guest::Read32(p + pf::kNext))
      out.push_back(p);
    return out;
  }
  static uint16_t LiveParticles() { return guest::Read16(kParticleLiveCount); }
  static uint16_t LiveEmitters() { return guest::Read16(kEmitterLiveCount); }
  static uint16_t LiveAttachments() { return guest::Read16(kAttachmentLiveCount); }
  static uint32_t FreeCount(uint32_t head_word) {
    uint32_t n = 0;
    for (uint32_t r = guest::Read32(head_word); r != 0; r = guest::Read32(r)) ++n;
    return n;
  }
  // Runs one particle step; returns where the runner goes on.
  uint32_t Step(uint32_t p, uint32_t pred = 0) { return CallCdecl(sub_00030360, {p, pred}); }
  static float F32(uint32_t at) { return guest::ReadF32(at); }
  static std::vector<float> Vec(uint32_t at) { return {F32(at), F32(at + 4), F32(at + 8)}; }

  uint32_t heap_memory_ = 0;
};

// Big-endian operand bytes.
inline std::vector<uint8_t> Quad(float f) {
  const uint32_t v = std::bit_cast<uint32_t>(f);
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
inline std::vector<uint8_t> Word(uint16_t v) {
  return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
inline std::vector<uint8_t> Bytes(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace effects_test
