/*
 * Reads a parameter file from disk within a size limit and hands its text to ParseParaText;
 * writing formats the values and passes the text to fileout::WriteWholeFile.
 */
#include "params/para_file_io.h"

#include <filesystem>
#include <fstream>

#include "platform/file_output.h"

namespace parafile {

ReadResult ReadParaFile(const std::string& path, uint16_t values[kValues]) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {ReadError::CannotOpen, 0};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {ReadError::CannotOpen, 0};
  // The size is checked before the file is opened, so an oversized file is refused without reading
  // a byte.
  if (size > static_cast<std::uintmax_t>(kMaxFileBytes)) return {ReadError::TooBig, 0};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {ReadError::CannotOpen, 0};
  // The file may have grown since it was measured: no more than the limit and one byte is read.
  std::string text(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  // Only bad() counts as a failure here; a short read sets eof and fail, which is expected, and
  // gcount gives the length read.
  if (file.bad()) return {ReadError::CannotOpen, 0};
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.size() > static_cast<size_t>(kMaxFileBytes)) return {ReadError::TooBig, 0};
  return ParseParaText(text, values);
}

bool WriteParaFile(const std::string& path, const uint16_t values[kValues], std::string* reason) {
  return fileout::WriteWholeFile(path, FormatParaText(values), reason);
}

}  // namespace parafile
