/*
 * Gives the recorder tests a bump allocator over guest scratch memory and a recorder whose
 * renderer writes to the test's journal.
 */
#include "tests/gpu-recorder/recorder_fixture.h"

namespace rectest {

namespace {
uint32_t s_next = 0;
}  // namespace

void RecorderTest::SetUp() {
  GuestTest::SetUp();
  s_next = Scratch();
}

void RecorderTest::Start() {
  recorder_ =
      std::make_unique<gpu::recorder::Threaded>(std::make_unique<RecordingRenderer>(journal_));
}

void RecorderTest::TearDown() {
  // A test may end with the renderer still held, so release it before destroying the recorder.
  journal_->Release();
  recorder_.reset();
}

uint32_t RecorderTest::Data(uint32_t bytes) {
  const uint32_t at = s_next;
  s_next += (bytes + 63) & ~63u;
  return at;
}

uint32_t RecorderTest::Resource(uint32_t data, uint32_t format) {
  const uint32_t at = Data(20);
  WriteTable(at, {0x40001, data, 0, format, 0});
  return at;
}

}  // namespace rectest
