/*
 * Creates buffer voices and replaces the sample data they play. NewBuffer allocates a guest object
 * whose address is the key of its Voice in g_voices; SetBufferData later changes the bytes behind
 * such a voice. voice.data is the block being played, while voice.owned_data is set only for a
 * block allocated here and so decides what may be freed. NewBuffer takes g_lock itself, but
 * SetBufferData takes no lock and relies on its caller holding it.
 */
#include "runtime/hle/dsound/buffers.h"

#include <atomic>
#include <mutex>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/dsound/completion.h"
#include "runtime/hle/dsound/state.h"
#include "runtime/hle/dsound/voice_setup.h"
#include "runtime/kernel/memory.h"

namespace dsound {

namespace {
constexpr uint32_t kBufferObjectSize = 64;
std::atomic<uint32_t> g_new_buffer_reports{0};
std::atomic<uint32_t> g_unreadable_reports{0};
}  // namespace

uint32_t AllocBufferData(uint32_t size) {
  return mem::AllocContiguous(size, 0, 0xFFFFFFFF, 4);
}

void NewBuffer(uint32_t description, uint32_t out) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Start();
  const uint32_t object = mem::AllocSystem(kBufferObjectSize, 16);
  if (object == 0) {
    // Nothing is returned, so a 0 object is the only sign of failure the caller gets.
    guest::Write32(out, 0);
    return;
  }
  guest::Fill(object, 0, kBufferObjectSize);
  Voice& voice = g_voices[object];
  voice.object = object;
  const uint32_t flags = guest::Read32(description + 4);
  const uint32_t bytes = guest::Read32(description + 8);
  if (const uint32_t format = guest::Read32(description + 12)) ReadFormat(voice, format);
  ReadMixBins(voice, guest::Read32(description + 16));
  ApplyCreationFlags(voice, flags);
  if (bytes != 0) {
    voice.owned_data = voice.data = AllocBufferData(bytes);
    voice.data_bytes = voice.loop_bytes = voice.play_bytes = bytes;
  }
  guest::Write32(out, object);
  if (logx::FirstFew(g_new_buffer_reports, 16)) {
    logx::Write(logx::kTrace, "dsound: NewBuffer obj=%08X bytes=%u tag=%u rate=%u ch=%u flags=%08X",
                object, bytes, voice.format_tag, voice.sample_rate, voice.channels, flags);
  }
}

bool SetBufferData(Voice& voice, uint32_t data, uint32_t size) {
  // The mixer reads a buffer's bytes on its own thread, with no check per
  // sample: bytes the game points at outside its memory (a sound bank's
  // entry read past the bank's end gives such an address) would stop the
  // whole program there.
  const bool readable = data == 0 || mem::IsRangeCommitted(data, size);
  if (!readable) {
    if (logx::FirstFew(g_unreadable_reports, 8)) {
      logx::Write(logx::kError,
                  "dsound: buffer %08X: data %08X+%u is not guest memory; it stays silent",
                  voice.object, data, size);
    }
    // Clearing both makes the code below free an owned block and, with size 0, allocate no new
    // one.
    data = size = 0;
  }
  if (data != voice.data || size != voice.data_bytes) {
    // A game that passes the runtime's own block back keeps it; freeing it here would leave
    // voice.data pointing at released memory.
    if (voice.owned_data != 0 && voice.owned_data != data) {
      mem::FreeContiguous(voice.owned_data);
      voice.owned_data = 0;
    }
    voice.data = data;
    if (data == 0 && size != 0) voice.owned_data = voice.data = AllocBufferData(size);
    voice.data_bytes = size;
  }
  // The rewind happens even when block and size are unchanged, so setting the same data again
  // restarts it.
  voice.position = 0;
  voice.loop_start = voice.play_start = 0;
  voice.loop_bytes = voice.play_bytes = size;
  ResetDecodeCache(voice);
  return readable;
}

}  // namespace dsound
