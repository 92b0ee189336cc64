// The node-program interpreter: one run of a state's program of 16-byte
// instructions, from its pc to the first end instruction.
//
// NodeProgramInstruction: u8 +0 op (1..195; bits 6 and 7 request set-ups;
// anything else ends the run), u8 +1 mode, i16 +2 target, +4 opA, +8 opB,
// +12 opC.
#pragma once

#include <cstdint>

#include "game/maths/guest_floats.h"
#include "game/nodeprog/secondary_step.h"

namespace game::nodeprog {

// Game-image constants of the cases.
constexpr uint32_t kFoldConstant = 0x140AA8;
constexpr uint32_t kEase1 = 0x13FD00, kEase2 = 0x140AAC;
constexpr uint32_t kRandomScale = 0x140B78;  // RND
constexpr uint32_t kVectorScale = 0x141AA0;  // VS
constexpr uint32_t kFoldFactor = 0x14125C;   // K3
constexpr uint32_t kAimOffset = 0x960E90;

// The 39 case bodies, in the order of kCaseBodies (interpreter.cpp).
enum ProgramCase : int {
  kAngles,
  kCopy,
  kLook,
  kFloor,
  kSwing,
  kSwingHold,
  kLookLimited,
  kWander,
  kGoal,
  kCone,
  kPendulum,
  kBlend,
  kScale,
  kJitter,
  kRandomShort,
  kRandomFloat,
  kRandomHold,
  kRandomDirection,
  kChainRecords,
  kChainSequencer,
  kNothing,
  kChainRange,
  kHeight,
  kHeightDown,
  kFoldedX,
  kFoldedY,
  kFoldedZ,
  kAngleX,
  kAngleY,
  kAngleZ,
  kLimitedX,
  kLimitedY,
  kLimitedZ,
  kAim,
  kAimXY,
  kAimXZ,
  kAimXYZ,
  kAimYZ,
  kEnd,
  kCaseCount
};

// One run's working area and the instruction now running.
struct ProgramRun {
  X86Context& ctx;
  uint32_t instance, states, nodes, index;
  uint32_t state, self;
  uint32_t pc;
  // The run scratch on the guest stack: target angles at +0, aim vector at
  // +16, case locals from +32.
  uint32_t scratch;
  maths::Real folded_y, folded_z;

  uint8_t op() const { return guest::Read8(pc); }
  uint8_t mode() const { return guest::Read8(pc + 1); }
  int16_t target() const { return static_cast<int16_t>(guest::Read16(pc + 2)); }
  maths::Real A() const { return maths::Fld(ctx, pc + 4); }
  maths::Real B() const { return maths::Fld(ctx, pc + 8); }
  maths::Real C() const { return maths::Fld(ctx, pc + 12); }
  uint32_t targetAngles() const { return scratch; }
  uint32_t aimVector() const { return scratch + 16; }
  uint32_t local(uint32_t offset) const { return scratch + 32 + offset; }
  // The target ModelNode, or 0 when `target` names no node of the instance.
  uint32_t T() const {
    return HasNode(instance, static_cast<uint32_t>(target())) ? NodeAt(nodes, target()) : 0;
  }
  maths::Real F(uint32_t address) const { return maths::Fld(ctx, address); }
  uint32_t Draw() const;
};
constexpr uint32_t kRunScratch = 32 + 96;

// The cases of the vector, scale and random group; false for a case of
// another group.
bool RunVectorCase(ProgramRun& run, int c);
// The swing and steer cases.
bool RunSwingCase(ProgramRun& run, int c);
// The chain cases.
bool RunChainCase(ProgramRun& run, int c);
// The look, floor, height and aim cases.
bool RunLookCase(ProgramRun& run, int c);

}  // namespace game::nodeprog
