// Every file the tool writes (parameter files, pictures, chart exports, recordings, traffic
// logs) goes through here, so each target is treated alike:
//  - a regular file (or a new one) is written to a temporary file beside it and renamed over
//    it once complete: a failed write leaves the old file as it was and no part of a new one;
//  - a symbolic link is followed and the file it points to is replaced the same way, so the
//    link stays a link;
//  - a character device or a named pipe is written directly (nothing to rename); a pipe with
//    no reader, a block device, a folder or a socket is refused;
//  - "-" is standard output.
// Every write, flush and close is checked; a failure keeps the system's reason (strerror).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace fileout {

// Writes `bytes` as the whole content of `path`. False with `reason` set (the system's words,
// "No space left on device") on failure; the old content is then kept.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* reason);

// An output written piece by piece (a recording, a log). For a regular file the pieces go to
// a temporary file until publish() puts it in the place of the old one, so a stream that
// cannot even start leaves the old file alone; after that, readers following the file see
// each piece as it is written.
class OutputStream {
 public:
  OutputStream() = default;
  ~OutputStream();  // abandon() unless closed
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // False with reason() set when the target cannot be written at all.
  bool open(const std::string& path);
  // Writes all `n` bytes, or fails with reason(). On a regular file a failed write is cut
  // back to what the earlier writes left, so the file never ends in part of a piece.
  bool write(const void* data, size_t n);
  // Makes the temporary file the file at the path (a no-op for direct targets).
  bool publish();
  // Puts what was written on the disk (a no-op for direct targets). A disk that fills or
  // fails under the page cache takes the writes and says so only here (or at close); false
  // with reason().
  bool sync();
  // Publishes if not done yet, puts the data on disk and closes; false with reason().
  bool close();
  // Closes without publishing: an unpublished temporary file is removed, the old file kept.
  void abandon();

  bool isOpen() const { return m_fd >= 0; }
  bool isStandardOutput() const { return m_stdout; }
  // Bytes written so far (the whole pieces).
  long long written() const { return m_written; }
  const std::string& reason() const { return m_reason; }
  const std::string& path() const { return m_path; }

 private:
  bool fail(int error);
  int m_fd = -1;
  bool m_stdout = false;
  bool m_regular = false;   // written through a temporary file
  bool m_published = false;
  long long m_written = 0;
  std::string m_path;       // as the user gave it
  std::string m_target;     // the file replaced (a link's target)
  std::string m_temp;
  std::string m_reason;
};

// Tests: the next `count` syncs of any output fail with `error` while the writes still
// succeed, as on a disk that fills under the page cache.
void FailNextSyncsForTest(int count, int error);

// The system's reason for `error` (errno), as strerror gives it.
std::string ReasonOf(int error);
// `before` + `name` + `after`, the name shortened in its middle ("ab...yz") so that the whole
// fits in `limit` characters (the status line holds 72).
std::string FitText(const std::string& before, const std::string& name, const std::string& after,
                    size_t limit);

}  // namespace fileout
