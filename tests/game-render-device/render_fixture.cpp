/*
 * Gives each renderer test a known starting state and collects what the code under test calls.
 * Set-up maps the guest image, clears the device data and the caches that would carry over from an
 * earlier test, writes the float constants and registers recorders at fixed guest addresses. Those
 * recorders append to one call log, while the optional recording backend appends to another. Both
 * logs last as long as the process, so set-up empties them. Test data comes from a bump pointer
 * that set-up puts back to the start of scratch memory.
 */
#include "tests/game-render-device/render_fixture.h"

#include <cmath>

namespace render_test {

namespace {

// Next free guest address for Data. SetUp sets it, so Data may only be called after that.
uint32_t s_next = 0;

// Draws nothing and logs the name of each call; only Sync keeps its arguments.
class RecordingBackend : public gpu::Backend {
 public:
  // The comma expression logs the call and then reports success.
  bool Init(uint32_t, uint32_t) override { return Note("Init"), true; }
  void Clear(const gpu::State&, uint32_t, const void*, uint32_t, uint32_t, float,
             uint32_t) override {
    Note("Clear");
  }
  void Draw(const gpu::State&, uint32_t, uint32_t, uint32_t, const uint16_t*) override {
    Note("Draw");
  }
  void Copy(const gpu::Surface&, const gpu::Surface&, uint32_t, uint32_t, uint32_t) override {
    Note("Copy");
  }
  void Present(const gpu::Surface&) override { Note("Present"); }
  void Sync(uint32_t address, uint32_t size) override {
    char text[64];
    std::snprintf(text, sizeof text, "Sync %08X %u", address, size);
    Note(text);
  }
  void SyncLate(uint32_t) override { Note("SyncLate"); }
  void Flush() override { Note("Flush"); }
  void SetGamma(const uint8_t*) override { Note("SetGamma"); }

 private:
  static void Note(const std::string& call) { BackendCalls().push_back(call); }
};

}  // namespace

std::vector<Call>& Calls() {
  static std::vector<Call> s_calls;
  return s_calls;
}

// Returns copies, so a test can keep the result after clearing the log.
std::vector<Call> CallsTo(uint32_t address) {
  std::vector<Call> out;
  for (const Call& c : Calls()) {
    if (c.address == address) out.push_back(c);
  }
  return out;
}

std::vector<std::string>& BackendCalls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

void RenderTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  namespace gd = d3d::guest_data;
  guest::Fill(gd::kStreamTable, 0, 0x2000);
  guest::Fill(gd::kDevice, 0, gd::kDeviceSize);
  d3d::g_state = gpu::State{};
  d3d::g_own_constants = false;
  // The viewport, colour and projection caches outlive a test.
  guest::Fill(game::render_device::kViewportCache, 0,
              game::render_device::kProjectionCache + game::render_device::kProjectionCacheBytes -
                  game::render_device::kViewportCache);
  // So do the render-state cache and the display's present parameters,
  // buffer records and frame counts.
  {
    namespace cache = game::render_device::cache;
    // Clears one address range, with the + 4 taking in the last word. kShadow103 is not covered by
    // it and so gets a write of its own.
    guest::Fill(cache::kAlphaWrite, 0, cache::kStageCounter + 4 - cache::kAlphaWrite);
    guest::Write32(cache::kShadow103, 0);
  }
  guest::Fill(
      game::render_device::display::kParams, 0,
      game::render_device::display::kFramesShown + 4 - game::render_device::display::kParams);
  guest::Fill(game::render_device::display::kSteps, 0, 8);
  Calls().clear();
  BackendCalls().clear();
  namespace rd = game::render_device;
  WriteFloats(rd::kZero, {0.0f});
  WriteFloats(rd::kHalf, {kHalfValue});
  WriteFloats(rd::kDegreesToTurn, {static_cast<float>(M_PI / 180.0)});
  WriteFloats(rd::kOne, {1.0f});
  WriteFloats(rd::kTwoTo32, {4294967296.0f});
  WriteFloats(rd::kMinusOne, {-1.0f});
  WriteFloats(rd::kByteToUnit, {kByteToUnitValue});
  WriteFloats(rd::kByteScale, {kByteScaleValue});
  WriteFloats(0x14A38C, {kBiasValue});
  RegisterGuest(game::kEmptyRoutine,
                &Recorder<game::kEmptyRoutine, 7>);  // its longest argument list
  RegisterGuest(rd::kClear, &Recorder<rd::kClear, 6, true>);
  // Like the clear, this fake pops its stack arguments, as its callers expect. 41 is the result
  // the present test looks for.
  RegisterGuest(rd::kPresent, &Recorder<rd::kPresent, 1, true, 41>);
  RegisterGuest(rd::kPushMaintain, &Recorder<rd::kPushMaintain, 0>);
  s_next = Scratch();
}

void RenderTest::TearDown() {
  // The backend is a global, so it is dropped here to keep one test's recorder from serving the
  // next.
  d3d::g_backend.reset();
  GuestTest::TearDown();
}

// Rounds the size up to a multiple of 16, so that each block starts aligned if the first does: 84
// bytes take 96, 80 take 80. The memory is not cleared here; a test that needs zeros fills it.
uint32_t RenderTest::Data(uint32_t bytes) {
  const uint32_t at = s_next;
  s_next += (bytes + 15) & ~15u;
  return at;
}

uint32_t RenderTest::Vec(float a, float b, float c, float d) {
  const uint32_t at = Data(16);
  WriteFloats(at, {a, b, c, d});
  return at;
}

void RenderTest::UseRecordingBackend() {
  d3d::g_backend = std::make_unique<RecordingBackend>();
}

}  // namespace render_test
