// What the sound tests share: guest records written into scratch memory and
// voices made through the hooks. The output and "dsound" stay down unless a
// test starts them, so a test can call Render itself.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "runtime/hle/dsound/state.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(000FE540);
GUEST_DECLARE(000FD6C6);
GUEST_DECLARE(000FE040);
GUEST_DECLARE(000FE376);
GUEST_DECLARE(000FCCE1);
GUEST_DECLARE(000FE060);
GUEST_DECLARE(000FD741);
GUEST_DECLARE(000FD765);
GUEST_DECLARE(000FD77D);
GUEST_DECLARE(000FD7A1);
GUEST_DECLARE(000FD725);
GUEST_DECLARE(000FD6E2);
GUEST_DECLARE(000FE587);
GUEST_DECLARE(000FD335);
GUEST_DECLARE(000FD37C);
GUEST_DECLARE(000FD3CA);
GUEST_DECLARE(000FD4C9);
GUEST_DECLARE(000FD51A);
GUEST_DECLARE(000FD431);
GUEST_DECLARE(000FD47E);
GUEST_DECLARE(000FD591);
GUEST_DECLARE(000FD674);
GUEST_DECLARE(000FD7C7);

namespace soundtest {

constexpr uint32_t kNoHeadroom = 0x2000;  // a creation flag that keeps full level
constexpr uint32_t kFlag3d = 0x10;
constexpr float kHeadroom = 0.5011872f;

struct Format {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint16_t block_align = 2;
  uint16_t bits = 16;
};

class SoundTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // Bump allocation in the harness's scratch memory (zeroed, 16-aligned).
  uint32_t Alloc(uint32_t bytes);
  uint32_t WriteFormat(const Format& f);
  // A MixBinList of {bin, volume} pairs.
  uint32_t WriteBins(const std::vector<std::pair<uint32_t, int32_t>>& bins);
  uint32_t WriteSamples16(const std::vector<int16_t>& samples);

  // A buffer through the creation hook.
  uint32_t NewBuffer(uint32_t flags, uint32_t bytes, uint32_t format = 0, uint32_t bins = 0);
  // A buffer playing `samples` (16-bit, the format's channels interleaved)
  // from game memory.
  uint32_t BufferOf(const std::vector<int16_t>& samples, const Format& f, uint32_t flags = 0,
                    uint32_t bins = 0);
  void Play(uint32_t buffer, uint32_t flags);
  // A stream through the creation hook.
  uint32_t NewStream(uint32_t flags, uint32_t max_packets, uint32_t format, uint32_t routine = 0,
                     uint32_t context = 0, uint32_t bins = 0);
  // A GuestPacket with its completed-size and status words right after it.
  struct PacketWords {
    uint32_t packet, completed, status;
  };
  PacketWords Submit(uint32_t stream, uint32_t data, uint32_t size, uint32_t event_or_context);

  dsound::Voice& VoiceOf(uint32_t object);
  // n frames through Render.
  std::vector<float> Render(uint32_t n);

 private:
  uint32_t next_ = 0;
};

}  // namespace soundtest
