#include "tests/title/script_tables.h"

#include <stdexcept>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

namespace title {

scriptbuild::Tables& ScriptTables() {
  static scriptbuild::Tables s_tables;
  return s_tables;
}

void PrepareAssembly() {
  if (!mem::IsCommitted(kAssembly) && !mem::ReserveImage(kAssembly, kAssemblySize))
    throw std::runtime_error("no guest memory to assemble scripts in");
}

Bytes AssembledProgram(uint32_t size) {
  if (size > kAssemblySize)
    throw std::runtime_error("a script program outgrew its assembly memory");
  return Bytes(guest::Host(kAssembly), guest::Host(kAssembly) + size);
}

void Branch(scriptbuild::ScriptImage& img, scriptbuild::Label if_zero,
            scriptbuild::Label otherwise) {
  img.Op(scriptbuild::kCoreFamily, kBranchOnZero);
  img.Target(if_zero);
  img.Target(otherwise);
}

void Jump(scriptbuild::ScriptImage& img, scriptbuild::Label target) {
  Branch(img, target, target);
}

void Halves(scriptbuild::ScriptImage& img, std::initializer_list<int16_t> values) {
  std::vector<uint16_t> v(values.begin(), values.end());
  if (v.size() % 2) v.push_back(0);
  for (size_t i = 0; i < v.size(); i += 2) img.Word(v[i] | static_cast<uint32_t>(v[i + 1]) << 16);
}

void RawCommand(scriptbuild::ScriptImage& img, uint32_t family, uint32_t body, uint8_t byte2,
                uint8_t byte3, std::initializer_list<int16_t> values) {
  scriptbuild::Tables& tables = ScriptTables();
  img.Raw(tables.Op(family), tables.SubOp(family, body), byte2, byte3);
  Halves(img, values);
}

void ClearSharedArea(scriptbuild::ScriptImage& img) {
  constexpr uint32_t kClearSharedArea = 0xC551E;  // thread family
  img.Op(scriptbuild::kThreadFamily, kClearSharedArea);
}

void WaitForFiles(scriptbuild::ScriptImage& img) {
  // The file family: the number of file cache requests still being read.
  constexpr uint32_t kFileFamily = 0xC9F90, kPendingLoads = 0xCA4AC;
  const scriptbuild::Label ready = img.NewLabel(), reading = img.NewLabel();
  const scriptbuild::Label wait = img.Here();
  img.Op(kFileFamily, kPendingLoads);
  Branch(img, ready, reading);
  img.Bind(reading);
  img.Imm16(scriptbuild::kCoreFamily, kWait, 1);
  Jump(img, wait);
  img.Bind(ready);
}

}  // namespace title
