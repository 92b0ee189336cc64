// The generated tables of this build: the translated code range, the image
// extent, the entry point and the kernel import table. The function map
// itself is assembled from the routines' own registrations (guest_function.h).
#include "runtime/cpu/function_map.h"

const uint32_t X86CodeBase = 0x11000;
const uint32_t X86CodeEnd = 0x13F770;
const uint32_t X86ImageBase = 0x10000;
const uint32_t X86ImageEnd = 0x9D3360;
const uint32_t X86EntryPoint = 0xDFB81;
const uint32_t X86KernelThunk = 0x13F780;
