// The class registry's descriptors as the game image holds them before any
// class registers: each names its registration routine at +0 and is
// otherwise empty, so that a class registers itself on first use.
#include "tests/title/title.h"

namespace title {

namespace {

struct ClassEntry {
  uint32_t descriptor, registration;
  const char* name;
};
constexpr ClassEntry kClasses[] = {
    {0x14B5B0, 0x13230, "RootClass"},
    {0x14B5F0, 0x145A0, "CameraView"},
    {0x14B790, 0x157E0, "DrawList"},
    {0x14BEC0, 0x16580, "FogObject"},
    {0x14BF00, 0x16160, "ScreenPlacementObject"},
    {0x14BF40, 0x166C0, "HashMap"},
    {0x14BFA8, 0x19010, "SceneNodeClass"},
    {0x14C028, 0x1A6A0, "Light"},
    {0x14C070, 0x1B4A0, "ModelClass"},
    {0x14C164, 0x1C570, "NodeBaseClass"},
    {0x14C1A0, 0x1D870, "MeshClass"},
    {0x14C208, 0x1ECF0, "StringHashMap"},
    {0x14C670, 0x265E0, "Material"},
    {0x14C7C8, 0x27280, "AnimatedPoint"},
};

}  // namespace

void WriteClassDescriptors() {
  for (const ClassEntry& c : kClasses) Put32(c.descriptor, c.registration);
}

}  // namespace title
