// The class registry: engine classes described by ClassDescriptor records in
// the game image's data, registered on first use with their parent's method
// slots, and instances made through those slots.
//
// ClassDescriptor: +0 registration routine (called with no arguments while
// the class is unregistered), +4 flags (bit 0 registered), +8 category text,
// +12 class name, +16 u16 instance size, +18 u16 descriptor size (slots
// included), +20 parent, +24 next sibling, +28 first child, +32 live
// instances, +36 peak of the live instances, +40 + 4k method slot k.
//
// Slots: 0 new(class) -> memory or 0; 1 construct(instance) -> negative on
// failure; 2 release(instance); 3 delete(instance); 4 reset(class); 5 and up
// belong to each class family. Every instance starts with its descriptor.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::classes {

constexpr uint32_t kRootClass = 0x14B5B0;
constexpr uint32_t kNodeBaseClass = 0x14C164;
constexpr uint32_t kFactory = 0x9A17CC;  // u32: factory object for CreateFromFactory
constexpr uint32_t kSlotsOffset = 40;

enum Slot : uint32_t { kNew = 0, kConstruct = 1, kRelease = 2, kDelete = 3, kReset = 4 };

struct Descriptor {
  uint32_t at;
  guest::Ref<uint32_t> registration() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> flags() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> category() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint32_t> name() const { return guest::At<uint32_t>(at + 12); }
  guest::Ref<uint16_t> instance_size() const { return guest::At<uint16_t>(at + 16); }
  guest::Ref<uint16_t> descriptor_size() const { return guest::At<uint16_t>(at + 18); }
  guest::Ref<uint32_t> parent() const { return guest::At<uint32_t>(at + 20); }
  guest::Ref<uint32_t> sibling() const { return guest::At<uint32_t>(at + 24); }
  guest::Ref<uint32_t> child() const { return guest::At<uint32_t>(at + 28); }
  guest::Ref<uint32_t> live() const { return guest::At<uint32_t>(at + 32); }
  guest::Ref<uint32_t> peak() const { return guest::At<uint32_t>(at + 36); }
  guest::Ref<uint32_t> slot(uint32_t k) const {
    return guest::At<uint32_t>(at + kSlotsOffset + 4 * k);
  }
  bool registered() const { return (flags() & 1) != 0; }
};

}  // namespace game::classes

GUEST_DECLARE(
    00012D20);  // RegisterClass(descriptor, parent, category, name, descriptor size, instance size)
GUEST_DECLARE(00012E50);  // CreateInstance(descriptor) -> instance or 0
GUEST_DECLARE(00012EB0);  // CreateFromFactory(key) -> instance or 0
GUEST_DECLARE(00012ED0);  // ClassTreeWalk(class or 0 for the root, recurse, depth)
GUEST_DECLARE(00013230);  // RootClassInit(): the root's registration routine
GUEST_DECLARE(00013200);  // RootNew(class) -> instance memory or 0
GUEST_DECLARE(00012DE0);  // RootDelete(instance)
GUEST_DECLARE(00012E20);  // RootReset(class)
