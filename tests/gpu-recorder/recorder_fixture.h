// A recorder over the call-recording renderer, with guest resources to bind.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/gpu/recorder/threaded.h"
#include "tests/harness/guest_test.h"
#include "tests/recording-renderer/recording_renderer.h"

namespace rectest {

class RecorderTest : public harness::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  gpu::recorder::Threaded& rec() { return *recorder_; }
  void Start();  // after the test set journal options
  // Submits what is recorded and waits until the renderer has replayed it.
  void Drain() { recorder_->WaitFence(recorder_->Fence()); }

  // A 20-byte texture header {type, data, lock, format, size} in scratch memory.
  static uint32_t Resource(uint32_t data, uint32_t format = 0x0C0529);
  static uint32_t Data(uint32_t bytes);  // fresh 64-byte aligned scratch memory

  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  std::unique_ptr<gpu::recorder::Threaded> recorder_;
};

}  // namespace rectest
