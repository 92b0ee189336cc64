// Keeps the player's save whole across failed and interrupted saves. Its
// state lives in host files of a "save-keeper" folder beside the hard
// disk's partition folders, where the game cannot reach it, so a crash
// loses nothing:
//   previous/        the save folder as it was before a new save began
//   previous.origin  the host path that folder goes back to
//   journal          the host path and the bytes of a save file being
//                    written, until the write has reached the disk
// Only the game's thread calls these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace game::save_storage::keeper {

// The game looks for its save: an interrupted write is undone, and unless
// the file of a new save is open, a save set aside goes back.
void Recover();

// Moves the save folder named by the guest path aside; false, with the
// folder untouched, when it could not be moved.
bool SetAside(const std::string& guest_folder);
// A create failed: the save set aside goes back now.
void PutBack();
// The game deleted its save: what was set aside goes too.
void Drop();

// The file of a new save was created with this handle.
void NoteNewSave(uint32_t handle);
// The host file behind a guest handle; empty when there is none.
std::filesystem::path HostFile(uint32_t handle);
// A file was closed: when it was the new save's and holds exactly one
// cluster on the disk, the save set aside is no longer needed.
void NoteClosed(uint32_t handle, const std::filesystem::path& file, uint32_t cluster);

// Around a write to the file behind `handle` (its buffers already flushed):
// BeginWrite records the file as it is; EndWrite, after the write and the
// flush, makes the file durable, or when the write failed or cannot be made
// durable puts the recorded bytes back. Both answer false on failure.
bool BeginWrite(uint32_t handle);
bool EndWrite(uint32_t handle, bool written);

}  // namespace game::save_storage::keeper
