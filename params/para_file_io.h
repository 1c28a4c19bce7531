// Reading and writing parameter files on disk, in the format of core/para_file_format.h.
#pragma once
#include <cstdint>
#include <string>

#include "core/para_file_format.h"

namespace parafile {

// Reads and parses a file; CannotOpen for a missing or unreadable one, TooBig (before a byte
// is read) for one larger than kMaxFileBytes.
ReadResult ReadParaFile(const std::string& path, uint16_t values[kValues]);
// Writes the file through platform/file_output.h: a regular file is replaced only once the
// whole text is on disk, a link's target is replaced, a device or pipe is written directly.
// False on failure with `reason` (the system's words); an existing file is then intact.
bool WriteParaFile(const std::string& path, const uint16_t values[kValues],
                   std::string* reason = nullptr);

}  // namespace parafile
