// Loading and releasing bank files. Loaded files form a stack; releases pop
// the newest, and the counted release keeps the two oldest counted banks.
#include "game/files/files.h"
#include "game/heap/game_heap.h"
#include "game/sound/sound_layer.h"
#include "game/sound/voices.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/printf.h"

using namespace game::sound;

namespace {

constexpr uint32_t kNodeSize = 12;
constexpr uint32_t kNameBuffer = 256;

}  // namespace

// (number, kind, ignored) -> kind, or 0 when nothing was loaded.
GUEST_FUNCTION(000C1F50) {
  const uint32_t number = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  ctx.esp -= kNameBuffer;
  const uint32_t name = ctx.esp;
  guest::Write8(name, 0);
  guest::Call(ctx, sub_000C1B30, {}, {.eax = number, .ecx = name, .edi = kind});
  // A naming that wrote no name (kinds whose only bank is number 0) loads
  // nothing.
  uint32_t result = 0;
  if (guest::Read8(name) != 0 && guest::Call(ctx, sub_000C1620, {name}, {.esi = kind}) != 0) {
    guest::Write32(kReleasable, guest::Read32(kReleasable) + 1);
    result = kind;
  }
  ctx.esp += kNameBuffer;
  ctx.eax = result;
  guest::Return(ctx);
}

// (name), esi = kind -> 1 when the kind's bank is (now) loaded, 0 otherwise.
GUEST_FUNCTION(000C1620) {
  const uint32_t name = guest::Arg(ctx, 0), kind = ctx.esi;
  if (guest::Read32(BankWord(kind)) != 0) {
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  guest::Write32(kLoadedCount, guest::Read32(kLoadedCount) + 1);
  guest::Write32(kLoadSerial, guest::Read32(kLoadSerial) + 1);
  ctx.esp -= kNameBuffer;
  const uint32_t path = ctx.esp;
  guest::Call(ctx, sub_000E3B06, {path, kBankPathFormat, name});
  const uint32_t data = guest::Call(ctx, sub_00077720, {path});
  uint32_t result = 0;
  if (data != 0) {
    const uint32_t node = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kNodeSize});
    if (node == 0) {
      // No room for the bookkeeping: the file is given back rather than
      // kept where nothing could release it.
      guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, data});
    } else {
      guest::Write32(node, guest::Read32(kLoadedTop));
      guest::Write32(node + 4, data);
      guest::Write32(node + 8, kind);
      guest::Write32(kLoadedTop, node);
      guest::Write32(BankWord(kind), data);
      result = 1;
    }
  }
  ctx.esp += kNameBuffer;
  ctx.eax = result;
  ctx.esi = kind;
  guest::Return(ctx);
}

// () -> 0: releases the newest loaded file. The voices of its kind stop
// first, since they play from its memory; an empty stack is left alone.
GUEST_FUNCTION(000C16D0) {
  const uint32_t node = guest::Read32(kLoadedTop);
  if (node != 0) {
    const uint32_t kind = guest::Read32(node + 8);
    guest::Write32(kLoadedCount, guest::Read32(kLoadedCount) - 1);
    StopVoicesOfKind(ctx, static_cast<int32_t>(kind));
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, guest::Read32(node + 4)});
    if (kind < kBankKinds) guest::Write32(BankWord(kind), 0);
    guest::Write32(kLoadedTop, guest::Read32(node));
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, node});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// () -> 0 after a release, or the count unchanged when it is below 2.
GUEST_FUNCTION(000C1FC0) {
  const int32_t count = static_cast<int32_t>(guest::Read32(kReleasable));
  if (count < 2) {
    ctx.eax = static_cast<uint32_t>(count);
    return guest::Return(ctx);
  }
  guest::Call(ctx, sub_000C16D0);
  guest::Write32(kReleasable, static_cast<uint32_t>(count - 1));
  ctx.eax = 0;
  guest::Return(ctx);
}
