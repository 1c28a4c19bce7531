// A fresh folder per test and small file helpers for the parameter-file tests. Header only,
// so the tests of the widget-free core can use it without the tool.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh folder, removed afterwards; unique per process, so test cases may run side by side.
class TempDir {
 public:
  TempDir() {
    static int n = 0;
    m_path = std::filesystem::temp_directory_path() /
             ("orvex-parafile-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() { std::filesystem::remove_all(m_path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
// `count` lines holding `value`.
inline std::string Lines(int count, const char* value = "1") {
  std::string t;
  for (int i = 0; i < count; ++i) t += std::string(value) + "\n";
  return t;
}
