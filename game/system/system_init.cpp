// SystemInit and GameHalt. The console-library calls of the start-up (the
// controller set-up, the Direct3D device, surfaces, clear, present and state
// setters) go to the runtime's stand-ins at the library's addresses.
#include "game/files/files.h"
#include "game/heap/game_memory_block.h"
#include "game/pads/vibration.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/system/startup_service.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/settings.h"
#include "runtime/hle/xapi/sync_objects.h"

using namespace game::system;
using game::render_device::Locals;

namespace {

constexpr auto kStd = guest::Convention::kStdcall;

constexpr uint32_t kControllerInit = 0x13A410;  // stdcall (0, 0)
constexpr uint32_t kCreateDevice = 0xF0390;   // stdcall (adapter, type, window, flags, params, out)
constexpr uint32_t kGetBackBuffer = 0xEB180;  // stdcall (index) -> surface
constexpr uint32_t kGetRenderTarget = 0xEB1D0;  // stdcall () -> surface
constexpr uint32_t kGetDepthSurface = 0xEB1F0;  // stdcall () -> surface
constexpr uint32_t kClear = 0xEAAC0;            // stdcall (count, rects, flags, colour, z, stencil)
constexpr uint32_t kPresent = 0xEF4D0;          // stdcall (flags)
constexpr uint32_t kSetMaterial = 0xEAFD0;      // stdcall (material)
constexpr uint32_t kSetState143 = 0xEE5C0;      // stdcall (value)
constexpr uint32_t kSetState137 = 0xED970;      // stdcall (value)
constexpr uint32_t kSetState139 = 0xED850;      // stdcall (value)
constexpr uint32_t kSetState159 = 0xED6F0;      // stdcall (value)
constexpr uint32_t kMaterialBytes = 68;
constexpr uint32_t kClearAll = 0xF3;

// Device words of the graphics library.
constexpr uint32_t kFirstStagePair = 0xFA410;
constexpr uint32_t kStartupStagePair = 0xFA490;

void Or(uint32_t address, uint32_t bits) {
  guest::Write32(address, guest::Read32(address) | bits);
}

void Method(X86Context& ctx, uint32_t method, uint32_t value) {
  guest::CallAddress(ctx, kWriteMethod, {}, {.ecx = method, .edx = value});
}

void Clear(X86Context& ctx) {
  guest::CallAddress(ctx, kClear, {0, 0, kClearAll, 0, guest::F(1.0f), 0}, {}, kStd);
}

}  // namespace

GUEST_FUNCTION(00079500) {
  guest::Call(ctx, sub_00033AA0);
  guest::CallAddress(ctx, kControllerInit, {0, 0}, {}, kStd);
  guest::Call(ctx, sub_000DF691, {}, {}, kStd);
  guest::Call(ctx, sub_000DF648, {}, {}, kStd);

  guest::Fill(kPresentParameters, 0, kPresentParameterBytes);
  guest::Fill(kLibraryFlag, 0, 16);
  const uint32_t fields[][2] = {{0, 640}, {4, 480},   {8, 6},      {12, 2}, {20, 1},
                                {32, 1},  {36, 0x2A}, {40, 0x100}, {48, 1}};
  for (const auto& f : fields) guest::Write32(kPresentParameters + f[0], f[1]);
  guest::Write32(kLibraryFlag, guest::Call(ctx, sub_000F0440, {0}, {}, kStd));

  guest::CallAddress(ctx, kCreateDevice, {0, 1, 0, 0x40, kPresentParameters, kDevice}, {}, kStd);
  guest::Write32(kBackBuffer, guest::CallAddress(ctx, kGetBackBuffer, {0}, {}, kStd));
  guest::Write32(kRenderTarget, guest::CallAddress(ctx, kGetRenderTarget, {}, {}, kStd));
  guest::Write32(kDepthSurface, guest::CallAddress(ctx, kGetDepthSurface, {}, {}, kStd));
  Clear(ctx);
  guest::CallAddress(ctx, kPresent, {0}, {}, kStd);
  Clear(ctx);
  guest::Call(ctx, sub_000DCE50);

  {
    Locals locals(ctx, kMaterialBytes);
    const uint32_t material = locals.at(0);
    const float values[17] = {1.0f,  1.0f,  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.34f,
                              0.24f, 0.22f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 16.0f};
    for (uint32_t i = 0; i < 17; ++i) guest::WriteF32(material + 4 * i, values[i]);
    guest::CallAddress(ctx, kSetMaterial, {material}, {}, kStd);
  }
  guest::CallAddress(ctx, kSetState143, {1}, {}, kStd);

  Method(ctx, 0x40354, 0x203);
  guest::Write32(0xFA634, 0x203);
  Method(ctx, 0x4035C, 1);
  guest::Write32(0xFA650, 1);
  Method(ctx, 0x40310, 0);
  for (uint32_t word : {0xFA654u, 0xFA6ECu, 0xFA6F0u}) guest::Write32(word, 0);
  Or(kStateFlags, 0x3000);

  guest::CallAddress(ctx, kSetState137, {0}, {}, kStd);
  guest::Write32(0xFA6E8, 0);
  guest::Write32(0xFA71C, 0);
  Or(kStateFlags, 0x1200);
  guest::CallAddress(ctx, kSetState139, {0x1B02}, {}, kStd);
  for (uint32_t word : {0xFA6C0u, 0xFA6C4u, 0xFA6D4u}) guest::Write32(word, 0);
  Or(kStateFlags, 0x2000);
  guest::CallAddress(ctx, kSetState159, {0}, {}, kStd);

  // The first texture-stage pair; the start-up stretch does the others, the
  // blend defaults and the service thread.
  guest::Write32(kFirstStagePair - 16, 1);
  guest::Write32(kFirstStagePair, 1);
  Or(kStateFlags, 0x800);
  ctx.ebp = 2;
  guest::Call(ctx, sub_000DC7C9, {},
              {.eax = kStartupStagePair, .ecx = guest::Read32(kStateFlags), .ebx = 1, .esi = 0});
  guest::Return(ctx);
}

// The halted game thread waits in the kernel for an event nothing signals;
// the window and the other threads go on until the player closes the
// program.
GUEST_FUNCTION(00079520) {
  guest::Call(ctx, sub_0007B600);
  guest::Call(ctx, sub_00026790, {0});
  guest::Call(ctx, sub_000267A0, {0});
  game::files::Diagnostic(ctx, {});
  guest::Call(ctx, sub_00026A00, {1});
  for (int i = 0; i < 2; ++i) {
    guest::Call(ctx, sub_00079220);
    guest::Call(ctx, sub_000C20E0);
  }
  game::files::Diagnostic(ctx, {0, 1, 0});
  const uint32_t never = guest::Call(ctx, sub_000DF6BA, {0, 1, 0, 0}, {}, kStd);
  for (;;) guest::Call(ctx, sub_000DF80F, {never, 0xFFFFFFFF}, {}, kStd);
}
