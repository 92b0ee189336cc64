// Optional image enhancements, kept in enhancements.toml beside the program.
#pragma once

#include <filesystem>
#include <string>

namespace enhancements {

struct Record {
  bool anti_aliasing = true;  // smooth (linear) scaling in the present pass
};

// The record, loaded from the file on first use.
const Record& Get();
// The same record, for the settings menu to change before it saves.
Record& Edit();
void Load();
void Save();

// enhancements.toml beside the program.
std::filesystem::path Path();
// A missing or broken file, or a key of another type, gives the defaults.
void LoadFrom(const std::filesystem::path& path);
// Two lines, whatever the file held; false (with an error line) when the
// file cannot be written.
bool SaveTo(const std::filesystem::path& path);
// What SaveTo writes.
std::string Text();

}  // namespace enhancements
