// Status codes, create dispositions and options of the file exports, and the
// I/O status block every one of them reports through.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/app/log.h"
#include "runtime/kernel/status.h"

namespace kernel {

constexpr uint32_t kStatusPending = 0x00000103;
constexpr uint32_t kStatusNoMoreFiles = 0x80000006;
constexpr uint32_t kStatusNoSuchFile = 0xC000000F;
constexpr uint32_t kStatusEndOfFile = 0xC0000011;
constexpr uint32_t kStatusAccessDenied = 0xC0000022;
constexpr uint32_t kStatusObjectNameCollision = 0xC0000035;
constexpr uint32_t kStatusObjectPathNotFound = 0xC000003A;
constexpr uint32_t kStatusDiskFull = 0xC000007F;
constexpr uint32_t kStatusFileIsADirectory = 0xC00000BA;
constexpr uint32_t kStatusNotADirectory = 0xC0000103;

enum CreateDisposition : uint32_t {
  kFileSupersede = 0,
  kFileOpen = 1,
  kFileCreate = 2,
  kFileOpenIf = 3,
  kFileOverwrite = 4,
  kFileOverwriteIf = 5,
};

constexpr uint32_t kFileDirectoryFile = 0x1;
constexpr uint32_t kFileNonDirectoryFile = 0x40;
constexpr uint32_t kFileDeleteOnClose = 0x1000;

// What a create reports in the status block's information word.
constexpr uint32_t kFileOpened = 1;
constexpr uint32_t kFileCreated = 2;
constexpr uint32_t kFileOverwritten = 3;
constexpr uint32_t kFileExists = 4;
constexpr uint32_t kFileDoesNotExist = 5;

// {+0 status, +4 information}; nothing is written for address 0.
void WriteStatusBlock(uint32_t address, uint32_t status, uint32_t information);

// Finishes a request: signals the event (a handle, 0 for none) and queues the
// completion routine, if any, to the calling guest thread with (context,
// status block, 0).
void Complete(uint32_t event, uint32_t routine, uint32_t context, uint32_t status_block);

using logx::FirstFew;

}  // namespace kernel
