// The SaveImage routines and the free-space query as the test set them
// (SaveImageRoutines, FreeBlocksRoutine), or the real ones when it set none.
#include "game/match_setup/save_image.h"
#include "game/save_storage/save_storage.h"
#include "tests/game-save-dialogs/storage_fake.h"

using save_dialogs_test::FreeBlocksRoutine;
using save_dialogs_test::SaveImageRoutines;

extern "C" void sub_0003BB20(X86Context& ctx, uint8_t* base) {
  if (X86Function f = SaveImageRoutines().snapshot) return f(ctx, base);
  __imp__sub_0003BB20(ctx, base);
}
extern "C" void sub_0003BC40(X86Context& ctx, uint8_t* base) {
  if (X86Function f = SaveImageRoutines().restore) return f(ctx, base);
  __imp__sub_0003BC40(ctx, base);
}
extern "C" void sub_0003B7B0(X86Context& ctx, uint8_t* base) {
  if (X86Function f = SaveImageRoutines().saved) return f(ctx, base);
  __imp__sub_0003B7B0(ctx, base);
}
extern "C" void sub_000344A0(X86Context& ctx, uint8_t* base) {
  if (X86Function f = FreeBlocksRoutine()) return f(ctx, base);
  __imp__sub_000344A0(ctx, base);
}
