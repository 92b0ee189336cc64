// The host's sound device as the feeder uses it: one stereo stream of
// 32-bit float frames at kOutputRate, fed a block of kBlockFrames at a time.
// FAudio on Linux, XAudio2 on Windows (the same design: a mastering voice
// and one source voice).
#pragma once

#include <cstdint>

namespace audio {

class Device {
 public:
  // What the log calls the device's library ("FAudio", "XAudio2").
  static const char* const kName;

  Device() = default;
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Opens the device and its source voice; false when there is none.
  // `on_buffer_end(user)` runs on the device's own thread each time a block
  // has finished playing.
  bool Open(void (*on_buffer_end)(void* user), void* user);
  void Start();
  // Blocks submitted and not yet finished.
  uint32_t Queued();
  // Queues one block; it must stay as it is until it has finished.
  void Submit(const float* block);

 private:
  struct Voices;
  Voices* voices_ = nullptr;
};

}  // namespace audio
