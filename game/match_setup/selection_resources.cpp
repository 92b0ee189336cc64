// The selection screens' pictures and the script program that drives them,
// started when the set-up enters its selection phase.
#include "game/files/files.h"
#include "game/match_setup/stage_sequences.h"
#include "game/overlay/overlay.h"
#include "game/resources/resource_cache.h"
#include "game/script/runner.h"
#include "game/script/script.h"

namespace {

constexpr uint32_t kPackageLoad = 8192, kLoadFlags = 2048;
constexpr uint32_t kProgram = 0x14468C, kProgramPriority = 3;
constexpr uint32_t kHandedRegister = 2;

struct Picture {
  uint32_t name, texture;
};
struct Package {
  uint32_t file;
  Picture pictures[2];
  uint32_t count;
};
constexpr Package kPackages[] = {
    {0x1446CC, {{0x1446BC, 106}}, 1},
    {0x142B40, {{0x1446AC, 107}, {0x14469C, 105}}, 2},
};

}  // namespace

// (v): loads textures 105..107 and starts the screens' program with v in
// its first thread's r2. A failed load registers data 0; a program that
// does not start is handed nothing.
GUEST_FUNCTION(0005E5B0) {
  const uint32_t value = guest::Arg(ctx, 0);
  for (const Package& package : kPackages) {
    guest::Call(ctx, sub_00078350, {kPackageLoad});
    const uint32_t handle = guest::Call(ctx, sub_00077BF0, {package.file, 0});
    for (uint32_t i = 0; i < package.count; ++i) {
      const uint32_t data = guest::Call(ctx, sub_000759B0, {package.pictures[i].name, kLoadFlags});
      guest::Call(ctx, sub_000B2EA0, {data, package.pictures[i].texture});
    }
    guest::Call(ctx, sub_00077DE0, {handle});
    guest::Call(ctx, sub_00078350, {0});
  }
  const uint32_t task = guest::Call(ctx, sub_000DC4C0, {kProgram, kProgramPriority, 0});
  if (task != 0) {
    namespace gs = game::script;
    const uint32_t thread = gs::BankOf(task + gs::task::kEnvironment, 1);
    gs::R(thread, kHandedRegister) = value;
  }
  guest::Return(ctx);
}
