// How the system library's stand-ins reach the kernel: the export is called
// by ordinal through its thunk, stdcall, on the caller's own guest stack, as
// the library's code would call it. The records such a call reads and writes
// (names, status blocks, time-outs) live on the guest stack below the
// caller's frame.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"

namespace xapi {

inline uint32_t CallKernel(X86Context& ctx, uint32_t ordinal,
                           std::initializer_list<uint32_t> args) {
  return guest::CallAddress(ctx, dispatch::kKernelThunkBase + 4 * ordinal, args, {},
                            guest::Convention::kStdcall);
}

// Zeroed room on the guest stack for the life of the object. Read the
// routine's own arguments before making one: it moves esp.
class StackRecords {
 public:
  StackRecords(X86Context& ctx, uint32_t size) : ctx_(ctx), saved_esp_(ctx.esp) {
    ctx.esp = (ctx.esp - size) & ~15u;
    base_ = ctx.esp;
    for (uint32_t i = 0; i < size; i += 4) guest::Write32(base_ + i, 0);
  }
  ~StackRecords() { ctx_.esp = saved_esp_; }
  StackRecords(const StackRecords&) = delete;
  StackRecords& operator=(const StackRecords&) = delete;

  uint32_t at(uint32_t offset) const { return base_ + offset; }

 private:
  X86Context& ctx_;
  uint32_t saved_esp_;
  uint32_t base_ = 0;
};

// Kernel ordinals the stand-ins call.
namespace ordinal {
constexpr uint32_t kNtClose = 187;
constexpr uint32_t kNtCreateEvent = 189;
constexpr uint32_t kNtCreateFile = 190;
constexpr uint32_t kNtQueryInformationFile = 211;
constexpr uint32_t kNtReadFile = 219;
constexpr uint32_t kNtWriteFile = 236;
constexpr uint32_t kNtFlushBuffersFile = 198;
constexpr uint32_t kNtOpenFile = 202;
constexpr uint32_t kNtDeleteFile = 195;
constexpr uint32_t kNtQueryDirectoryFile = 207;
constexpr uint32_t kNtQueryVolumeInformationFile = 218;
constexpr uint32_t kNtSetEvent = 225;
constexpr uint32_t kNtSetInformationFile = 226;
constexpr uint32_t kNtWaitForSingleObjectEx = 234;
constexpr uint32_t kKeQueryBasePriorityThread = 124;
constexpr uint32_t kKeSetBasePriorityThread = 143;
constexpr uint32_t kMmFreeContiguousMemory = 171;
constexpr uint32_t kObReferenceObjectByHandle = 246;
constexpr uint32_t kPsCreateSystemThreadEx = 255;
constexpr uint32_t kRtlNtStatusToDosError = 301;
}  // namespace ordinal

// A status the kernel reports as success or information rather than failure.
inline bool Succeeded(uint32_t status) {
  return static_cast<int32_t>(status) >= 0;
}

}  // namespace xapi
