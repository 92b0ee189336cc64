// Node programs on the fighters' figures: the spark move starts a program
// on the head's node (the node-program family's program start, the program
// inline in the character program); once the node move has marked them
// started (fighter_secondary_motion.cpp), the character program runs the
// instance's node programs every frame (the family's runner, with the
// actor as its caller). The image tables the interpreter dispatches
// through: the title gives instruction ops 1 to 39 the interpreter's cases
// in their order (no op above 0x3F, so no instruction asks for a set-up).
#include <bit>

#include "game/actors/actor_record.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

constexpr uint32_t kNodeProgramFamily = 0xCE4D0, kStartProgram = 0xCEA6E, kRunPrograms = 0xCE5A3;
constexpr uint32_t kCaseTable = 0xB1D30, kOpCases = 0xB1DCB;
constexpr uint32_t kCaseBodies[] = {
    0xAEC7A, 0xAED23, 0xAED60, 0xAF1A5, 0xAF47C, 0xAF68D, 0xAF939, 0xAFC7D, 0xAFF83, 0xB0029,
    0xB0319, 0xB04EF, 0xB06C7, 0xB08BD, 0xB0961, 0xB0A2E, 0xB0AA9, 0xB0B74, 0xB0C69, 0xB0DD3,
    0xB11EA, 0xB129E, 0xB13A2, 0xB14CB, 0xB15E8, 0xB1631, 0xB167C, 0xB16C7, 0xB16E9, 0xB170D,
    0xB1731, 0xB179B, 0xB1809, 0xB1877, 0xB1C8E, 0xB1CBB, 0xB1CE8, 0xB1CF7, 0xB1D24};
// Case ranks the head's program uses (the interpreter's order), as ops.
constexpr uint8_t kJitterOp = 13 + 1, kAnglesOp = 0 + 1;

// The figure's head node, and the registers the program start and the
// runner use: the instance's copy, and the mark that a program was started.
constexpr int16_t kHeadNode = 2;
constexpr uint32_t kInstanceRegister = 16, kStartedRegister = 17;

struct Instruction {
  uint8_t op, mode;
  int16_t target;
  float a, b, c;
};
// The head would shake a little about its pose every frame (the jitter's
// gains per axis), then take its angles from its own node at full weight;
// op 0 ends the run.
constexpr Instruction kHeadProgram[] = {{kJitterOp, 0, kHeadNode, 0.04f, 0.04f, 0.04f},
                                        {kAnglesOp, 0, kHeadNode, 1.0f, 0.0f, 0.0f},
                                        {0, 0, 0, 0.0f, 0.0f, 0.0f}};

}  // namespace

void InitialiseNodePrograms(ScriptImage& img) {
  img.Op(kWordFamily, kAssign, R(kStartedRegister), Imm(0));
}

void StartNodePrograms(ScriptImage& img, const Operand& actor, uint8_t options) {
  const Label past = img.NewLabel();
  Jump(img, past);
  const uint32_t program = img.Cursor() - kAssembly;
  for (const Instruction& i : kHeadProgram) {
    img.Word(i.op | uint32_t{i.mode} << 8 | uint32_t{static_cast<uint16_t>(i.target)} << 16);
    for (float f : {i.a, i.b, i.c}) img.Word(std::bit_cast<uint32_t>(f));
  }
  img.Bind(past);
  img.Op(kWordFamily, kAssign, R(kInstanceRegister), At(actor, a::kActorInstance));
  RawCommand(img, kNodeProgramFamily, kStartProgram, options, kInstanceRegister, {});
  img.Word(static_cast<uint32_t>(kHeadNode));
  img.Word(program);
}

void MarkNodeProgramsStarted(ScriptImage& img) {
  img.Op(kWordFamily, kAssign, R(kStartedRegister), Imm(1));
}

void RunNodePrograms(ScriptImage& img, const Operand& actor) {
  const Label run = img.NewLabel(), done = img.NewLabel();
  Compare(img, R(kStartedRegister), 0);
  Branch(img, done, run);
  img.Bind(run);
  // Operand A is the instance, B the caller (the actor).
  img.Op(kWordFamily, kAssign, R(kInstanceRegister), At(actor, a::kActorInstance));
  img.Op(kNodeProgramFamily, kRunPrograms, R(kInstanceRegister), actor);
  img.Bind(done);
}

void WriteNodeProgramTables() {
  for (uint32_t k = 0; k < std::size(kCaseBodies); ++k) Put32(kCaseTable + 4 * k, kCaseBodies[k]);
  Bytes ops(std::size(kCaseBodies));
  for (uint32_t k = 0; k < ops.size(); ++k) ops[k] = static_cast<uint8_t>(k);
  PutBytes(kOpCases + 1, ops);
}

}  // namespace title
