// Optional image enhancements, kept in enhancements.toml beside the program.
#pragma once

namespace enhancements {

struct Record {
  bool anti_aliasing = true;  // smooth (linear) scaling in the present pass
};

// The record, loaded from the file on first use.
const Record& Get();
void Load();
void Save();

}  // namespace enhancements
