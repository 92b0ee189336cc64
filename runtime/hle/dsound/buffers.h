// Sound buffers: creation and replacing a buffer's data.
#pragma once

#include <cstdint>

#include "runtime/hle/dsound/voice.h"

namespace dsound {

// Creates a buffer voice from a BufferDescription {u32, u32 flags, u32 bytes,
// u32 format, u32 mix bins} and writes its object to the word at `out`.
void NewBuffer(uint32_t description, uint32_t out);
// Points the buffer at `size` bytes at `data` (a new zeroed block of the
// runtime's own when `data` is 0) and rewinds its regions. Bytes that are
// not all guest memory are refused: the buffer keeps no data (it plays
// silence) and the answer is false.
bool SetBufferData(Voice& voice, uint32_t data, uint32_t size);
// The contiguous block the runtime gives a buffer: zeroed guest memory.
uint32_t AllocBufferData(uint32_t size);

}  // namespace dsound
