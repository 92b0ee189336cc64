// The graphics headers' helpers that fill the 12-byte resource header of a
// vertex or index buffer whose data the game keeps in its own loaded memory:
// {Common, Data, Lock}. Both are stdcall. A vertex buffer's Data is left 0
// for the resource registration to add the data address to; an index
// buffer's Data is the index data itself (indices are read by the CPU).
#include "runtime/hle/xgraphics/resource_headers.h"

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/args.h"

namespace {
constexpr uint32_t kVertexBufferCommon = 1;
constexpr uint32_t kIndexBufferCommon = 0x10001;

void Fill(uint32_t header, uint32_t common, uint32_t data) {
  guest::Write32(header, common);
  guest::Write32(header + 4, data);
  guest::Write32(header + 8, 0);
}
}  // namespace

// (header)
GUEST_REPLACEMENT(000FCAD0) {
  const kernel::Args args(ctx);
  Fill(args[0], kVertexBufferCommon, 0);
  kernel::ReturnStdcall(ctx, 1, 0);
}

// (header, index data)
GUEST_REPLACEMENT(000FCAE8) {
  const kernel::Args args(ctx);
  Fill(args[0], kIndexBufferCommon, args[1]);
  kernel::ReturnStdcall(ctx, 2, 0);
}
