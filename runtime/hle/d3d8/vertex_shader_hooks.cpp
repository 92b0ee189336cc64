// Vertex shaders: creation from the game's declaration and program tokens,
// binding by handle, and the constant registers. Program handles are the
// address of a zeroed 16-byte guest block OR 1, so they never collide with a
// flexible-vertex-format code (bit 0 clear) and stay unique for the run.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/declarations/declaration.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/register_args.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/memory.h"

// Register-argument routines: register in ecx, data address in edx, and for
// the last a count of 32-bit words on the stack.
struct hle_abi_D3DDevice_SetVertexShaderConstant1 {
  uint32_t reg, data;
};
struct hle_abi_D3DDevice_SetVertexShaderConstant4 {
  uint32_t reg, data;
};
struct hle_abi_D3DDevice_SetVertexShaderConstantNotInline {
  uint32_t reg, data, words;
};

namespace d3d {

namespace {

using namespace guest_data;

constexpr size_t kMaxDeclarationTokens = 1024;
constexpr uint32_t kProgramHandleBit = 1;
constexpr uint32_t kWordsPerInstruction = 4;
constexpr uint32_t kHandleBlock = 16;
constexpr uint32_t kLastConstant = gpu::kConstants - 1;

// Counters of the diagnostic lines, each written for the first few calls only.
std::atomic<uint32_t> g_created{0};
std::atomic<uint32_t> g_unknown{0};
std::atomic<uint32_t> g_loads{0};
std::atomic<uint32_t> g_selects{0};

using logx::FirstFew;

void ReadDeclaration(uint32_t address, std::vector<uint32_t>& tokens) {
  while (tokens.size() < kMaxDeclarationTokens) {
    const uint64_t length = 4 * uint64_t{tokens.size() + 1};
    if (!guest::CheckRange(address, length, "d3d: vertex declaration")) return;
    const uint32_t token = guest::Read32(static_cast<uint32_t>(address + length - 4));
    tokens.push_back(token);
    if (token == gpu::kDeclarationEnd) return;
  }
}

void ReadProgram(uint32_t address, gpu::VertexShader& shader) {
  if (!guest::CheckRange(address, 4, "d3d: vertex program")) return;
  const uint32_t header = guest::Read32(address);
  const uint32_t words = kWordsPerInstruction * (header >> 16);
  if (!guest::CheckRange(address, 4 + 4 * uint64_t{words}, "d3d: vertex program")) return;
  shader.type = header & 0xFFFF;
  shader.program.resize(words);
  // An empty program has no storage to copy into.
  if (words != 0) guest::ReadBytes(address + 4, shader.program.data(), 4 * size_t{words});
}

// Stores `count` constant registers from `reg` on; nothing when the data would
// run past the guest window.
void StoreConstants(uint32_t reg, uint32_t data, uint32_t count) {
  if (!guest::CheckRange(data, 16 * uint64_t{count}, "d3d: vertex constants")) return;
  for (uint32_t i = 0; i < count; ++i) {
    g_state.constants[reg + i] = guest::Read<gpu::Vec4>(data + 16 * i);
  }
}

}  // namespace

void hle_D3DDevice_CreateVertexShader(uint32_t declaration, uint32_t program, uint32_t out_handle) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  auto shader = std::make_shared<gpu::VertexShader>();
  if (declaration != 0) ReadDeclaration(declaration, shader->declaration);
  if (program != 0) ReadProgram(program, *shader);
  gpu::ParseDeclaration(*shader);
  if (!guest::CheckRange(out_handle, 4, "d3d: vertex shader handle")) return;
  // The block comes zeroed; its address makes the handle unique for the run.
  const uint32_t block = mem::AllocSystem(kHandleBlock, kHandleBlock);
  if (block == 0) {
    // Handle 0 is a format code without data: the game's draws with it draw nothing.
    logx::Write(logx::kError, "d3d: no guest memory for a vertex shader handle");
    guest::Write32(out_handle, 0);
    return;
  }
  shader->handle = block | kProgramHandleBit;
  g_vs[shader->handle] = shader;
  guest::Write32(out_handle, shader->handle);
  if (FirstFew(g_created, 64)) {
    logx::Write(logx::kTrace, "d3d: vertex shader %08X, %zu decl tokens, %zu instructions, type %X",
                shader->handle, shader->declaration.size(),
                shader->program.size() / kWordsPerInstruction, shader->type);
  }
}

void hle_D3DDevice_SetVertexShader(uint32_t handle) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_state.vs_handle = handle;
  g_state.vs.reset();
  // A flexible-vertex-format code: draws build the layout from the code.
  if (!(handle & kProgramHandleBit)) return;
  guest::Write32(kVertexProgram, handle & ~kProgramHandleBit);
  const auto found = g_vs.find(handle);
  if (found == g_vs.end()) {
    if (FirstFew(g_unknown, 8)) {
      logx::Write(logx::kTrace, "d3d: SetVertexShader with unknown handle %08X", handle);
    }
    return;
  }
  g_state.vs = found->second;
  for (const gpu::DeclaredConstant& c : g_state.vs->constants) {
    if (c.reg <= kLastConstant) g_state.constants[c.reg] = c.value;
  }
  ++g_state.constants_epoch;
}

void hle_D3DDevice_SetVertexShaderConstant1(
    const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstant1>& args) {
  if (args.reg > kLastConstant) return;
  StoreConstants(args.reg, args.data, 1);
  ++g_state.constants_epoch;
}

void hle_D3DDevice_SetVertexShaderConstant4(
    const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstant4>& args) {
  const uint32_t reg = args.reg;
  if (reg <= kLastConstant) StoreConstants(reg, args.data, std::min(4u, gpu::kConstants - reg));
  ++g_state.constants_epoch;
}

void hle_D3DDevice_SetVertexShaderConstantNotInline(
    const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstantNotInline>& args) {
  const uint32_t reg = args.reg;
  if (reg <= kLastConstant && args.words >= 4) {
    StoreConstants(reg, args.data, std::min(args.words / 4, gpu::kConstants - reg));
  }
  ++g_state.constants_epoch;
}

void hle_D3DDevice_LoadVertexShader(uint32_t handle, uint32_t address) {
  if (FirstFew(g_loads, 4)) {
    logx::Write(logx::kTrace, "d3d: LoadVertexShader %08X at %u is not supported", handle, address);
  }
}

void hle_D3DDevice_SelectVertexShader(uint32_t handle, uint32_t address) {
  if (FirstFew(g_selects, 4)) {
    logx::Write(logx::kTrace, "d3d: SelectVertexShader %08X at %u is not supported", handle,
                address);
  }
}

}  // namespace d3d

GUEST_REPLACEMENT(000EC050) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_CreateVertexShader(args[0], args[1], args[2]);
  kernel::ReturnStdcall(ctx, 4, 0);
}

GUEST_REPLACEMENT(000EC780) {
  d3d::hle_D3DDevice_SetVertexShader(kernel::Args(ctx)[0]);
  kernel::ReturnStdcall(ctx, 1, 0);
}

GUEST_REPLACEMENT(000EC190) {
  const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstant1> args(ctx);
  d3d::hle_D3DDevice_SetVertexShaderConstant1(args);
  kernel::ReturnStdcall(ctx, args.kStackSlots, 0);
}

GUEST_REPLACEMENT(000EC1F0) {
  const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstant4> args(ctx);
  d3d::hle_D3DDevice_SetVertexShaderConstant4(args);
  kernel::ReturnStdcall(ctx, args.kStackSlots, 0);
}

GUEST_REPLACEMENT(000EC2A0) {
  const hle::Args<hle_abi_D3DDevice_SetVertexShaderConstantNotInline> args(ctx);
  d3d::hle_D3DDevice_SetVertexShaderConstantNotInline(args);
  kernel::ReturnStdcall(ctx, args.kStackSlots, 0);
}

GUEST_REPLACEMENT(000EC450) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_LoadVertexShader(args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}

GUEST_REPLACEMENT(000EC4B0) {
  const kernel::Args args(ctx);
  d3d::hle_D3DDevice_SelectVertexShader(args[0], args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}
