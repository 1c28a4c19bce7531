#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fileout {

namespace {

constexpr int kMaxLinks = 40;  // as the system's own limit on links followed (ELOOP)

// Injected sync failures (tests).
int g_failSyncs = 0;
int g_failSyncError = 0;

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path stands for after following its links; the last link may point to a file
// that does not exist yet. 0 or the errno that stops it.
int followLinks(const std::string& path, std::string* target) {
  std::string p = path;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      *target = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      *target = p;
      return 0;
    }
    std::vector<char> link(static_cast<size_t>(PATH_MAX) + 1);
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size() - 1);
    if (n < 0) return errno;
    const std::string to(link.data(), static_cast<size_t>(n));
    p = to.empty() || to[0] == '/' ? to : folderOf(p) + "/" + to;
  }
  return ELOOP;
}

// Writes all of `n` bytes; 0 or the errno.
int writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

}  // namespace

std::string ReasonOf(int error) { return std::strerror(error); }

std::string FitText(const std::string& before, const std::string& name, const std::string& after,
                    size_t limit) {
  const size_t fixed = before.size() + after.size();
  if (fixed + name.size() <= limit) return before + name + after;
  const size_t room = limit > fixed + 5 ? limit - fixed : 5;
  const size_t head = (room - 3) / 2;
  const size_t tail = room - 3 - head;
  return (before + name.substr(0, head) + "..." + name.substr(name.size() - tail) + after)
      .substr(0, limit);
}

OutputStream::~OutputStream() {
  if (m_fd >= 0) abandon();
}

bool OutputStream::fail(int error) {
  m_reason = ReasonOf(error);
  return false;
}

bool OutputStream::open(const std::string& path) {
  abandon();
  m_path = path;
  m_reason.clear();
  m_written = 0;
  m_published = false;
  m_regular = false;
  m_stdout = false;
  if (path.empty()) return fail(ENOENT);
  if (path == "-") {
    std::fflush(stdout);  // what stdio holds goes first
    m_fd = STDOUT_FILENO;
    m_stdout = true;
    m_published = true;
    return true;
  }
  if (const int e = followLinks(path, &m_target)) return fail(e);

  struct stat st;
  const bool exists = ::stat(m_target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    // Writing a picture onto a disk would destroy what the disk holds.
    if (S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) {
      m_reason = S_ISBLK(st.st_mode) ? "a block device is not written" : "a socket is not written";
      return false;
    }
    // A pipe without a reader would hold the tool up for ever: refused at once (ENXIO).
    const int fd = ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENXIO && S_ISFIFO(st.st_mode)) {
        m_reason = "no program reads the pipe";
        return false;
      }
      return fail(errno);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      const int e = errno;
      ::close(fd);
      return fail(e);
    }
    m_fd = fd;
    m_published = true;
    return true;
  }

  // A read-only file stays as it is, even where the folder would let the tool replace it.
  if (exists && ::access(m_target.c_str(), W_OK) != 0) return fail(errno);
  m_temp = folderOf(m_target) + "/." + nameOf(m_target) + ".XXXXXX";
  std::vector<char> name(m_temp.begin(), m_temp.end());
  name.push_back(0);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    m_temp.clear();
    return fail(errno);
  }
  m_temp = name.data();
  // The new file keeps the old one's permissions; a new file gets the usual ones.
  mode_t mode = 0666;
  if (exists) {
    mode = st.st_mode & 07777;
    // Only root may give the file back to its owner; anyone else owns what they write.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) mode &= ~static_cast<mode_t>(06000);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(m_temp.c_str());
    m_temp.clear();
    return fail(e);
  }
  m_fd = fd;
  m_regular = true;
  return true;
}

bool OutputStream::write(const void* data, size_t n) {
  if (m_fd < 0) return m_reason.empty() ? fail(EBADF) : false;
  if (const int e = writeAll(m_fd, static_cast<const char*>(data), n)) {
    // A file that took part of the piece is cut back to the whole pieces before it.
    if (m_regular && ::ftruncate(m_fd, static_cast<off_t>(m_written)) == 0)
      ::lseek(m_fd, static_cast<off_t>(m_written), SEEK_SET);
    return fail(e);
  }
  m_written += static_cast<long long>(n);
  return true;
}

bool OutputStream::sync() {
  if (m_fd < 0) return m_reason.empty() ? fail(EBADF) : false;
  if (!m_regular) return true;
  if (g_failSyncs > 0) {
    --g_failSyncs;
    return fail(g_failSyncError);
  }
  if (::fdatasync(m_fd) != 0) return fail(errno);
  return true;
}

void FailNextSyncsForTest(int count, int error) {
  g_failSyncs = count;
  g_failSyncError = error;
}

bool OutputStream::publish() {
  if (m_fd < 0) return false;
  if (m_published) return true;
  // The data reach the disk before the name does, so a crash leaves the old file or the new.
  if (::fsync(m_fd) != 0) return fail(errno);
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return fail(errno);
  m_temp.clear();
  m_published = true;
  return true;
}

bool OutputStream::close() {
  if (m_fd < 0) return m_reason.empty();
  if (m_stdout) {
    // Standard output stays open for the rest of the program; every write was checked.
    m_fd = -1;
    return true;
  }
  if (!m_published && !publish()) {
    abandon();
    return false;
  }
  int e = 0;
  if (m_regular && ::fsync(m_fd) != 0) e = errno;
  if (::close(m_fd) != 0 && e == 0) e = errno;
  m_fd = -1;
  return e == 0 ? true : fail(e);
}

void OutputStream::abandon() {
  if (m_fd >= 0 && !m_stdout) ::close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* reason) {
  OutputStream out;
  if (out.open(path) && out.write(bytes.data(), bytes.size()) && out.close()) return true;
  if (reason) *reason = out.reason();
  out.abandon();
  return false;
}

}  // namespace fileout
