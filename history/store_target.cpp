/*
 * Checks a SQLite history path before use, creates the file without following a link, and picks
 * the default folder from the environment. When the file already exists, CreateSqliteFile hands
 * over to CheckSqlitePath, so both refuse the same things. Each failure is false with the reason
 * in error.
 */
#include "history/store_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace history {

bool CheckSqlitePath(const std::string& path, std::string* error) {
  const size_t slash = path.rfind('/');
  // The folder is everything before the last slash: "data/h.sqlite" gives "data", "/h.sqlite"
  // gives "/" and a bare "h.sqlite" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + ": the folder " + folder + " does not exist";
    return false;
  }
  // lstat, not stat, so a symbolic link at the path is seen as the link itself and refused below,
  // whatever it points to.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // created on first use
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  const char* what = S_ISLNK(st.st_mode)                      ? "a symbolic link"
                     : S_ISFIFO(st.st_mode)                   ? "a pipe"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISDIR(st.st_mode)                    ? "a folder"
                     : S_ISSOCK(st.st_mode)                   ? "a socket"
                     : nullptr;
  if (what) {
    *error = path + " is " + what + ", not a history file; give the path of a regular file";
    return false;
  }
  return true;
}

bool CreateSqliteFile(const std::string& path, std::string* error) {
  // With O_CREAT and O_EXCL nothing already at the path is opened or followed: any existing name,
  // a dangling link included, fails with EEXIST.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return CheckSqlitePath(path, error);  // a regular file already: fine
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  if (::close(fd) != 0) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string DefaultFolder() {
  if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
    // systemd lists one folder per StateDirectory= entry, separated by colons.
    const std::string all = state;
    return all.substr(0, all.find(':'));
  }
  // XDG_STATE_HOME counts only when absolute; a relative value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
    return std::string(xdg) + "/orvex-zevor";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/state/orvex-zevor";
}

std::string DefaultTarget() { return DefaultFolder() + "/history.sqlite"; }

}  // namespace history
