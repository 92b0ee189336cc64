// The storage-unit table, the SaveImage routines and the free-space query as
// the test set them (StorageStandIns, SaveImageRoutines, FreeBlocksRoutine),
// or the real ones when it set none.
#include "game/match_setup/save_image.h"
#include "game/save_storage/save_storage.h"
#include "tests/game-save-dialogs/storage_fake.h"

using save_dialogs_test::FreeBlocksRoutine;
using save_dialogs_test::SaveImageRoutines;
using save_dialogs_test::StorageStandIns;

// Routes calls to the storage and save-image routines either to a function the test has set or to
// the real `__imp__` routine. The choice is made anew at each call, so a test can change it at any
// time without relinking. The storage routines look up their own address in StorageStandIns, while
// the others test a single function pointer. A replacement takes over the whole call, including
// the guest return and any result in eax.
#define STORAGE_STAND_IN(ADDR)                                       \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) {       \
    const auto it = StorageStandIns().find(&sub_##ADDR);             \
    if (it != StorageStandIns().end()) return it->second(ctx, base); \
    __imp__sub_##ADDR(ctx, base);                                    \
  }

// An entry in StorageStandIns takes effect here only for a routine on this list.
STORAGE_STAND_IN(000BF010)
STORAGE_STAND_IN(000BF0B0)
STORAGE_STAND_IN(000BF0F0)
STORAGE_STAND_IN(000BF110)
STORAGE_STAND_IN(000BF130)
STORAGE_STAND_IN(000BF150)
STORAGE_STAND_IN(000BF160)
STORAGE_STAND_IN(000BF170)
STORAGE_STAND_IN(000BF180)
STORAGE_STAND_IN(000BF190)
STORAGE_STAND_IN(000BF2A0)
STORAGE_STAND_IN(000BF3B0)
STORAGE_STAND_IN(000BF440)
STORAGE_STAND_IN(000BF540)
STORAGE_STAND_IN(000BF610)
STORAGE_STAND_IN(000BF6E0)
STORAGE_STAND_IN(000BF770)
STORAGE_STAND_IN(000BF7F0)
STORAGE_STAND_IN(000BF930)
STORAGE_STAND_IN(000BFA30)
STORAGE_STAND_IN(000BFAA0)
STORAGE_STAND_IN(000BFB30)
STORAGE_STAND_IN(000BFD10)
STORAGE_STAND_IN(000BFD90)
STORAGE_STAND_IN(000BFDF0)

extern "C" void sub_0003BB20(X86Context& ctx, uint8_t* base) {
  // Null means not set, and the three pointers are independent, so a test can replace one routine
  // and keep the others real.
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
