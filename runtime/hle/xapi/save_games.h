// The system library's save games and volume queries. A save game is a
// folder below a save root (a drive such as U:, linked at start-up to the
// title's user-data folder on the hard disk) named by a hash of the save
// game's name; its path ends in '\' so that file names can be appended.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/cpu/guest_function.h"

// stdcall XFindFirstSaveGame(root, find record) -> search handle, or -1.
// The record: a file find record of the save folder, then at +320 the save
// folder's path.
GUEST_DECLARE(000DE7E5);
// stdcall XFindClose(handle) -> non-zero on success.
GUEST_DECLARE(000DE8EC);
// stdcall XCreateSaveGame(root, name (UTF-16), disposition, flags, path
// buffer, buffer size) -> 0, 183 when it already existed (the path is
// written either way), 2 when disposition 3 finds none, 122 for a short
// buffer, or 82 when the folder cannot be made.
GUEST_DECLARE(000DE4B2);
// stdcall XDeleteSaveGame(root, name) -> 0, or 2 when there is none.
GUEST_DECLARE(000DE715);
// stdcall XGetDiskClusterSize(root) -> bytes per cluster, or 0.
GUEST_DECLARE(000DED5C);
// stdcall GetDiskFreeSpaceExA(root, available out, total out, free out),
// 64-bit byte counts -> non-zero on success.
GUEST_DECLARE(000DE938);

namespace xapi {

namespace save_find {
constexpr uint32_t kFolderPath = 320;
constexpr uint32_t kSize = 320 + 260 + 256;
}  // namespace save_find

constexpr uint32_t kErrorInsufficientBuffer = 122;

// The folder name of a save game: twelve upper-case hex digits of a 64-bit
// FNV-1a hash of the name's UTF-16 units.
std::string SaveFolderName(const std::u16string& name);

}  // namespace xapi
