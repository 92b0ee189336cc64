// What travels from one process to its successor across a relaunch: the
// guest's 4096-byte launch-data page (launch.bin) and a kept display surface
// with the name of the picture shown (display.bin), both in the hard-disk
// folder.
#pragma once

#include <cstdint>
#include <string>

namespace kernel {

constexpr uint32_t kLaunchDataPageOrdinal = 164;
constexpr uint32_t kLaunchPageSize = 4096;

// Path of launch.bin, set by the boot.
extern std::string g_launch_file;

// The guest address held by the LaunchDataPage data export (0 when none).
uint32_t LaunchDataPage();

// Reads launch.bin (and with it display.bin) left by a predecessor into guest
// memory, then deletes both files. Every file error is silent.
void TakeOverLaunchData();

void SavePersistedDisplay(uint32_t common, uint32_t format, uint32_t size, const void* data,
                          uint32_t length);
void MarkPersistedDisplay();
bool KeptDisplayMarked();
void SetShownPicture(std::string name);
std::string& KeptPicture();
uint32_t SavedDataAddress();
void SetSavedDataAddress(uint32_t address);

}  // namespace kernel
