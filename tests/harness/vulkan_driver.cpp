/*
 * Finds the driver library through its JSON manifest and opens it with a handle that is never
 * closed.
 */
#include "tests/harness/vulkan_driver.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace harness {

namespace {

// The "library_path" of the driver's manifest file.
std::string LibraryOf(const char* manifest) {
  std::ifstream in(manifest);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const size_t key = text.find("\"library_path\"");
  const size_t open = text.find('"', text.find(':', key) + 1);
  const size_t close = text.find('"', open + 1);
  // All three are checked because npos + 1 wraps to 0: without a key, the later searches restart
  // at the top and find unrelated quotes.
  if (key == std::string::npos || open == std::string::npos || close == std::string::npos)
    return {};
  return text.substr(open + 1, close - open - 1);
}

}  // namespace

void KeepVulkanDriverLoaded() {
  // The static runs this once; a failed attempt is remembered too, not retried.
  static const bool s_pinned = [] {
    const char* manifest = std::getenv("VK_DRIVER_FILES");
    const std::string library = manifest ? LibraryOf(manifest) : std::string();
    return !library.empty() && ::dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
  }();
  (void)s_pinned;
}

}  // namespace harness
