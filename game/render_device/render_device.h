// The game's renderer device layer: its wrappers of the guest Direct3D state,
// the render-state cache in front of them, the vertex-shader table, the
// frame clear and present with the display-buffer records, and the caches
// that other drawing code reads back (viewport, projection, colour registers).
#pragma once

#include <cstdint>

#include "game/engine/engine_start.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/d3d8/resource_hooks.h"

namespace game::render_device {

// ViewportCache: x, y, width, height as s32, then min and max depth as floats.
constexpr uint32_t kViewportCache = 0x9A4200;
// ProjectionCache: seven floats {kind (0.0 perspective, 1.0 ortho), four
// x/y terms, two z terms}.
constexpr uint32_t kProjectionCache = 0x9A4240;
constexpr uint32_t kProjectionCacheBytes = 28;
// ColourRegisterCache: two colours of four floats (registers 79 and 80).
constexpr uint32_t kColourCache = 0x9A4220;
constexpr uint32_t kColourRegister = 79;

// The device surface the depth read locks (stored by the system start-up).
constexpr uint32_t kDepthSurface = 0x9BED78;

// Device register numbers.
constexpr uint32_t kRegisterBias = 96;  // game register + 96 = device register
constexpr uint32_t kProjectionRegister = 184;

// Game-image floats.
constexpr uint32_t kZero = 0x13FC68;
constexpr uint32_t kHalf = 0x13FD00;
constexpr uint32_t kDegreesToTurn = 0x13FD04;
constexpr uint32_t kOne = 0x13FD18;
constexpr uint32_t kTwoTo32 = 0x13FD28;
constexpr uint32_t kMinusOne = 0x140AA8;  // the perspective w numerator and y flip
constexpr uint32_t kByteToUnit = 0x140ACC;
constexpr uint32_t kByteScale = 0x140BEC;

// The clear mode that ClearScreen stores and the frame code reads back.
using game::engine::kClearMode;

// RenderStateCache: the values last handed to each wrapper.
namespace cache {
constexpr uint32_t kAlphaWrite = 0x9A1FF4;  // bool
constexpr uint32_t kCullMode = 0x9A1FF8;
constexpr uint32_t kColourWrite = 0x9A1FFC;  // bool
constexpr uint32_t kAlphaRef = 0x9A1FFD;     // byte
constexpr uint32_t kDither = 0x9A1FFE;       // bool
constexpr uint32_t kBlendMode = 0x9A2000;
constexpr uint32_t kBlendLogic = 0x9A2004;
constexpr uint32_t kAlphaArg5 = 0x9A2008;     // byte
constexpr uint32_t kNoteByte = 0x9A2009;      // byte
constexpr uint32_t kState157Byte = 0x9A200A;  // byte
constexpr uint32_t kState157Value = 0x9A200C;
constexpr uint32_t kAlphaFunc = 0x9A2010;
constexpr uint32_t kDepthWrite = 0x9A2014;    // bool
constexpr uint32_t kState116Byte = 0x9A2015;  // byte
constexpr uint32_t kBlendSource = 0x9A2018;
constexpr uint32_t kAlphaArg4 = 0x9A201C;
constexpr uint32_t kNoteBit8 = 0x9A2020;     // bool
constexpr uint32_t kDepthEnable = 0x9A2021;  // bool
constexpr uint32_t kState116Value = 0x9A2024;
constexpr uint32_t kAlphaArg3 = 0x9A2028;
constexpr uint32_t kBlendDest = 0x9A202C;
constexpr uint32_t kDepthFunc = 0x9A2030;
constexpr uint32_t kNoteBit4 = 0x9A2048;  // bool
constexpr uint32_t kStageCounter = 0x9A204C;
constexpr uint32_t kShadow103 = 0x9A2118;
}  // namespace cache

// Display buffers and the present parameters.
namespace display {
constexpr uint32_t kParams = 0x9C3B60;  // 84-byte PresentParams block
constexpr uint32_t kParamsBytes = 84;
constexpr uint32_t kUnitBytes = 88;  // block, change flag and three bytes
constexpr uint32_t kOptionWord = kParams + 60;
constexpr uint32_t kChangeFlag = kParams + 84;
constexpr uint32_t kWidth = kParams + 4;          // u16
constexpr uint32_t kHeight = kParams + 6;         // u16
constexpr uint32_t kKeepViewport = kParams + 24;  // byte
constexpr uint32_t kRecords = 0x9C3BB8;           // three DisplayBufferRecords of 96 bytes
constexpr uint32_t kRecordBytes = 96;
constexpr uint32_t kRecordCount = 3;
constexpr uint32_t kReshow = 0x9C3CD8;
constexpr uint32_t kPending = 0x9C3CDC;  // 88-byte pending unit
constexpr uint32_t kBufferCount = 0x9C3D34;
constexpr uint32_t kCountChain = 0x9C3D38;
constexpr uint32_t kAdvanceChain = 0x9C3D3C;
constexpr uint32_t kExtraCleared = 0x9C3D40;
constexpr uint32_t kExtraArg = 0x9C3D44;
constexpr uint32_t kExtraCallback = 0x9C3D48;
constexpr uint32_t kRate = 0x9C3D4C;
constexpr uint32_t kFramesShown = 0x9C3D50;
constexpr uint32_t kSteps = 0x9A3528;
constexpr uint32_t kShownSteps = 0x9A352C;

// DisplayBufferRecord: +0 surface word, +4 state, +8 copy of the unit.
enum State : uint32_t {
  kNone = 0,
  kFree = 2,
  kFinished = 5,
  kQueued = 6,
  kShown = 7,
  kReshowing = 8
};
constexpr uint32_t kNoRecord = 0xFFFFFFFF;

inline uint32_t Record(uint32_t k) {
  return kRecords + kRecordBytes * k;
}
}  // namespace display

// Routines of other subsystems and of the graphics library not yet written,
// reached by guest address.
constexpr uint32_t kClear = 0xEAAC0;         // stdcall (count, rects, flags, colour, z, stencil)
constexpr uint32_t kPresent = 0xEF4D0;       // stdcall (flags) -> swap count
constexpr uint32_t kPushMaintain = 0xEF9C0;  // ecx device, one word popped
constexpr uint32_t kZeroRoutine = 0x5A940;   // () -> 0

}  // namespace game::render_device

// The graphics library's routines the wrappers call.
GUEST_DECLARE(000ED160);  // chip method: ecx method word, edx value
GUEST_DECLARE(000ED4E0);  // stdcall render state 138 (fog colour)
GUEST_DECLARE(000EE5C0);  // stdcall render state 143 (depth enable)
GUEST_DECLARE(000ED530);  // stdcall render state 147
GUEST_DECLARE(000ED7F0);  // stdcall render state 150
GUEST_DECLARE(000ED680);  // stdcall render state 157
GUEST_DECLARE(000ED850);  // stdcall render state 139
GUEST_DECLARE(000EC190);  // one constant register: ecx register, edx data
GUEST_DECLARE(000EC1F0);  // four constant registers: ecx register, edx data
GUEST_DECLARE(000EC380);  // constants: ecx register, edx data, stack word count (popped)
GUEST_DECLARE(000EC050);  // stdcall CreateVertexShader(declaration, program, handle out, usage)
GUEST_DECLARE(000EC780);  // stdcall SetVertexShader(handle)
GUEST_DECLARE(000EC530);  // stdcall SetShaderConstantMode(mode)
GUEST_DECLARE(000EB210);  // stdcall SetViewport(record)
GUEST_DECLARE(000EC3C0);  // stdcall SetStreamSource(stream, buffer, stride)
GUEST_DECLARE(000F0040);  // stdcall LockRect(surface, locked out, rect, flags)

// Viewport, projection and point projection.
GUEST_DECLARE(00034D10);  // (x, y, w, h, minZ, maxZ): ViewportCache
GUEST_DECLARE(00034D60);  // (out): the ProjectionCache
GUEST_DECLARE(00034D80);  // (out) -> out: six viewport floats
GUEST_DECLARE(000352E0);  // (matrix 4x4, kind): ProjectionCache and registers 184..187
GUEST_DECLARE(000351B0);  // (x, y, z, matrix, projection, viewport, outX, outY, outZ) -> outZ
GUEST_DECLARE(00035940);  // (x, y, out) -> out: depth at (x, y)
// Constants.
GUEST_DECLARE(00035360);  // (data, game register): three registers
GUEST_DECLARE(000356B0);  // (data, device register): three registers
GUEST_DECLARE(00035670);  // (data, game register, shape)
GUEST_DECLARE(00035750);  // (mode, colour): ColourRegisterCache
// Render state.
GUEST_DECLARE(000353B0);  // (alpha write)
GUEST_DECLARE(000353E0);  // (colour write)
GUEST_DECLARE(00035410);  // (mode, source, destination, logic)
GUEST_DECLARE(000354A0);  // (enable, function, write)
GUEST_DECLARE(000354E0);  // (function, reference, a3, a4, a5)
GUEST_DECLARE(00035530);  // (value): render state 147
GUEST_DECLARE(00035540);  // (mode, a, b, -, -, colour): fog
GUEST_DECLARE(00035380);  // (value)
GUEST_DECLARE(000356C0);  // (byte, value): render state 157
GUEST_DECLARE(000356F0);  // (byte, value)
GUEST_DECLARE(00035730);  // (dither)
// Light constant blocks.
GUEST_DECLARE(000350E0);  // (block, x, y, z)
GUEST_DECLARE(00035100);  // (block, x, y, z)
GUEST_DECLARE(00035130);  // (block, colour)
GUEST_DECLARE(00034E00);  // (block, a, b, c, d, e, f)
GUEST_DECLARE(00034E40);  // (block, angle, kind)
GUEST_DECLARE(00035010);  // (block, range, falloff, mode)
GUEST_DECLARE(000351A0);  // (value) -> value

// The render-state cache.
GUEST_DECLARE(0001F570);  // (byte, value)
GUEST_DECLARE(0001F5B0);  // (cull mode)
GUEST_DECLARE(0001F5D0);  // (mode, source, destination, logic)
GUEST_DECLARE(0001F630);  // (enable, function, write)
GUEST_DECLARE(0001F6A0);  // (byte, value)
GUEST_DECLARE(0001F6E0);  // (function, reference, a3, a4, a5)
GUEST_DECLARE(0001F760);  // (colour write)
GUEST_DECLARE(0001F790);  // (alpha write)
GUEST_DECLARE(000203C0);  // (value)
GUEST_DECLARE(0001F7C0);  // invalidates the one-value entries
GUEST_DECLARE(0001F7E0);  // forwards to 0001C810
GUEST_DECLARE(0001F7F0);  // invalidates the draw-state entries
GUEST_DECLARE(0001C810);  // mesh scratch words cleared
GUEST_DECLARE(0001F860);  // HandlerBroadcast(mask)
GUEST_DECLARE(0001FAC0);  // (set-up flags, DrawStateRecord or 0)
GUEST_DECLARE(00020400);  // -> stage counter
GUEST_DECLARE(000203F0);  // stage counter = 0
GUEST_DECLARE(000205B0);  // -> slot of the counter, counter + 1
GUEST_DECLARE(00020410);  // (position) -> stage slot
GUEST_DECLARE(000204C0);  // serves the pending records
GUEST_DECLARE(00020580);  // clears the pending words
GUEST_DECLARE(00020587);  // eax first address: clears pending words from there
GUEST_DECLARE(000203E0);  // clears 0x9A20E4
GUEST_DECLARE(0001FFA0);  // registers the three render pools
GUEST_DECLARE(0001FFD0);
GUEST_DECLARE(0001FFE0);
GUEST_DECLARE(0001FFF0);

// The node base class.
GUEST_DECLARE(0001C570);  // registers NodeBaseClass -> RegisterClass's result

// The vertex-shader table.
GUEST_DECLARE(000DCE50);  // creates the shaders, fills the constant block
GUEST_DECLARE(000DCE30);  // (index) -> SetVertexShader's result
GUEST_DECLARE(000DCD60);  // (viewport, z scale, x bias, y bias): registers 188, 189
GUEST_DECLARE(000DC940);  // clears registers 34..63 and 79..82

// Frame clear, device set-up and present.
GUEST_DECLARE(00016C50);  // ClearScreen(mode)
GUEST_DECLARE(00016C80);  // FrameStateReset()
GUEST_DECLARE(00026C70);  // GfxDeviceInit(block, surface 0, 1, 2)
GUEST_DECLARE(00026C60);  // PresentFrame() -> swap count
GUEST_DECLARE(000269E0);  // (60-byte block)
GUEST_DECLARE(00026A00);  // (option) -> option
GUEST_DECLARE(00026790);  // (routine) -> previous frame-count chain
GUEST_DECLARE(000267A0);  // (routine) -> previous advance chain
GUEST_DECLARE(000267B0);  // runs the extra callback
GUEST_DECLARE(000267D0);  // (block, surface, kind)
GUEST_DECLARE(00026770);  // edx state -> eax index or -1, ecx state word
GUEST_DECLARE(00026A20);  // frame-count step
GUEST_DECLARE(00026B70);  // advance step
GUEST_DECLARE(000266C0);  // (mask) -> set bits
GUEST_DECLARE(000266F0);  // (index) -> case value
