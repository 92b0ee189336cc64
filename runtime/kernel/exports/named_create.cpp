#include "runtime/kernel/exports/named_create.h"

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"

namespace kernel {

uint32_t CreateNamed(uint32_t handle_out, uint32_t attributes,
                     const std::function<std::shared_ptr<Object>()>& make) {
  const std::string name = attributes ? ReadAnsiString(guest::Read32(attributes + 4)) : "";
  if (!name.empty()) {
    if (std::shared_ptr<Object> existing = FindNamed(name)) {
      WriteOut32(handle_out, NewHandle(std::move(existing)));
      return kStatusObjectNameExists;
    }
  }
  std::shared_ptr<Object> object = make();
  if (!object) return kStatusNoMemory;
  if (!name.empty()) AddNamed(name, object);
  WriteOut32(handle_out, NewHandle(std::move(object)));
  return kStatusSuccess;
}

bool AttachStructure(const std::shared_ptr<Object>& object, uint32_t size, uint8_t type,
                     uint8_t size_byte) {
  const uint32_t address = mem::AllocSystem(size, 16);
  if (address == 0) return false;
  guest::Write8(address + 0, type);
  guest::Write8(address + 2, size_byte);
  guest::Write32(address + 4, static_cast<uint32_t>(object->state));
  if (object->kind == kSemaphore)
    guest::Write32(address + 16, static_cast<uint32_t>(object->limit));
  Bind(object, address, Hold::kWeak);
  return true;
}

}  // namespace kernel
