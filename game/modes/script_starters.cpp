// The two script-program starters: each loads the textures its program
// draws from the resource file the image names, then starts the program as
// a task and hands it the value.
#include <initializer_list>

#include "game/files/files.h"
#include "game/modes/modes.h"
#include "game/overlay/overlay.h"
#include "game/resources/resource_cache.h"
#include "game/script/runner.h"
#include "runtime/cpu/guest_call.h"

using namespace game::modes;

namespace {

constexpr uint32_t kLoadOption = 8192;
constexpr uint32_t kTextureFile = 0x142B40;
constexpr uint32_t kTextureFlags = 2048;
constexpr uint32_t kScriptValue = 104;  // in the record the program's data points to at +24

struct Texture {
  uint32_t name;
  uint32_t id;
};

void StartScriptProgram(X86Context& ctx, std::initializer_list<Texture> textures, uint32_t program,
                        uint32_t value) {
  guest::Call(ctx, sub_00078350, {kLoadOption});
  const uint32_t handle = guest::Call(ctx, sub_00077BF0, {kTextureFile, 0});
  for (const Texture& t : textures) {
    const uint32_t data = guest::Call(ctx, sub_000759B0, {t.name, kTextureFlags});
    guest::Call(ctx, sub_000B2EA0, {data, t.id});
  }
  guest::Call(ctx, sub_00077DE0, {handle});
  guest::Call(ctx, sub_00078350, {0});
  const uint32_t task = guest::Call(ctx, sub_000DC4C0, {program, kModeTaskPriority, 0});
  if (task != 0) guest::Write32(guest::Read32(task + 24) + kScriptValue, value);
}

}  // namespace

GUEST_FUNCTION(0007DB70) {
  StartScriptProgram(ctx, {{0x147578, 111}, {0x14469C, 105}}, 0x14756C, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(0007D600) {
  StartScriptProgram(ctx, {{0x142B30, 110}}, 0x145524, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
