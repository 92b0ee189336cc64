// A shading graph's environment: the instance allocator over an engine
// arena, the image tables the graph routines read (written here in the
// routines' order, ranked tables with distinct addresses), the codes of the
// image's register tables as recognisable values, and a fake of the stage
// slot routine (0..15 give themselves, larger values 15).
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "game/classes/instance_alloc.h"
#include "game/debug/debug_print.h"
#include "game/shading/compiler.h"
#include "game/shading/constants.h"
#include "game/shading/nodes.h"
#include "game/shading/schedule.h"
#include "game/shading/simplify.h"
#include "tests/game-memory/engine_arena.h"
#include "tests/game-shading/shading_tables.h"
#include "tests/harness/stand_ins.h"

namespace testing_shading {

using namespace game::shading;

class ShadingTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    WriteShadingTables();

    WriteString(game::debug::kPrint2Format, "%s(%d)");
    WriteString(kAssertSource, "shading.c");
    WriteString(kAssertText, "selector set twice");

    // The stage slot of an execution position.
    harness::StandIn(0x20410, [](X86Context& ctx, uint8_t*) {
      const uint32_t n = guest::Arg(ctx, 0);
      ctx.eax = n < 15 ? n : 15;
      guest::Return(ctx);
    });
    head_ = Scratch() + 0x90000;
    records_ = head_ + 4;
    guest::Write32(head_, 0);
  }

  uint32_t Stage() { return CallCdecl(sub_000208D0, {head_}); }
  uint32_t Const(uint32_t key, uint32_t kind, uint32_t format = 0) {
    return CallCdecl(sub_00020920, {key, kind, format, head_});
  }
  void ColourOp(uint32_t s, uint32_t op, uint32_t bias = 0, uint32_t scale = 0,
                uint32_t clamp = 0) {
    CallCdecl(sub_000209A0, {s, op, bias, scale, clamp});
  }
  void AlphaOp(uint32_t s, uint32_t op, uint32_t bias = 0, uint32_t scale = 0, uint32_t clamp = 0) {
    CallCdecl(sub_000209E0, {s, op, bias, scale, clamp});
  }
  // Code and handle of A, B, C, D.
  void Colour(uint32_t s, std::array<uint32_t, 8> ops) {
    CallCdecl(sub_00020C80, {s, ops[0], ops[1], ops[2], ops[3], ops[4], ops[5], ops[6], ops[7]});
  }
  void Alpha(uint32_t s, std::array<uint32_t, 8> ops) {
    CallCdecl(sub_00020E20, {s, ops[0], ops[1], ops[2], ops[3], ops[4], ops[5], ops[6], ops[7]});
  }
  // A stage whose colour passes colour operand D and whose alpha passes alpha D.
  uint32_t PassStage(uint32_t colour_code, uint32_t colour_source, uint32_t alpha_code,
                     uint32_t alpha_source) {
    const uint32_t s = Stage();
    ColourOp(s, 0);
    AlphaOp(s, 0);
    Colour(s, {7, 0, 7, 0, 7, 0, colour_code, colour_source});
    Alpha(s, {7, 0, 7, 0, 7, 0, alpha_code, alpha_source});
    return s;
  }
  uint32_t Compile(uint32_t root) { return CallCdecl(sub_00021970, {root, records_, head_}); }

  std::vector<uint32_t> Records() const {
    std::vector<uint32_t> out;
    for (uint32_t r = guest::Read32(records_); r != 0; r = guest::Read32(r)) out.push_back(r);
    return out;
  }
  std::vector<uint32_t> Nodes() const {
    std::vector<uint32_t> out;
    for (uint32_t n = guest::Read32(head_); n != 0; n = guest::Read32(n + 4)) out.push_back(n);
    return out;
  }
  // A record's words from +4 to +116 (the clamp bytes read as words).
  static std::vector<uint32_t> Words(uint32_t r, uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    for (uint32_t o = from; o <= to; o += 4) out.push_back(guest::Read32(r + o));
    return out;
  }

  uint32_t head_ = 0, records_ = 0;
};

}  // namespace testing_shading
