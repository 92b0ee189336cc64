// The game objects of the ports. An object is not allocated here: the
// character's script program is started, and the memory its first register
// bank names becomes the object, cleared and filled from the port record or
// from explicit values, and entered in the ActorTable.
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/render_device/locals.h"
#include "game/resources/resource_cache.h"
#include "game/script/runner.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;
using game::actors::kActorCharacter, game::actors::kActorClearedBytes, game::actors::kActorControl,
    game::actors::kActorFlags, game::actors::kActorForm, game::actors::kActorFormSize,
    game::actors::kActorInputPort, game::actors::kActorInstance, game::actors::kActorModelLink,
    game::actors::kActorNoVibration, game::actors::kActorOpponent, game::actors::kActorOpponentLink,
    game::actors::kActorPartCount, game::actors::kActorPartMap, game::actors::kActorParts,
    game::actors::kActorPort, game::actors::kActorPortRecord, game::actors::kActorPortValue,
    game::actors::kActorProtection, game::actors::kActorResetWord, game::actors::kActorSetupWord,
    game::actors::kActorState, game::actors::kActorStrength, game::actors::kActorVariant;

namespace {

constexpr uint32_t kNameFormat = 0x13FCD8;
constexpr uint32_t kNameBytes = 256;
constexpr uint32_t kProgramNameKind = 1;
constexpr uint32_t kObjectPriority = 13;
// A started program's memory block (task data +24) and, in its first bank,
// the object's memory (+80).
constexpr uint32_t kProgramMemory = 24, kObjectWord = 80;
constexpr uint32_t kNeutralPercentage = 100;

// The loading flags of each port: one bit per port above the common bit.
constexpr uint32_t kFlagPorts = 4;
constexpr uint32_t kPortFlags[kFlagPorts] = {0x04002000, 0x08002000, 0x10002000, 0x20002000};
constexpr auto kPortFlagsOfRecord =
    guest::JumpTable::Ranked("port object flags", 0x59C88, kFlagPorts, 0x59BB0, 0x59C88);
constexpr auto kPortFlagsOfPort =
    guest::JumpTable::Ranked("object flags", 0x59DA4, kFlagPorts, 0x59CA0, 0x59DA4);

void SetField(uint32_t object, uint32_t offset, uint32_t value) {
  guest::Write32(object + offset, value);
}

// Starts the identity's program with the port's loading flags, which are 0
// again afterwards. -> the program's task data, or 0.
uint32_t StartProgram(X86Context& ctx, const guest::JumpTable& flags, uint32_t port,
                      uint32_t identity) {
  game::render_device::Locals name(ctx, kNameBytes);
  guest::Call(ctx, sub_0004FCD0, {name.at(), kProgramNameKind, identity, 0, 0, kNameFormat});
  if (identity == 0) return 0;
  if (port < kFlagPorts) {
    const int c = flags.Case(port);
    if (c == guest::JumpTable::kUnknown)
      flags.Call(ctx, port, {});
    else
      guest::Call(ctx, sub_00074A40, {kPortFlags[c]});
  }
  const uint32_t task = guest::Call(ctx, sub_000DC4C0, {name.at(), kObjectPriority, 0});
  guest::Call(ctx, sub_00074A40, {0});
  return task;
}

// The object the started program reserved, cleared and entered in the
// port's ActorTable slot; 0 when the program names none.
uint32_t TakeObject(uint32_t task, uint32_t port) {
  const uint32_t object = guest::Read32(guest::Read32(task + kProgramMemory) + kObjectWord);
  if (object == 0) return 0;
  guest::Fill(object, 0, kActorClearedBytes);
  guest::Write32(kActorTable + 4 * port, object);
  return object;
}

}  // namespace

// (record, w) -> the task data of the port's object program, or 0.
GUEST_FUNCTION(00059BB0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t port = PortNumber(record);
  const uint32_t identity = static_cast<uint32_t>(Half(record + port::kIdentity));
  ctx.eax = 0;
  const uint32_t task = StartProgram(ctx, kPortFlagsOfRecord, port, identity);
  const uint32_t object = task != 0 ? TakeObject(task, port) : 0;
  if (object == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  guest::Write32(record + port::kActor, object);
  guest::Call(ctx, sub_00059AF0, {object, record, task});
  ctx.eax = task;
  guest::Return(ctx);
}

// (port, value +16, identity, variant, option word, percentage, value +12)
// -> the task data of the object program, or 0. No port record is linked.
GUEST_FUNCTION(00059CA0) {
  uint32_t a[7];
  for (int i = 0; i < 7; ++i) a[i] = guest::Arg(ctx, i);
  const uint32_t port = a[0], identity = a[2];
  const uint32_t task = StartProgram(ctx, kPortFlagsOfPort, port, identity);
  const uint32_t object = task != 0 ? TakeObject(task, port) : 0;
  if (object == 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_00059AF0, {object, 0, task});
  SetField(object, kActorPortValue, a[6]);
  SetField(object, kActorNoVibration, a[1]);
  SetField(object, kActorCharacter, identity);
  SetField(object, kActorVariant, a[3]);
  SetField(object, kActorProtection, a[4]);
  SetField(object, kActorStrength, a[5]);
  SetField(object, kActorPort, port);
  SetField(object, kActorInputPort, port);
  ctx.eax = task;
  guest::Return(ctx);
}

// (object, record or 0, task data): the object's set-up fields.
GUEST_FUNCTION(00059AF0) {
  const uint32_t object = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  const uint32_t task = guest::Arg(ctx, 2);
  SetField(object, kActorFlags, 1);
  SetField(object, kActorSetupWord, 0);
  SetField(object, kActorState, 0);
  SetField(object, kActorModelLink, task);
  for (uint32_t offset : {kActorOpponentLink, kActorOpponent, kActorControl, kActorForm,
                          kActorInstance, kActorPartMap, kActorResetWord})
    SetField(object, offset, 0);
  for (uint32_t i = 0; i < kActorPartCount; ++i)
    for (uint32_t w = 0; w < 6; ++w) SetField(object, kActorParts + kActorFormSize * i + 4 * w, 0);
  if (record == 0) {
    SetField(object, kActorPortValue, 0);
    SetField(object, kActorStrength, kNeutralPercentage);
    SetField(object, kActorPortRecord, 0);
    return guest::Return(ctx);
  }
  const uint32_t port = PortNumber(record);
  SetField(object, kActorPort, port);
  SetField(object, kActorInputPort, port);
  SetField(object, kActorPortValue, static_cast<uint32_t>(Half(record + port::kActorValue)));
  SetField(object, kActorNoVibration, static_cast<uint32_t>(Half(record + port::kActorValue2)));
  SetField(object, kActorCharacter, static_cast<uint32_t>(Half(record + port::kIdentity)));
  SetField(object, kActorVariant, static_cast<uint32_t>(Half(record + port::kVariant)));
  SetField(object, kActorStrength, static_cast<uint32_t>(Half(record + port::kPercentage)));
  SetField(object, kActorPortRecord, record);
  SetField(object, kActorProtection, guest::Read32(record + port::kOptions));
  guest::Return(ctx);
}
