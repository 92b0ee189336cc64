#include <gtest/gtest.h>
#include "runtime/gpu/shaders/hash.h"
TEST(Hash, Smoke) { EXPECT_NE(gpu::Hash("", 0, gpu::kHashSeed), 0u); }
