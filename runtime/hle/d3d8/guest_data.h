// The guest Direct3D library's own data that its translated code reads
// directly, so the replacements keep it in step with the captured state.
// Every value is a little-endian 32-bit word unless stated.
#pragma once

#include <cstdint>

namespace d3d::guest_data {

// The library's pointer to its device object, and the device object itself
// (8256 bytes, cleared at device creation).
constexpr uint32_t kDevicePointer = 0xFA7E8;
constexpr uint32_t kDevice = 0xFA7F0;
constexpr uint32_t kDeviceSize = 8256;

// Fields of the device object.
constexpr uint32_t kPushPut = kDevice + 0x0;    // where the next chip command goes
constexpr uint32_t kPushLimit = kDevice + 0x4;  // start + size - 0x10000
constexpr uint32_t kDeviceFlags = kDevice + 0x8;
constexpr uint32_t kBaseVertex = kDevice + 0x1C;
constexpr uint32_t kVertexProgram = kDevice + 0x37C;  // program handle, bit 0 cleared
constexpr uint32_t kIndexBuffer = kDevice + 0x388;
constexpr uint32_t kDepthScale = kDevice + 0x508;  // float
constexpr uint32_t kTransforms = kDevice + 0x810;  // ten 64-byte matrices by guest type
constexpr uint32_t kViewport = kDevice + 0xA90;    // x, y, width, height, min_z, max_z
constexpr uint32_t kTextures = kDevice + 0xB38;    // four resources by stage
constexpr uint32_t kPalettes = kDevice + 0xB48;    // four resources by stage
constexpr uint32_t kRenderTarget = kDevice + 0x15B4;
constexpr uint32_t kDepthSurface = kDevice + 0x15B8;
constexpr uint32_t kSwapCount = kDevice + 0x2018;

// The library's global tables.
constexpr uint32_t kIndexData = 0xFA344;  // data word of the current index buffer
constexpr uint32_t kDirtyFlags = 0xFA348;
constexpr uint32_t kTextureDirty = 0x4800;   // what binding a texture ORs into kDirtyFlags
constexpr uint32_t kStageShadow = 0xFA350;   // + 128 stage + 4 state
constexpr uint32_t kRenderShadow = 0xFA550;  // + 4 state, states 0 to 165
constexpr uint32_t kStreamTable = 0xF9438;   // + 12 stream: +0 stride, +8 vertex buffer
constexpr uint32_t kStreamEntry = 12;
constexpr uint32_t kStreamBufferField = 8;
// The chip method of each render state below 92 (part of the game image).
constexpr uint32_t kRenderStateMethods = 0x13FA30;
// Render states below this index are the ones that table maps.
constexpr uint32_t kMethodMappedStates = 92;

inline uint32_t RenderShadow(uint32_t state) {
  return kRenderShadow + 4 * state;
}
inline uint32_t StageShadow(uint32_t stage, uint32_t state) {
  return kStageShadow + 128 * stage + 4 * state;
}

}  // namespace d3d::guest_data
