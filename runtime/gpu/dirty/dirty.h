// Dirty epochs: the one place where the guest side records that the processor
// may have written the texels of a resource, and where the renderers ask
// whether that has happened since they last looked.
//
// The epoch is one process-wide 64-bit counter; a mark advances it and stores
// the new value under the resource's texel address (its whole data, not a byte
// range). A consumer keeps the epoch it last acted on (0 for a new cache entry)
// and treats a larger DirtyEpoch as "the processor may have written it since".
// Marks come from guest threads and the render thread, reads from the render
// thread; a shared mutex guards the map, so readers never see it half-updated.
#pragma once

#include <cstdint>

namespace gpu {

// `resource` is the guest address of a resource header; its data word names
// the texels. 0 does nothing. The first mark in a process records 2.
void MarkDirty(unsigned resource);

// The epoch of the latest mark of guest virtual texel address `data`; 0 when
// it was never marked.
uint64_t DirtyEpoch(unsigned data);

}  // namespace gpu
