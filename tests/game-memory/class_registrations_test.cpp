// Every class registration routine of the game: it registers its class under
// its parent with its texts and sizes, then sets the method slots the class
// defines; the parent's slots stay in the others.
#include <gtest/gtest.h>

#include <map>

#include "game/classes/class_registry.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(0001C570);  // NodeBaseClass
GUEST_DECLARE(000145A0);  // CameraView
GUEST_DECLARE(000157E0);  // DrawList
GUEST_DECLARE(00016580);  // FogObject
GUEST_DECLARE(00016160);  // ScreenPlacementObject
GUEST_DECLARE(000166C0);  // HashMap
GUEST_DECLARE(0001ECF0);  // StringHashMap
GUEST_DECLARE(00019010);  // SceneNodeClass
GUEST_DECLARE(0001A6A0);  // LightObject
GUEST_DECLARE(0001B4A0);  // ModelClass
GUEST_DECLARE(0001D870);  // MeshClass
GUEST_DECLARE(000265E0);  // Material
GUEST_DECLARE(00027280);  // AnimatedPoint

namespace {

using game::classes::Descriptor;

constexpr uint32_t kRoot = 0x14B5B0, kNodeBase = 0x14C164, kHashMap = 0x14BF40;
constexpr uint32_t kEngineCategory = 0x13FCDC, kRenderCategory = 0x13FD5C;
constexpr uint32_t kAny = 0;  // a text the test does not check
// The registry's descriptors in the game image's data.
constexpr uint32_t kDescriptorsFrom = 0x14B5B0, kDescriptorsTo = 0x14C800;
constexpr uint32_t kRootSlots[] = {0x13200, 0x5A940, 0x5A1F0, 0x12DE0, 0x12E20};

struct Registration {
  const char* name;
  X86Function routine;
  uint32_t descriptor, parent, category, class_name;
  uint16_t descriptor_size, instance_size;
  std::map<uint32_t, uint32_t> own;  // slot -> routine
};

// In registration order: a parent before its children.
// clang-format off
const Registration kRegistrations[] = {
    {"NodeBaseClass", sub_0001C570, kNodeBase, kRoot, kEngineCategory, 0x140B20, 60, 8, {}},
    {"CameraView", sub_000145A0, 0x14B5F0, kNodeBase, kRenderCategory, 0x13FD8C, 68, 140,
     {{1, 0x13650}, {2, 0x144F0}, {4, 0x13690}, {5, 0x140D0}, {6, 0x14200}}},
    {"DrawList", sub_000157E0, 0x14B790, kRoot, kRenderCategory, 0x13FE28, 72, 24,
     {{2, 0x15650}, {4, 0x15680}, {5, 0x155D0}, {6, 0x15700}}},
    {"FogObject", sub_00016580, 0x14BEC0, kNodeBase, kEngineCategory, 0x1409C8, 64, 32,
     {{2, 0x16520}, {5, 0x163C0}}},
    {"ScreenPlacementObject", sub_00016160, 0x14BF00, kNodeBase, kAny, 0x140968, 60, 84, {}},
    {"HashMap", sub_000166C0, kHashMap, kRoot, kEngineCategory, 0x1409D0, 76, 12,
     {{2, 0x16620}, {5, 0x16680}, {6, 0x16690}, {7, 0x166A0}, {8, 0x5A1F0}}},
    {"StringHashMap", sub_0001ECF0, 0x14C208, kHashMap, kAny, 0x140BD0, 76, 12,
     {{5, 0x1EC70}, {6, 0x1ECA0}}},
    {"SceneNodeClass", sub_00019010, 0x14BFA8, kNodeBase, kEngineCategory, 0x140AB4, 84, 136,
     {{1, 0x171C0}, {2, 0x17C20}, {4, 0x171F0}, {5, 0x17380}, {6, 0x18D30}, {7, 0x15110},
      {8, 0x14910}, {9, 0x17B90}, {10, 0x18160}}},
    {"LightObject", sub_0001A6A0, 0x14C028, kNodeBase, kEngineCategory, 0x140AFC, 68, 244,
     {{2, 0x1A610}, {4, 0x197A0}, {5, 0x1A4C0}, {6, 0x19230}}},
    {"ModelClass", sub_0001B4A0, 0x14C070, kRoot, kEngineCategory, 0x140B08, 84, 32,
     {{2, 0x1B2F0}, {4, 0x1B360}, {5, 0x1B1B0}, {6, 0x1B3A0}, {7, 0x1AA90}, {8, 0x1B180},
      {9, 0x1A8B0}, {10, 0x1B280}}},
    {"MeshClass", sub_0001D870, 0x14C1A0, kRoot, kEngineCategory, 0x140B6C, 76, 28,
     {{2, 0x1CDC0}, {4, 0x1CE60}, {5, 0x1D6D0}, {6, 0x1D660}, {7, 0x1D780}, {8, 0x1C620}}},
    {"Material", sub_000265E0, 0x14C670, kNodeBase, kEngineCategory, 0x140CA8, 76, 172,
     {{1, 0x24E80}, {2, 0x24EA0}, {4, 0x24F30}, {5, 0x24000}, {6, 0x26470}, {7, 0x249E0},
      {8, 0x23C00}}},
    {"AnimatedPoint", sub_00027280, 0x14C7C8, kNodeBase, kEngineCategory, 0x140D08, 68, 32,
     {{2, 0x26E50}, {4, 0x26E80}, {5, 0x271F0}, {6, 0x270E0}}},
};
// clang-format on

class ClassRegistrationsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // Unregistered descriptors, as a fresh image has them: each names its
    // registration routine, so a child registers its parent first.
    guest::Fill(kDescriptorsFrom, 0, kDescriptorsTo - kDescriptorsFrom);
    WriteTable(kRoot, {0x13230});
    WriteTable(kNodeBase, {0x1C570});
    WriteTable(kHashMap, {0x166C0});
  }
};

TEST_F(ClassRegistrationsTest, EachClassHasItsParentsSlotsAndThenItsOwn) {
  for (const Registration& r : kRegistrations) {
    SCOPED_TRACE(r.name);
    CallCdecl(r.routine);
    const Descriptor d{r.descriptor}, parent{r.parent};
    EXPECT_TRUE(d.registered());
    EXPECT_EQ(d.parent(), r.parent);
    if (r.category != kAny) {
      EXPECT_EQ(d.category(), r.category);
    }
    EXPECT_EQ(d.name(), r.class_name);
    EXPECT_EQ(d.descriptor_size(), r.descriptor_size);
    EXPECT_EQ(d.instance_size(), r.instance_size);
    // RegisterClass copies only the parent's slots; slots beyond them keep
    // what the image holds (here 0) unless the class sets them.
    const uint32_t inherited = (parent.descriptor_size() - game::classes::kSlotsOffset) / 4;
    const uint32_t slots = (r.descriptor_size - game::classes::kSlotsOffset) / 4;
    for (uint32_t k = 0; k < slots; ++k) {
      const auto own = r.own.find(k);
      const uint32_t expected = own != r.own.end() ? own->second
                                : k < inherited    ? uint32_t{parent.slot(k)}
                                                   : 0;
      EXPECT_EQ(d.slot(k), expected) << "slot " << k;
    }
  }
  // The root as its own registration writes it: the five slots every class
  // inherits.
  const Descriptor root{kRoot};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(root.slot(k), kRootSlots[k]) << "root slot " << k;
  EXPECT_EQ(Descriptor{kNodeBase}.slot(game::classes::kConstruct), 0x5A940u);
}

}  // namespace
