// The console kernel's file-system exports. Each handler reads its stdcall
// arguments from the guest stack, returns its status in eax and removes its
// arguments. Each registers itself where it is defined (KERNEL_EXPORT).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/kernel/args.h"

namespace kernel {

void kentry_NtCreateFile(X86Context& ctx, uint8_t* base);
void kentry_NtOpenFile(X86Context& ctx, uint8_t* base);
void kentry_NtReadFile(X86Context& ctx, uint8_t* base);
void kentry_NtWriteFile(X86Context& ctx, uint8_t* base);
void kentry_NtReadFileScatter(X86Context& ctx, uint8_t* base);
void kentry_NtWriteFileGather(X86Context& ctx, uint8_t* base);
void kentry_NtQueryInformationFile(X86Context& ctx, uint8_t* base);
void kentry_NtSetInformationFile(X86Context& ctx, uint8_t* base);
void kentry_NtQueryVolumeInformationFile(X86Context& ctx, uint8_t* base);
void kentry_NtQueryDirectoryFile(X86Context& ctx, uint8_t* base);
void kentry_NtQueryFullAttributesFile(X86Context& ctx, uint8_t* base);
void kentry_NtDeleteFile(X86Context& ctx, uint8_t* base);
void kentry_NtFlushBuffersFile(X86Context& ctx, uint8_t* base);
void kentry_NtFsControlFile(X86Context& ctx, uint8_t* base);
void kentry_NtDeviceIoControlFile(X86Context& ctx, uint8_t* base);
void kentry_IoCreateSymbolicLink(X86Context& ctx, uint8_t* base);
void kentry_IoDeleteSymbolicLink(X86Context& ctx, uint8_t* base);
void kentry_NtOpenSymbolicLinkObject(X86Context& ctx, uint8_t* base);
void kentry_NtQuerySymbolicLinkObject(X86Context& ctx, uint8_t* base);

// The common body of the read, write, scatter and gather exports; `segments`
// is the guest address of the page array, 0 for one flat buffer.
uint32_t Transfer(Args args, bool write, uint32_t segments);

extern bool kreg_NtCreateFile, kreg_NtOpenFile, kreg_NtReadFile, kreg_NtWriteFile,
    kreg_NtReadFileScatter, kreg_NtWriteFileGather, kreg_NtQueryInformationFile,
    kreg_NtSetInformationFile, kreg_NtQueryVolumeInformationFile, kreg_NtQueryDirectoryFile,
    kreg_NtQueryFullAttributesFile, kreg_NtDeleteFile, kreg_NtFlushBuffersFile,
    kreg_NtFsControlFile, kreg_NtDeviceIoControlFile, kreg_IoCreateSymbolicLink,
    kreg_IoDeleteSymbolicLink, kreg_NtOpenSymbolicLinkObject, kreg_NtQuerySymbolicLinkObject;

}  // namespace kernel
