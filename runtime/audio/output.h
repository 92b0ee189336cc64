// The host sound device: one feeder thread keeps the device's source voice
// supplied with 20 ms blocks of 48000 Hz stereo float frames that a mixing
// function fills. The feeder is the only caller of the mixing function.
#pragma once

#include <cstdint>
#include <functional>

namespace audio {

constexpr uint32_t kOutputRate = 48000;
constexpr uint32_t kBlockFrames = 960;  // 20 ms
// Blocks kept queued ahead of the device, and the ring they are cut from: a
// slot is refilled only after eleven later blocks were submitted, so the one
// being played is never overwritten.
constexpr uint32_t kQueuedBlocks = 6;
constexpr uint32_t kRingBlocks = 12;

// Fills out[0 .. 2n) with n interleaved stereo frames.
using MixFunction = std::function<void(float* out, uint32_t frames)>;

// Starts the feeder thread with its own copy of `mix` and returns at once.
// Without a usable device it logs "audio: FAudio unavailable, no sound"
// ("XAudio2" on Windows) and
// keeps calling `mix` every 20 ms, dropping the blocks, so that everything
// that waits on mixing progress (stream packets) still advances. Once the
// process runs its exit handlers, `mix` is never called again.
void StartOutput(MixFunction mix);

// Blocks the device reported finished since the process started.
uint64_t BuffersEnded();

}  // namespace audio
