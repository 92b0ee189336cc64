// SaveDataStorage: the game's one save game and its save file, between the
// save-data slot manager and the system library's file and save-game
// functions. Every operation is synchronous and answers a status: 0, -4 (no
// save game, file or folder), -15 (the save data is unusable), -128 (a
// system call failed).
//
// SaveFileRecord (20 bytes, the caller's): +0 unit, +4 the file's handle (0:
// none), +8 unused, +12 the file's size when opened or created, +16 cleared
// when a create fails.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::save_storage {

// Texts of the game data.
constexpr uint32_t kRootPath = 0x1411F4;      // the save root, at most three characters
constexpr uint32_t kSaveName = 0x1411F8;      // the save game's name
constexpr uint32_t kSaveFileName = 0x141234;  // 19 characters and a NUL
constexpr uint32_t kSaveFileNameBytes = 20;
constexpr uint32_t kSearchPattern = 0x14122C;
constexpr uint32_t kSeparator = 0x141230;
constexpr uint32_t kSelfEntry = 0x141228;
constexpr uint32_t kParentEntry = 0x141224;

// Globals.
constexpr uint32_t kFolderPath = 0x9C32C0;  // the save folder's path, "" when none is known
constexpr uint32_t kFolderPathBytes = 260;
constexpr uint32_t kUnitHandles = 0x9A40E8;  // 2 x u32
constexpr uint32_t kSaveRecords = 0x9A40F0;  // 2 x 108 bytes
constexpr uint32_t kSaveRecordBytes = 108;
constexpr uint32_t kMissingFlag = 0x9A41C8;  // 1 when the save file could not be opened
constexpr uint32_t kMissingFlag2 = 0x9A41CC;
constexpr uint32_t kClusterSize = 0x14CBD4;

namespace record {
constexpr uint32_t kUnit = 0;
constexpr uint32_t kHandle = 4;
constexpr uint32_t kFileSize = 12;
constexpr uint32_t kWords = 5;
}  // namespace record

constexpr int32_t kOk = 0;
constexpr int32_t kMissing = -4;
constexpr int32_t kUnusable = -15;
constexpr int32_t kSystemFailed = -128;

// Paths are built in buffers of this many bytes.
constexpr uint32_t kPathBytes = 256;

// The system library, reached by address (stdcall).
namespace system {
constexpr uint32_t kFindFirstSave = 0xDE7E5;
constexpr uint32_t kFindSaveClose = 0xDE8EC;
constexpr uint32_t kCreateSave = 0xDE4B2;
constexpr uint32_t kDeleteSave = 0xDE715;
constexpr uint32_t kClusterSizeOf = 0xDED5C;
constexpr uint32_t kFreeSpace = 0xDE938;
constexpr uint32_t kCreateFile = 0xDDED0;
constexpr uint32_t kClose = 0xDDC5A;
constexpr uint32_t kFileSize = 0xDF269;
constexpr uint32_t kSeek = 0xDF042;
constexpr uint32_t kRead = 0xDEDFB;
constexpr uint32_t kWrite = 0xDEEE8;
constexpr uint32_t kFlush = 0xDF204;
constexpr uint32_t kLastError = 0xDF2A4;
constexpr uint32_t kFindFirst = 0xDDCE4;
constexpr uint32_t kFindNext = 0xDDDF1;
constexpr uint32_t kDeleteFile = 0xDDE42;
constexpr uint32_t kRemoveFolder = 0xDDBCC;
constexpr uint32_t kSaveFindBytes = 836;
constexpr uint32_t kSaveFindFolder = 320;
constexpr uint32_t kFindBytes = 320;
constexpr uint32_t kFindName = 44;
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kCannotMake = 82;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
}  // namespace system

uint32_t System(X86Context& ctx, uint32_t address, std::initializer_list<uint32_t> args);

// The save folder's path.
std::string FolderPath();
// Writes a + b into the guest buffer; false when it does not fit there.
bool PutPath(uint32_t buffer, const std::string& a, const std::string& b);
// Calls the game's completion callback, when there is one.
void CallBack(X86Context& ctx, uint32_t callback, uint32_t first, int32_t status);

}  // namespace game::save_storage

GUEST_DECLARE(00034350);  // StorageReset() -> 0
GUEST_DECLARE(000342F0);  // SaveFolderLocate() -> 0, -4 or -15
GUEST_DECLARE(00034270);  // SaveFileExists() -> 1 or 0
GUEST_DECLARE(00034880);  // SaveGameCreate(unit, file name, record, callback)
GUEST_DECLARE(000345D0);  // SaveFileOpen(unit, file name, record)
GUEST_DECLARE(00034750);  // SaveFileRead(record, buffer, count, file offset, callback)
GUEST_DECLARE(00034810);  // SaveFileWrite(record, buffer, count, buffer offset, callback)
GUEST_DECLARE(00034720);  // SaveFileClose(record) -> 0 or -128
GUEST_DECLARE(000343D0);  // SaveGameDelete(first, file name, callback) -> 0 or -128
GUEST_DECLARE(00034080);  // DeleteTree(folder path, remove-all flag)
GUEST_DECLARE(000344A0);  // StorageFreeClusters(ignored, free out, flag out)
GUEST_DECLARE(00034540);  // StorageTotalClusters(ignored, total out)
GUEST_DECLARE(00034590);  // StorageClusterSize(ignored, size out) -> 0
GUEST_DECLARE(000345B0);  // SaveRecordGet(unit, ignored, destination) -> 0
GUEST_DECLARE(000346C0);  // SaveRecordPut(unit, ignored, source, callback) -> 0
GUEST_DECLARE(00034480);  // (first, callback) -> 0, calling back with status 0
GUEST_DECLARE(00034530);  // (ignored, u16 out) -> 0, clearing the u16
