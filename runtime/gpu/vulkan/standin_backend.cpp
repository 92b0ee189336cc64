// Stand-in for the Vulkan renderer until it is built: its Init logs and
// fails, so nothing waits for a renderer that cannot draw.
#include "runtime/app/log.h"
#include "runtime/gpu/backend/create.h"

namespace gpu {
namespace {

class UnbuiltRenderer final : public Backend {
 public:
  bool Init(uint32_t, uint32_t) override {
    logx::Write(logx::kError, "gpu: no renderer is built into this program");
    return false;
  }
  void Clear(const State&, uint32_t, const void*, uint32_t, uint32_t, float, uint32_t) override {}
  void Draw(const State&, uint32_t, uint32_t, uint32_t, const uint16_t*) override {}
  void Copy(const Surface&, const Surface&, uint32_t, uint32_t, uint32_t) override {}
  void Present(const Surface&) override {}
  void Sync(uint32_t, uint32_t) override {}
  void SyncLate(uint32_t) override {}
  void Flush() override {}
  void SetGamma(const uint8_t*) override {}
};

}  // namespace

std::unique_ptr<Backend> CreateVulkanBackend() {
  return std::make_unique<UnbuiltRenderer>();
}

}  // namespace gpu
