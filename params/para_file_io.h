// Reading and writing parameter files on disk, in the format of core/para_file_format.h.
#pragma once
#include <cstdint>
#include <string>

#include "core/para_file_format.h"

namespace parafile {

// Reads and parses a file; CannotOpen for a missing or unreadable one.
ReadResult ReadParaFile(const std::string& path, uint16_t values[kValues]);
// Writes the file through a temporary file in the same folder, renamed over the old one
// only when the whole text is on disk: a failed write leaves an existing file intact.
// False on failure.
bool WriteParaFile(const std::string& path, const uint16_t values[kValues]);

}  // namespace parafile
