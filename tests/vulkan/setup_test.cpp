#include <gtest/gtest.h>

#include "runtime/gpu/vulkan/setup.h"

namespace {

using namespace gpu::vulkan;

TEST(VulkanSetup, Placeholder) {}

}  // namespace
