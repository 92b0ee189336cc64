// Facts about the host for the start-up report; every one degrades to
// "unknown" or nothing rather than failing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The distribution's name (os-release) and the kernel release.
std::string OsName();
// The processor's brand string, trimmed; "unknown" when it has none.
std::string CpuBrand();
unsigned LogicalProcessors();
uint64_t TotalMemoryBytes();

struct Gpu {
  std::string name;
  bool primary;  // the first device the graphics driver lists
};
// The graphics devices the Vulkan loader reports, each name once.
std::vector<Gpu> Gpus();

// The PRETTY_NAME of an os-release text, or NAME; empty when neither.
std::string OsReleaseName(const std::string& text);

}  // namespace platform
