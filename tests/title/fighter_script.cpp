// The character program: the round start runs one per fighting object, and
// the memory its program names in register 20 of bank 0 (its shared area)
// becomes the object's ActorRecord. Its one thread runs the fighter's frame
// as the actor step commands lay it out:
//
//   r5 := the ActorRecord (bank-0 r20)
//   its attack shapes; reset the actor (a fresh start); its hurt and body shapes
//   frame: r19 := the other present actor; link it as the opponent
//          aim, input and commands; the state machine; motion
//          when the actor has a model: refresh it
//          pair contact and situation
//          wait a frame; frame
#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"
#include "tests/title/round_script.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kBranchOnZero = 0xD9AC9, kWait = 0xDA2F2;  // core family
constexpr uint32_t kAssign = 0xC85C7;                         // word family: A := B
constexpr uint32_t kSharedArea = 20;                          // bank-0 register
// The actor step commands, by their case bodies.
constexpr uint32_t kReset = 0xD3B8F, kAimInput = 0xD3BC7, kStateMachine = 0xD3BFF;
constexpr uint32_t kMotion = 0xD3C37, kModelRefresh = 0xD3C6F, kPairContact = 0xD3CA7;
constexpr uint32_t kOtherActor = 0xD3D7B, kLinkOpponent = 0xD3DF7;
constexpr uint32_t kModelField = 264;  // the ActorRecord's ModelInstance
// The ActorRecord's attack, hurt and body shape sets, made in the list the
// fighters' shapes share (the list records' third).
constexpr uint32_t kAttackShapes = 328, kHurtShapes = 332, kBodyShapes = 336;
constexpr uint32_t kNewShapeSet = 0xCD3A3, kFighterShapeList = 2;  // shape family
// The ActorRecord fills the shared area; the game clears its first 2092
// bytes and keeps more after them.
constexpr uint32_t kSharedDwords = 1024, kStackDwords = 64;
constexpr uint32_t kResult = 19, kTest = 21;

constexpr uint32_t kAssembly = 0x20020000, kAssemblySize = 0x10000;

}  // namespace

Bytes FighterScript() {
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kSharedDwords, kStackDwords);
  const Operand actor = R(5);
  img.Op(kWordFamily, kAssign, actor, Global(kSharedArea));
  // The attack shapes exist before the first reset switches them; the hurt
  // and body shapes are the reset's to clear, so they follow it.
  auto new_set = [&](uint32_t field, uint32_t shapes) {
    img.Op(kShapeFamily, kNewShapeSet, Imm(shapes), Imm(kFighterShapeList));
    img.Op(kWordFamily, kAssign, Disp(actor, static_cast<int32_t>(field)), R(kResult));
  };
  new_set(kAttackShapes, 2);
  img.Op(kActorStepFamily, kReset, actor, Imm(0));
  new_set(kHurtShapes, 4);
  new_set(kBodyShapes, 5);

  const Label frame = img.Here(), refresh = img.NewLabel(), pair = img.NewLabel();
  img.Op(kActorStepFamily, kOtherActor, actor, Imm(1));
  img.Op(kActorStepFamily, kLinkOpponent, actor, R(kResult));
  img.Op(kActorStepFamily, kAimInput, actor, Imm(0));
  img.Op(kActorStepFamily, kStateMachine, actor, Imm(0));
  img.Op(kActorStepFamily, kMotion, actor, Imm(0));
  img.Op(kWordFamily, kAssign, R(kTest), Disp(actor, kModelField));
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(pair);
  img.Target(refresh);
  img.Bind(refresh);
  img.Op(kActorStepFamily, kModelRefresh, actor, Imm(0));
  img.Bind(pair);
  img.Op(kActorStepFamily, kPairContact, actor, Imm(0));
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(frame);
  img.Target(frame);
  img.Finish();
  const uint32_t size = img.Cursor() - kAssembly;
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

}  // namespace title

namespace title {

// The control program of a fighter no pad drives: the actor reads its pad
// word from the control record, the program's shared area (+20), which
// stays 0, so the fighter stands.
Bytes ControlScript() {
  constexpr uint32_t kControlDwords = 16;
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kControlDwords, kStackDwords);
  const Label idle = img.Here();
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kBranchOnZero);
  img.Target(idle);
  img.Target(idle);
  img.Finish();
  const uint32_t size = img.Cursor() - kAssembly;
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

}  // namespace title
