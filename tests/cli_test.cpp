// The sub-commands as a script runs them: the built program as a child process, without a
// display, talking to the virtual sensor through a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "core/para_file_format.h"
#include "sim/virtual_sensor.h"
#include "tests/support/broker_option_cases.h"
#include "tests/support/tool_process.h"

namespace {

using Outcome = ToolOutcome;

QProcessEnvironment noDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  return env;
}

void startTool(QProcess& p, const QStringList& args) {
  p.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"));
  p.setArguments(args);
  p.setProcessEnvironment(noDisplay());
  p.start();
  ASSERT_TRUE(p.waitForStarted(10000));
}

Outcome finish(QProcess& p) { return FinishToolProcess(p); }

Outcome runTool(const QStringList& args) {
  QProcess p;
  startTool(p, args);
  return finish(p);
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  return out;
}

constexpr uint16_t kPage0[15] = {480, 300, 1, 2, 10, 1000, 512, 40, 64, 1, 0, 0, 1, 2, 0};
constexpr uint16_t kPage1[15] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 2048, 0, 30100, 0};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options o;
    o.paced = false;
    sensor = std::make_unique<sim::VirtualSensor>(o);
    ASSERT_TRUE(sensor->start());
    sensor->setRamPage(0, kPage0);
    sensor->setRamPage(1, kPage1);
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { sensor->stop(); }

  QStringList withPort(QStringList args) const {
    args << QStringLiteral("--port") << QString::fromStdString(sensor->slavePath());
    return args;
  }
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  QString qpath(const char* name) const { return dir.filePath(name); }
  void writeFile(const char* name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }
  std::string fileOf(const uint16_t* p0, const uint16_t* p1) const {
    uint16_t values[30];
    std::copy(p0, p0 + 15, values);
    std::copy(p1, p1 + 15, values + 15);
    return parafile::FormatParaText(values);
  }

  std::unique_ptr<sim::VirtualSensor> sensor;
  QTemporaryDir dir;
};

TEST_F(CliTest, InfoShowsTheIdentityAsTextAndAsJson) {
  const Outcome text = runTool(withPort({"info"}));
  ASSERT_EQ(text.status, kExitOk) << text.err;
  EXPECT_NE(text.out.find("ORVEX virtual sensor V2.20"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(sensor->slavePath()), std::string::npos);

  const Outcome json = runTool(withPort({"info", "--json"}));
  ASSERT_EQ(json.status, kExitOk) << json.err;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(o["firmware"].toString(), "ORVEX virtual sensor V2.20");
  EXPECT_EQ(o["ccd_type"].toInt(), 1);
  EXPECT_EQ(o["ccd_resolution"].toInt(), 350);
  EXPECT_EQ(o["board"].toInt(), 100);
  // An analog board multiplies the end of the pixel window by 8.
  EXPECT_EQ(o["pixel_range"].toArray(), (QJsonArray{1, 8192}));
}

TEST_F(CliTest, GetWritesBothPagesOfTheChosenMemory) {
  sensor->setEepromPage(0, kPage1);
  sensor->setEepromPage(1, kPage0);
  struct Row { const char* name; const char* from; std::string expected; } rows[] = {
      {"ram", "ram", fileOf(kPage0, kPage1)},
      {"eeprom", "eeprom", fileOf(kPage1, kPage0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = runTool(withPort({"get", "--from", r.from, "--to", qpath(r.name)}));
    ASSERT_EQ(o.status, kExitOk) << o.err;
    EXPECT_EQ(readText(path(r.name)), r.expected);
  }
}

// Both pages of another set that the panels' checks keep as it is.
constexpr uint16_t kOther0[15] = {700, 45, 0, 1, 20, 900, 600, 55, 100, 2, 3, 1, 0, 1, 1};
constexpr uint16_t kOther1[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1000, 0, 29900, 0};

TEST_F(CliTest, SendWritesTheFileAndVerifiesByReadingBack) {
  writeFile("new.dat", fileOf(kOther0, kOther1));
  sensor->clearReceived();
  const Outcome o = runTool(withPort({"send", qpath("new.dat"), "--to", "eeprom"}));
  ASSERT_EQ(o.status, kExitOk) << o.err;
  EXPECT_NE(o.out.find("EEPROM: parameters written and verified!"), std::string::npos);
  uint16_t page[15];
  sensor->eepromPage(0, page);
  EXPECT_TRUE(std::equal(page, page + 15, kOther0));
  sensor->eepromPage(1, page);
  EXPECT_TRUE(std::equal(page, page + 15, kOther1));
  EXPECT_EQ(o.err, "") << "nothing was brought into range";
  // Two writes, then two read-backs from the same memory.
  std::vector<int> orders;
  for (const auto& f : sensor->receivedFrames())
    if (f.order >= 1 && f.order <= 4) orders.push_back(f.order * 10 + f.sub);
  EXPECT_EQ(orders, (std::vector<int>{30, 31, 40, 41}));
}

TEST_F(CliTest, SendThatTheSensorDoesNotKeepIsNotVerified) {
  writeFile("new.dat", fileOf(kOther0, kOther1));
  sensor->setFault(sim::Fault::LostWrites);
  const Outcome o = runTool(withPort({"send", qpath("new.dat")}));
  EXPECT_EQ(o.status, kExitNotVerified);
  EXPECT_NE(o.err.find("not verified"), std::string::npos) << o.err;
}

TEST_F(CliTest, CompareNamesEachDifferingWord) {
  writeFile("same.dat", fileOf(kPage0, kPage1));
  const Outcome same = runTool(withPort({"compare", qpath("same.dat")}));
  EXPECT_EQ(same.status, kExitOk) << same.err;

  uint16_t p0[15], p1[15];
  std::copy(kPage0, kPage0 + 15, p0);
  std::copy(kPage1, kPage1 + 15, p1);
  p0[6] = 600;    // word 9, the set point
  p0[7] = 55;     // word 10, the tolerance
  p1[12] = 1;     // high half of the slope
  writeFile("other.dat", fileOf(p0, p1));
  const Outcome other = runTool(withPort({"compare", qpath("other.dat")}));
  EXPECT_EQ(other.status, kExitDifferent) << other.err;
  const auto out = lines(other.out);
  ASSERT_EQ(out.size(), 4u) << other.out;
  EXPECT_NE(out[1].find("word 9 set point: 600 -> 512"), std::string::npos) << out[1];
  EXPECT_NE(out[2].find("word 10 tolerance: 55 -> 40"), std::string::npos) << out[2];
  EXPECT_NE(out[3].find("words 30-31 slope: 67584"), std::string::npos) << out[3];
}

TEST_F(CliTest, MonitorWritesOneCsvLinePerReply) {
  const Outcome o = runTool(withPort({"monitor", "--count", "5", "--csv", "-"}));
  ASSERT_EQ(o.status, kExitOk) << o.err;
  const auto out = lines(o.out);
  ASSERT_EQ(out.size(), 6u) << o.out;
  EXPECT_EQ(out[0],
            "time,seconds,left_edge,right_edge,edges,measured,micrometres,set_point,tolerance,"
            "in_tolerance");
  double lastSeconds = -1;
  for (size_t i = 1; i < out.size(); ++i) {
    const auto f = fields(out[i]);
    ASSERT_EQ(f.size(), 10u) << out[i];
    EXPECT_EQ(f[0].size(), 24u) << "ISO 8601 with milliseconds: " << f[0];
    const double seconds = std::stod(f[1]);
    EXPECT_GE(seconds, lastSeconds);
    lastSeconds = seconds;
    // The sensor reports the set point and tolerance in force with every reply.
    EXPECT_EQ(f[7], "512");
    EXPECT_EQ(f[8], "40");
    const long off = std::labs(std::stol(f[5]) - 512);
    EXPECT_EQ(f[9], off <= 40 ? "1" : "0") << out[i];
  }
}

// Ctrl+C, a kill and a closed terminal or session all end the monitor the same way: the last
// line whole, status 0.
TEST_F(CliTest, MonitorEndsCleanlyOnCtrlCTerminationAndHangUp) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    QFile::remove(qpath("live.csv"));
    QProcess p;
    startTool(p, withPort({"monitor", "--csv", qpath("live.csv")}));
    // Lines are flushed as they come: wait for a few, then signal.
    const double deadline = 30000;
    QElapsedTimer t;
    t.start();
    while (lines(readText(path("live.csv"))).size() < 4 && t.elapsed() < deadline)
      p.waitForReadyRead(20);
    ::kill(static_cast<pid_t>(p.processId()), signal);
    const Outcome o = finish(p);
    EXPECT_EQ(o.status, kExitOk) << o.err;
    const std::string csv = readText(path("live.csv"));
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n') << "no half line at the end";
    EXPECT_GE(lines(csv).size(), 4u);
  }
}

TEST_F(CliTest, TraceLogsTheConversationInBothDirections) {
  const Outcome o = runTool(withPort({"info", "--trace", qpath("trace.log")}));
  ASSERT_EQ(o.status, kExitOk) << o.err;
  std::vector<std::string> seen;
  for (const std::string& l : lines(readText(path("trace.log")))) {
    std::istringstream in(l);
    std::string time, dir, order;
    in >> time >> dir >> order;
    seen.push_back(dir + " " + order);
  }
  // The window's start-up conversation; the first page keeps the stored threshold curve off.
  EXPECT_EQ(seen, (std::vector<std::string>{"TX LineCheck", "RX LineCheck", "TX Hardware",
                                            "RX Hardware", "TX ReadRamPage", "RX ReadRamPage",
                                            "TX ReadRamPage", "RX ReadRamPage", "TX Firmware",
                                            "RX Firmware"}));
}

// Exit statuses a script can tell apart, each with its message on standard error.
TEST_F(CliTest, ExitStatusesTellTheFailureApart) {
  writeFile("short.dat", "1\n2\n3\n");
  writeFile("text.dat", std::string(fileOf(kPage0, kPage1)).replace(0, 10, "     hello"));
  const QString port = QString::fromStdString(sensor->slavePath());
  struct Row {
    const char* name;
    QStringList args;
    int status;
    const char* message;
  } rows[] = {
      {"unknown option", {"info", "--colour"}, kExitUsage, "unknown option"},
      // Guards the mistyped command that used to start the window and abort without a display.
      {"mistyped command", {"inf", "--simulate"}, kExitUsage, "unknown command 'inf'"},
      {"seconds with count", {"monitor", "--seconds", "2", "--count", "3"}, kExitUsage,
       "exclude each other"},
      {"memory that does not exist", {"get", "--from", "flash", "--to", "x"}, kExitUsage,
       "ram or eeprom"},
      {"get without a file", {"get"}, kExitUsage, "--to FILE"},
      {"no such port", {"info", "--port", "/dev/orvex-no-such-port"}, kExitNoSensor,
       "cannot open"},
      {"file with too few numbers", {"send", qpath("short.dat"), "--port", port}, kExitBadFile,
       "fewer than 30"},
      {"file with a word in it", {"compare", qpath("text.dat"), "--port", port}, kExitBadFile,
       "line 1 is not a number"},
      {"missing file", {"send", qpath("none.dat"), "--port", port}, kExitBadFile, "cannot open"},
      {"log that cannot be written", {"info", "--trace", qpath("no/dir/t.log"), "--port", port},
       kExitBadFile, "traffic log"},
      {"broker address without a topic prefix", {"monitor", "--mqtt", "mqtt://127.0.0.1:1883"},
       kExitUsage, "topic prefix"},
      {"broker options without a broker", {"monitor", "--mqtt-user", "line3"}, kExitUsage,
       "need --mqtt URL"},
      {"discovery without a broker", {"monitor", "--ha-discovery"}, kExitUsage,
       "need --mqtt URL"},
      {"discovery for a command that publishes nothing", {"info", "--ha-discovery"}, kExitUsage,
       "unknown option '--ha-discovery'"},
      {"sensor id that is no topic level",
       {"monitor", "--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-id", "a/b"}, kExitUsage,
       "--mqtt-id"},
      {"password in the broker address",
       {"monitor", "--mqtt", "mqtt://op:hunter2@127.0.0.1/plant"}, kExitUsage,
       "--mqtt: a user name or password does not belong in the broker address"},
      {"empty broker address", {"monitor", "--mqtt="}, kExitUsage, "--mqtt needs a broker address"},
      {"password given to a command that takes none", {"info", "--mqtt-password=hunter2"},
       kExitUsage, "unknown option '--mqtt-password'"},
      {"CA file that cannot be read",
       {"monitor", "--port", port, "--mqtt", "mqtts://127.0.0.1:1/plant", "--mqtt-ca",
        qpath("none.crt")},
       kExitUsage, "cannot read the CA file"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = runTool(r.args);
    EXPECT_EQ(o.status, r.status) << o.err;
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("hunter2"), std::string::npos) << "a password was printed: " << o.err;
  }
}

// A line that names no command, an unknown option or an empty port is refused before Qt is
// started: status 2 and one line saying why, whether a display is there or not.
TEST_F(CliTest, AWrongLineIsAUsageErrorWithOrWithoutADisplay) {
  struct Row {
    const char* name;
    QStringList args;
    const char* message;
  } rows[] = {
      {"a misspelt command", {"infoo"}, "unknown command 'infoo'"},
      {"a command in capitals", {"INFO", "--port", "/dev/null"}, "unknown command 'INFO'"},
      {"an unknown option for the window", {"--bogus"}, "unknown option '--bogus'"},
      {"one of Qt's options, then an unknown one", {"-style", "Fusion", "--bogus"},
       "unknown option '--bogus'"},
      {"an empty port for the window", {"--port", ""}, "--port needs a device name"},
      {"an empty port with '='", {"--port="}, "--port needs a device name"},
      {"an empty port for a command", {"get", "--to", "x.dat", "--port", ""},
       "--port needs a device name"},
      {"an empty port before the file", {"send", "--port", "", "x.dat"},
       "--port needs a device name"},
  };
  for (const char* platform : {"", "xcb"}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + ", QT_QPA_PLATFORM=" + platform);
      QProcess p;
      QProcessEnvironment env = noDisplay();
      if (*platform) env.insert("QT_QPA_PLATFORM", platform);
      p.setProcessEnvironment(env);
      p.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"));
      p.setArguments(r.args);
      p.start();
      ASSERT_TRUE(p.waitForStarted(10000));
      const Outcome o = finish(p);
      EXPECT_EQ(o.status, kExitUsage) << o.err;
      EXPECT_EQ(lines(o.err).size(), 1u) << o.err;
      EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    }
  }
  // Qt's own options are still the window's: taken, not refused.
  const Outcome o = runTool({"-style", "Fusion", "-reverse", "-platform", "xcb", "--version"});
  EXPECT_EQ(o.status, kExitOk) << o.err;
  EXPECT_EQ(o.out, "ORVEX-Zevor Version 3.0\n");
}

TEST_F(CliTest, SilentSensorIsNoSensor) {
  sensor->setFault(sim::Fault::Silent);
  const Outcome o = runTool(withPort({"get", "--to", qpath("x.dat")}));
  EXPECT_EQ(o.status, kExitNoSensor);
  EXPECT_NE(o.err.find("no sensor answers"), std::string::npos) << o.err;
  EXPECT_FALSE(QFile::exists(qpath("x.dat")));
}

// The sub-commands as `orvex-zevor --help` lists them: the first word of each line below
// "Commands", up to a blank line.
std::vector<std::string> listedCommands(const std::string& help) {
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string& line : lines(help)) {
    if (line.rfind("Commands", 0) == 0) inList = true;
    else if (inList && line.empty()) break;
    else if (inList) names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// Every command the overview lists runs (its help at least), and a word it does not list is
// refused: the overview, the dispatch and the check of the first word come from one table.
TEST_F(CliTest, EachCommandTheHelpListsHasItsHelp) {
  const Outcome help = runTool({"--help"});
  ASSERT_EQ(help.status, kExitOk) << help.err;
  const std::vector<std::string> commands = listedCommands(help.out);
  EXPECT_GE(commands.size(), 5u) << help.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const Outcome o = runTool({QString::fromStdString(command), "--help"});
    EXPECT_EQ(o.status, kExitOk);
    EXPECT_EQ(o.out.rfind("Usage: orvex-zevor " + command + " ", 0), 0u) << o.out;
  }
  const Outcome wrong = runTool({"nosuchcommand"});
  EXPECT_EQ(wrong.status, kExitUsage);
  for (const std::string& command : commands)
    EXPECT_NE(wrong.err.find(command), std::string::npos) << wrong.err;
}

// `monitor` reads the broker's options by the one rule every door shares: a refused value is
// status 2 with the rule's message before any port is opened, a taken one lands in its field.
TEST_F(CliTest, MonitorTakesTheBrokerOptionsByTheSharedRule) {
  for (const BrokerOptionCase& c : BrokerOptionCases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"monitor", std::string("--") + c.key, c.value};
    if (std::string(c.key) != "mqtt") args.insert(args.end(), {"--mqtt", kCaseBrokerUrl});
    const cli::Options parsed = cli::Parse(args);
    if (!*c.message) {
      EXPECT_EQ(parsed.error, "");
      continue;
    }
    QStringList line;
    for (const std::string& a : args) line << QString::fromStdString(a);
    const Outcome o = runTool(line);
    EXPECT_EQ(o.status, kExitUsage) << o.err;
    EXPECT_NE(o.err.find(std::string("--") + c.key + ": "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(kCasePassword), std::string::npos) << o.err;
  }
}

}  // namespace

// Guards the mended fault: the window without a display ended in Qt's abort. Started as a
// script starts it, with no display and no platform named, it says so in one line and exits
// with status 1; a sub-command still runs without one.
TEST_F(CliTest, TheWindowWithoutADisplayExitsWithStatus1AndOneLine) {
  const ToolOutcome window = RunToolProcess({"--port", QString::fromStdString(sensor->slavePath())});
  EXPECT_EQ(window.status, 1) << window.err;
  EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
  EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;
  EXPECT_NE(window.err.find("DISPLAY"), std::string::npos) << window.err;
}
