// Every output the tool writes, against every kind of target: a regular file, a symbolic
// link, a named pipe (read and unread), a character device (a pseudo-terminal and a device
// that is always full), a read-only folder and a full disk. Each row checks what the tool
// says (status line or exit status and standard error) and what the target is afterwards:
// old content kept on failure, a link still a link, a pipe still a pipe, no file left over.
// The window's outputs run in the tool against the virtual sensor; the command line's run
// the built program against a second one.
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/exit_status.h"
#include "monitor/live_stats.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/known_pages.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"
#include "tests/support/tool_process.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Regular, Symlink, Pipe, UnreadPipe, Terminal, FullDevice, ReadOnlyFolder, FullDisk };

const char* nameOf(Kind k) {
  switch (k) {
    case Kind::Regular: return "regular file";
    case Kind::Symlink: return "symbolic link";
    case Kind::Pipe: return "named pipe with a reader";
    case Kind::UnreadPipe: return "named pipe nobody reads";
    case Kind::Terminal: return "pseudo-terminal";
    case Kind::FullDevice: return "device that is always full";
    case Kind::ReadOnlyFolder: return "read-only folder";
    case Kind::FullDisk: return "full disk";
  }
  return "?";
}

const Kind kAllKinds[] = {Kind::Regular,    Kind::Symlink,    Kind::Pipe,
                          Kind::UnreadPipe, Kind::Terminal,   Kind::FullDevice,
                          Kind::ReadOnlyFolder, Kind::FullDisk};
const std::string kOld = "old content\n";

// A small file system of its own: `bytes` large, or read-only once `seal` is called. Only
// root may mount; elsewhere `mounted` stays false.
class SmallDisk {
 public:
  SmallDisk(const std::string& where, const char* size) : m_where(where) {
    fs::create_directories(where);
    const std::string options = std::string("size=") + size + ",mode=0777";
    mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) ::umount2(m_where.c_str(), MNT_DETACH);
  }
  bool seal() {
    return ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Fills the disk up to `leave` bytes (or to the last byte).
  void fill(size_t leave = 0) {
    const std::string filler = m_where + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    if (leave > 0) ::truncate(filler.c_str(), static_cast<off_t>(fs::file_size(filler) - leave));
  }
  bool mounted = false;

 private:
  std::string m_where;
};

// Reads what arrives on `fd` (a pipe's or a terminal's reading end) on a thread of its own,
// so the tool's writes never wait for room.
class Drain {
 public:
  explicit Drain(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
  ~Drain() { finish(); }
  // Stops after what is there now has been read; returns all that came.
  const std::string& finish() {
    if (m_thread.joinable()) {
      m_stop = true;
      m_thread.join();
      ::close(m_fd);
    }
    return m_got;
  }

 private:
  void run() {
    char buf[4096];
    for (;;) {
      pollfd p{m_fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, 20);
      if (ready > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
          m_got.append(buf, static_cast<size_t>(n));
          continue;
        }
      }
      if (m_stop) return;
      // A pipe whose writer has gone reports hang-up until the next writer comes.
      if (ready > 0 && !(p.revents & POLLIN)) ::usleep(5000);
    }
  }
  int m_fd;
  std::atomic<bool> m_stop{false};
  std::string m_got;
  std::thread m_thread;
};

// One target, made fresh for one row.
class Target {
 public:
  Target(Kind kind, const std::string& root) : kind(kind), m_folder(root) {
    fs::create_directories(root);
    switch (kind) {
      case Kind::Regular:
        path = root + "/out";
        WriteAll(path, kOld);
        m_names = {"out"};
        break;
      case Kind::Symlink:
        WriteAll(root + "/real", kOld);
        path = root + "/link";
        fs::create_symlink("real", path);
        m_names = {"real", "link"};
        break;
      case Kind::Pipe:
      case Kind::UnreadPipe:
        path = root + "/pipe";
        ::mkfifo(path.c_str(), 0644);
        m_names = {"pipe"};
        if (kind == Kind::Pipe) m_drain = std::make_unique<Drain>(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
        break;
      case Kind::Terminal: {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        path = ::ptsname(master);
        // Held open here, so that the line stays up between the tool's opens; raw, so the
        // bytes arrive as written.
        m_slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
        m_drain = std::make_unique<Drain>(master);
        break;
      }
      case Kind::FullDevice:
        // A node of its own: should the tool ever replace it, the system's own stays.
        path = root + "/full";
        m_names = {"full"};
        if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
          path = "/dev/full";
          m_folder.clear();
        }
        break;
      case Kind::ReadOnlyFolder:
        m_folder = root + "/ro";
        path = m_folder + "/out";
        m_names = {"out"};
        m_disk = std::make_unique<SmallDisk>(m_folder, "1m");
        WriteAll(path, kOld);
        if (m_disk->mounted ? !m_disk->seal() : ::geteuid() == 0) {
          skip = "cannot mount a read-only file system here";
        } else if (!m_disk->mounted) {
          ::chmod(m_folder.c_str(), 0555);
          reason = "Permission denied";
        }
        break;
      case Kind::FullDisk:
        m_folder = root + "/full-disk";
        path = m_folder + "/out";
        m_names = {"out", "filler"};
        m_disk = std::make_unique<SmallDisk>(m_folder, "64k");
        if (!m_disk->mounted) {
          skip = "cannot mount a small file system here";
          break;
        }
        WriteAll(path, kOld);
        m_disk->fill();
        break;
    }
    if (reason.empty()) reason = expectedReason();
  }
  ~Target() {
    if (m_slave >= 0) ::close(m_slave);
  }

  bool shouldWork() const {
    return kind == Kind::Regular || kind == Kind::Symlink || kind == Kind::Pipe ||
           kind == Kind::Terminal;
  }
  std::string name() const { return fs::path(path).filename().string(); }

  // The target after the tool is done: `written` is what a working output must begin with.
  void check(bool worked, const std::string& written) {
    EXPECT_EQ(worked, shouldWork());
    // Looked at before the reading end closes: a terminal goes with its master.
    const bool node = fs::is_fifo(fs::symlink_status(path)) ||
                      fs::is_character_file(fs::symlink_status(path));
    const std::string got = m_drain ? m_drain->finish() : std::string();
    if (shouldWork()) {
      const std::string content = kind == Kind::Regular   ? ReadAll(path)
                                  : kind == Kind::Symlink ? ReadAll(m_folder + "/real")
                                                          : got;
      EXPECT_FALSE(content.empty() || content == kOld) << "the output arrived";
    }
    switch (kind) {
      case Kind::Regular:
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(ReadAll(path).substr(0, written.size()), written);
        break;
      case Kind::Symlink:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path))) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(path), "real");
        EXPECT_EQ(ReadAll(m_folder + "/real").substr(0, written.size()), written);
        break;
      case Kind::Pipe:
      case Kind::Terminal:
        EXPECT_TRUE(node) << "still a pipe or a terminal";
        EXPECT_EQ(got.substr(0, written.size()), written);
        break;
      case Kind::UnreadPipe:
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path))) << "the pipe stays a pipe";
        break;
      case Kind::FullDevice:
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(path))) << "the device stays a device";
        break;
      case Kind::ReadOnlyFolder:
      case Kind::FullDisk:
        EXPECT_EQ(ReadAll(path), kOld) << "the old content is kept";
        break;
    }
    if (m_folder.empty() || m_names.empty()) return;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(m_folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, m_names) << "no temporary or empty file is left beside the target";
  }

  Kind kind;
  std::string path;
  std::string skip;    // why this machine cannot make the target
  std::string reason;  // the system's reason a failing row must name

 private:
  std::string expectedReason() const {
    switch (kind) {
      case Kind::UnreadPipe: return "no program reads the pipe";
      case Kind::FullDevice:
      case Kind::FullDisk: return "No space left on device";
      case Kind::ReadOnlyFolder: return "Read-only file system";
      default: return "";
    }
  }
  std::string m_folder;
  std::set<std::string> m_names;
  std::unique_ptr<SmallDisk> m_disk;
  std::unique_ptr<Drain> m_drain;
  int m_slave = -1;
};

// What one output run says: whether it worked, and the text that says so.
struct Said {
  bool worked = false;
  std::string text;
};

class OutputTargets : public KnownPagesFixture {
 protected:
  void SetUp() override {
    KnownPagesFixture::SetUp();
    ASSERT_EQ(startResult, 0);
    cliSensor = startCommandLineSensor(kRam0, kRam1);
    ASSERT_TRUE(cliSensor);
  }
  void TearDown() override {
    if (cliSensor) cliSensor->stop();
    KnownPagesFixture::TearDown();
  }

  // Runs `output` against every kind of target; `written` is how a good output begins.
  void everyTarget(const std::function<Said(const Target&)>& output, const std::string& written) {
    int row = 0;
    for (Kind kind : kAllKinds) {
      SCOPED_TRACE(nameOf(kind));
      Target target(kind, dir.file("row" + std::to_string(++row)));
      if (!target.skip.empty()) {
        std::printf("[ SKIPPED  ] %s: %s\n", nameOf(kind), target.skip.c_str());
        continue;
      }
      const Said said = output(target);
      if (!target.shouldWork()) {
        EXPECT_NE(said.text.find(target.reason), std::string::npos)
            << "the system's reason is named: " << said.text;
      }
      target.check(said.worked, written);
    }
  }

  // The save dialog's answers for an existing file: chosen, and overwriting agreed.
  static void chooseExisting(const std::string& path) {
    PushFileSelectAnswer(1, path);
    PushConfirmAnswer(1);
  }
  // The command line against the second sensor.
  ToolOutcome cli(QStringList args) const {
    args << "--port" << QString::fromStdString(cliSensor->slavePath());
    return RunToolProcess(args);
  }
  static Said fromExit(const ToolOutcome& o) {
    EXPECT_TRUE(o.status == kExitOk || o.status == kExitBadFile) << o.status << " " << o.err;
    return {o.status == kExitOk, o.err};
  }

  std::unique_ptr<sim::VirtualSensor> cliSensor;
  TempDir dir;
};

const std::string kParaFileStart = "       600\n";  // laser power of kRam0, ten wide

TEST_F(OutputTargets, SendToParameterFile) {
  Change(pHandle, PANEL_RBTFile, 1);
  everyTarget([](const Target& t) {
    chooseExisting(t.path);
    Click(pHandle, PANEL_BTNSend);
    const std::string status = StatusLine();
    if (!t.shouldWork()) {
      EXPECT_EQ(status.rfind("Error writing " + t.name() + ": ", 0), 0u) << status;
    }
    return Said{status == "Parameter file saved: " + t.name(), status};
  }, kParaFileStart);
}

TEST_F(OutputTargets, SaveGraph) {
  everyTarget([](const Target& t) {
    chooseExisting(t.path);
    Click(pHandle, PANEL_BTNSaveGraph);
    const std::string status = StatusLine();
    return Said{status == "Graph saved to " + t.name(), status};
  }, "\x89PNG");
}

TEST_F(OutputTargets, ExportChartCsv) {
  everyTarget([](const Target& t) {
    chooseExisting(t.path);
    Click(pHandle, PANEL_BTNExportStrip);
    const std::string status = StatusLine();
    return Said{status == "Strip chart saved to " + t.name(), status};
  }, "sample,time,seconds_before_newest,upper_px");
}

TEST_F(OutputTargets, Record) {
  everyTarget([](const Target& t) {
    chooseExisting(t.path);
    Change(pHandle, PANEL_TOGGBTN_Record, 1, EVENT_COMMIT);
    if (CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record) == 0) return Said{false, StatusLine()};
    RunLoopUntilCounted(static_cast<int>(LiveStats().count()) + 5);
    Change(pHandle, PANEL_TOGGBTN_Record, 0, EVENT_COMMIT);
    const std::string status = StatusLine();
    return Said{status.rfind("Recorded ", 0) == 0 && status.find(" rows to " + t.name()) !=
                                                        std::string::npos, status};
  }, "time,seconds,left_edge");
}

TEST_F(OutputTargets, GetTo) {
  everyTarget([this](const Target& t) {
    return fromExit(cli({"get", "--to", QString::fromStdString(t.path)}));
  }, kParaFileStart);
}

TEST_F(OutputTargets, TraceFile) {
  everyTarget([this](const Target& t) {
    return fromExit(cli({"info", "--trace", QString::fromStdString(t.path)}));
  }, "");
}

TEST_F(OutputTargets, MonitorCsv) {
  everyTarget([this](const Target& t) {
    return fromExit(cli({"monitor", "--count", "5", "--csv", QString::fromStdString(t.path)}));
  }, "time,seconds,left_edge");
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A disk that fills while the run loop records: the recording stops at that moment and says
// so, and the file ends on its last whole row. Guards the mended fault: the status line went
// on saying "Line Ok!" and the file ended in a cut line.
TEST_F(OutputTargets, RecordingOntoADiskThatFillsStopsAtOnceOnAWholeRow) {
  SmallDisk disk(dir.file("filling"), "64k");
  if (!disk.mounted) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  disk.fill(8192);
  const std::string path = dir.file("filling/run.csv");
  std::vector<std::string> texts;
  StatusTexts seen([&](const std::string& t) { texts.push_back(t); });
  PushFileSelectAnswer(2, path);
  Change(pHandle, PANEL_TOGGBTN_Record, 1, EVENT_COMMIT);
  ASSERT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record), 1) << StatusLine();

  // The run goes on; the recording must switch itself off long before 2000 rows fill 8 KiB.
  LoopDriver driver([&] {
    if (CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record) == 1 && LiveStats().count() < 2000)
      return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Record), 0) << "switched off by the failure";

  const std::string csv = ReadAll(path);
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv.back(), '\n') << "the file ends on a whole row";
  const std::vector<std::string> rows = linesOf(csv);
  const std::string failed = "Recording to run.csv failed after " +
                             std::to_string(rows.size() - 1) + " rows! (No space left on device)";
  EXPECT_NE(std::find(texts.begin(), texts.end(), failed), texts.end())
      << "said while the run went on: " << (texts.empty() ? "" : texts.back());
  for (const std::string& r : rows) EXPECT_EQ(std::count(r.begin(), r.end(), ','), 9) << r;
}

// The same for `monitor --csv` and `--trace`: exit status 5 at once, the reason on standard
// error, and each file ending on a whole line.
TEST_F(OutputTargets, MonitorOntoADiskThatFillsEndsWithStatus5OnAWholeLine) {
  SmallDisk disk(dir.file("filling"), "64k");
  if (!disk.mounted) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  struct Row {
    const char* name;
    const char* option;
    const char* said;
  } rows[] = {
      {"values", "--csv", "writing %s failed after "},
      {"traffic log", "--trace", "writing the traffic log %s failed: No space left on device"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(dir.file("filling/filler"));
    fs::remove(dir.file("filling/out"));
    disk.fill(8192);
    const std::string path = dir.file("filling/out");
    QStringList args{"monitor", r.option, QString::fromStdString(path)};
    if (std::string(r.option) == "--trace") args << "--csv" << "/dev/null";
    // No limit: only the full disk ends the run.
    const ToolOutcome o = cli(args);
    EXPECT_EQ(o.status, kExitBadFile) << o.err;
    char said[256];
    std::snprintf(said, sizeof said, r.said, path.c_str());
    EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
    const std::string text = ReadAll(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the file ends on a whole line";
  }
}

}  // namespace
