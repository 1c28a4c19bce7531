#include "params/para_file_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace parafile {

ReadResult ReadParaFile(const std::string& path, uint16_t values[kValues]) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {ReadError::CannotOpen, 0};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {ReadError::CannotOpen, 0};
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return {ReadError::CannotOpen, 0};
  return ParseParaText(text.str(), values);
}

bool WriteParaFile(const std::string& path, const uint16_t values[kValues]) {
  // Same folder as the target, so the rename stays on one file system and replaces the old
  // file in one step.
  const std::string temp = path + ".orvex-tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << FormatParaText(values);
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
    out.close();
    if (out.fail()) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace parafile
