// Naming a bank: its file name, bank code and sound id base. The image's
// table of kinds picks one of five bodies; two of them pick the character or
// stage through a table of their own, whose case bodies are known only by
// their order in the code.
#include <array>

#include "game/actors/actor_steps.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::sound;

namespace {

constexpr uint32_t kNameWidth = 30;

constexpr uint32_t kKindBodies[] = {0xC1B54, 0xC1B7B, 0xC1BA5, 0xC1BD5, 0xC1CD4};
constexpr guest::JumpTable kKindCases{"sound bank kind table 0xC1EC8", 0xC1EC8, kKindBodies};
constexpr guest::JumpTable kStageCases =
    guest::JumpTable::Ranked("sound stage bank table 0xC1EE0", 0xC1EE0, 10, 0xC1BD5, 0xC1CD4);
constexpr guest::JumpTable kCharacterCases =
    guest::JumpTable::Ranked("sound character bank table 0xC1F08", 0xC1F08, 17, 0xC1CD4, 0xC1EC8);

// Name values of the character cases, in the order of their bodies.
constexpr std::array<uint32_t, 17> kCharacterNames = {11, 16, 17, 13, 8, 14, 10, 12, 3,
                                                      1,  2,  6,  7,  4, 9,  15, 5};

struct Naming {
  int32_t code;
  uint32_t base;
  bool named;
  uint32_t format, value, flag;
};

Naming Character(uint32_t rank) {
  return {static_cast<int32_t>(3 + rank), 256 + 128 * rank, true, 1, kCharacterNames[rank], 0};
}

Naming Stage(uint32_t m) {
  if (m >= 9) return {28, 2688, true, 2, m, 0};
  return {static_cast<int32_t>(19 + m), 2400 + 32 * m, true, 2, m, 0};
}

// The stored result of a naming: the kind's id base, the code's flag and the
// last code word.
void Finish(X86Context& ctx, uint32_t kind, uint32_t buffer, const Naming& n) {
  if (n.named) {
    guest::Call(ctx, sub_0004FCD0, {buffer, n.format, n.value, kNameWidth, n.flag, kNameSuffix});
  }
  const uint32_t base = kind == 3 ? n.base + 64 : n.base;
  guest::Write32(kIdBases + 4 * kind, base);
  guest::Write8(kNamedFlags + static_cast<uint32_t>(n.code), 1);
  guest::Write32(kLastCode, static_cast<uint32_t>(n.code));
  ctx.eax = 1;
}

}  // namespace

// eax = number, edi = kind, ecx = 256-byte name buffer -> 1.
GUEST_FUNCTION(000C1B30) {
  const uint32_t number = ctx.eax, kind = ctx.edi, buffer = ctx.ecx;
  guest::Write32(kLastCode, 0xFFFFFFFF);
  guest::Write32(kBankNumbers + 4 * kind, number);
  Naming n{};
  if (kind >= kBankKinds) kKindCases.Trap(ctx, kind);
  switch (kKindCases.Case(kind)) {
    case 0:
      n = {0, 0, number == 0, 0, 0, 0};
      break;
    case 1:
      n = {1, 16, true, 4, 0, 1};
      break;
    case 2:
      n = {2, 192, number == 0, 4, 0, 0};
      break;
    case 3: {
      if (number - 1 >= 10) {
        n = Stage(9);
        break;
      }
      const int rank = kStageCases.Case(number - 1);
      if (rank == guest::JumpTable::kUnknown) kStageCases.Trap(ctx, number - 1);
      // The last two bodies in the code are stages 10 and 9.
      n = Stage(rank < 8 ? static_cast<uint32_t>(rank) + 1 : rank == 8 ? 10 : 9);
      break;
    }
    case 4: {
      if (number - 1 >= 17) {
        n = {7, 768, true, 1, 17, 0};
        break;
      }
      const int rank = kCharacterCases.Case(number - 1);
      if (rank == guest::JumpTable::kUnknown) kCharacterCases.Trap(ctx, number - 1);
      n = Character(static_cast<uint32_t>(rank));
      break;
    }
    default:
      kKindCases.Trap(ctx, kind);
  }
  Finish(ctx, kind, buffer, n);
  guest::Return(ctx);
}

// The code-18 case with the rest of the naming: edi = kind, ecx = buffer.
GUEST_FUNCTION(000C1E4E) {
  Finish(ctx, ctx.edi, ctx.ecx, Character(15));
  guest::Return(ctx);
}
