// The unit template orvex-zevor@.service: how an instance name becomes the sensor's device, and
// the unit as systemd reads it (systemd-analyze verify and its offline security rating).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "serve/service_options.h"
#include "serve/unit_instance.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kUnit = std::string(ORVEX_SOURCE_DIR) + "/serve/orvex-zevor@.service";
const std::string kGenerator = std::string(ORVEX_SOURCE_DIR) + "/serve/orvex-zevor-generator";
const std::string kByIdPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
// systemd-escape --path of kByIdPath, as a user gets it.
const std::string kByIdInstance =
    "dev-serial-by\\x2did-usb\\x2dFTDI_FT232R_USB_UART_A10K3XYZ\\x2dif00\\x2dport0";

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string output;  // standard output and error together
};

// Runs `args` (the program first) with `env` ("NAME=value ...", may be empty) in front.
Outcome run(const std::vector<std::string>& args, const std::string& env = "") {
  std::string command = env.empty() ? "" : "env " + env + " ";
  for (const std::string& a : args) command += quoted(a) + " ";
  Outcome r;
  FILE* pipe = ::popen((command + "2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

bool onPath(const std::string& program) {
  return run({"sh", "-c", "command -v " + program}).status == 0;
}

std::string device(const std::string& port) {
  std::string path = "(untouched)", error;
  return PortDevice(port, &path, &error) ? path : "error: " + error;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance names and --port values

struct PortCase {
  const char* behaviour;
  std::string port;
  std::string device;  // empty: refused
};

TEST(PortDeviceTest, MapsEachFormOfPortValueToItsDevice) {
  const PortCase cases[] = {
      {"a tty name lies under /dev", "ttyUSB0", "/dev/ttyUSB0"},
      {"a dash in a udev name stays a dash", "orvex-line3", "/dev/orvex-line3"},
      {"an escaped by-id path is unescaped", kByIdInstance, kByIdPath},
      {"an escaped plain device path", "dev-ttyS1", "/dev/ttyS1"},
      {"\\xNN in a name is its byte", "orvex\\x20line", "/dev/orvex line"},
      {"a path is kept as written", "/dev/serial/by-id/usb-x-if00", "/dev/serial/by-id/usb-x-if00"},
      {"a relative path is kept", "./pty0", "./pty0"},
      {"empty stays empty", "", ""},
      {"a backslash without x", "tty\\q0", ""},
      {"\\x with one hex digit", "tty\\x2", ""},
      {"\\x with a non-hex digit", "tty\\xg0", ""},
      {"a NUL byte", "tty\\x00", ""},
      {"dev- alone ends in a slash", "dev-", ""},
      {"a doubled dash is an empty part", "dev-serial--x", ""},
      {"a .. part climbs out of /dev", "dev-..-etc-shadow", ""},
      {"a name of ..", "..", ""},
      {"an escaped slash makes a .. part", "a\\x2f..", ""},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.behaviour);
    if (c.device.empty() && !c.port.empty()) {
      std::string path = "(untouched)", error;
      EXPECT_FALSE(PortDevice(c.port, &path, &error)) << path;
      EXPECT_EQ(path, "(untouched)");
      EXPECT_EQ(error.rfind("port: '" + c.port + "'", 0), 0u) << error;
    } else {
      EXPECT_EQ(device(c.port), c.device);
    }
  }
}

TEST(PortDeviceTest, BadInstanceIsRefusedWithAClearMessageOnTheCommandLine) {
  const ParsedCommandLine line = ParseServiceCommandLine({"--port", "dev-serial-by\\x2"});
  EXPECT_NE(line.error.find("--port: 'dev-serial-by\\x2' is not a device name"), std::string::npos)
      << line.error;
}

// The same names through systemd's own escaping, when its tool is here.
TEST(PortDeviceTest, AgreesWithSystemdEscape) {
  if (!onPath("systemd-escape")) GTEST_SKIP() << "systemd-escape is not installed";
  for (const std::string& path : {std::string("/dev/ttyUSB0"), kByIdPath,
                                 std::string("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"),
                                 std::string("/dev/orvex line 3")}) {
    SCOPED_TRACE(path);
    Outcome escaped = run({"systemd-escape", "--path", path});
    ASSERT_EQ(escaped.status, 0) << escaped.output;
    const std::string instance = escaped.output.substr(0, escaped.output.find('\n'));
    EXPECT_EQ(device(instance), path) << instance;
    Outcome back = run({"systemd-escape", "--unescape", "--path", instance});
    EXPECT_EQ(back.output, device(instance) + "\n");
  }
  EXPECT_EQ(run({"systemd-escape", "--path", kByIdPath}).output, kByIdInstance + "\n");
}

// ---------------------------------------------------------------------------------------------
// The unit file

namespace {

std::string unitText() {
  const std::string text = ReadAll(kUnit);
  EXPECT_FALSE(text.empty()) << kUnit;
  return text;
}

// The value of the first `key=` line of the unit.
std::string unitValue(const std::string& key) {
  std::istringstream in(unitText());
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// `text` with %i as the instance `instance` and %% as %; other specifiers are left as they are.
std::string expandInstance(const std::string& text, const std::string& instance) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'i' || text[i + 1] == '%')) {
      out += text[i + 1] == 'i' ? instance : "%";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// The fault this guards: %I turned the dash of orvex-line3 into a slash, so the documented
// instance looked for /dev/orvex/line3 and never started.
TEST(UnitFileTest, InstanceNamesAsUsersTypeThemReachTheirDevice) {
  const std::string exec = unitValue("ExecStart");
  ASSERT_FALSE(exec.empty());
  for (size_t at = exec.find('%'); at != std::string::npos; at = exec.find('%', at + 2))
    ASSERT_TRUE(at + 1 < exec.size() && (exec[at + 1] == 'i' || exec[at + 1] == '%'))
        << "expand the specifier at " << at << " here too: " << exec;
  const struct {
    std::string instance, device;
  } cases[] = {{"ttyUSB0", "/dev/ttyUSB0"},
               {"orvex-line3", "/dev/orvex-line3"},
               {kByIdInstance, kByIdPath}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    // systemd splits the line into words first and puts the instance in afterwards, so a
    // backslash of the instance reaches the service as it stands.
    std::istringstream words(exec);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(expandInstance(w, c.instance));
    ASSERT_GE(args.size(), 2u);
    args.erase(args.begin());
    const ParsedCommandLine line = ParseServiceCommandLine(args);
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.port, c.device);
    const std::string conf = "/etc/orvex-zevor/" + c.instance + ".conf";
    EXPECT_EQ(line.options.configFile, conf);
    EXPECT_EQ(expandInstance(unitValue("ConditionPathExists"), c.instance), conf);
  }
}

namespace {

// A copy of the unit beside a by-id instance's drop-in from the generator, the program pointing
// at the build, and the manual page where man finds it: what systemd-analyze needs to read the
// unit as it will be installed.
class InstalledUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("systemd-analyze"))
      GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd): the unit file "
                      "is not checked";
    std::string text = unitText();
    const std::string installed = "/usr/bin/orvex-zevord";
    const size_t at = text.find("ExecStart=" + installed + " ");
    ASSERT_NE(at, std::string::npos) << "ExecStart does not run " << installed;
    text.replace(at + 10, installed.size(), ORVEX_SERVICE_PROGRAM);
    m_units = m_dir.file("units");
    std::filesystem::create_directories(m_units);
    WriteAll(m_units + "/orvex-zevor@.service", text);

    const std::string etc = m_dir.file("etc");
    std::filesystem::create_directories(etc);
    WriteAll(etc + "/" + kByIdInstance + ".conf", "");
    WriteAll(etc + "/ttyUSB0.conf", "");
    const Outcome generated = run({kGenerator, m_units}, "ORVEX_ZEVOR_CONFDIR=" + quoted(etc));
    ASSERT_EQ(generated.status, 0) << generated.output;

    const std::string man8 = m_dir.file("man/man8");
    std::filesystem::create_directories(man8);
    std::filesystem::copy_file(std::string(ORVEX_SOURCE_DIR) + "/man/orvex-zevord.8",
                               man8 + "/orvex-zevord.8");
  }

  std::string unitFor(const std::string& instance) const {
    return m_units + "/orvex-zevor@" + instance + ".service";
  }
  Outcome analyze(const std::string& verb, const std::string& instance, const std::string& option) {
    return run({"systemd-analyze", verb, option, unitFor(instance)},
               "MANPATH=" + quoted(m_dir.file("man")));
  }

  TempDir m_dir;
  std::string m_units;
};

const std::string kInstances[] = {"ttyUSB0", "orvex-line3", kByIdInstance};

}  // namespace

TEST_F(InstalledUnit, GeneratorWritesDropInsForEscapedPathsOnly) {
  EXPECT_TRUE(std::filesystem::exists(unitFor(kByIdInstance) + ".d/50-device-path.conf"));
  EXPECT_FALSE(std::filesystem::exists(unitFor("ttyUSB0") + ".d"));
}

TEST_F(InstalledUnit, VerifiesCleanForEveryFormOfInstance) {
  for (const std::string& instance : kInstances) {
    SCOPED_TRACE(instance);
    const Outcome r = analyze("verify", instance, "--man=yes");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
  }
}

TEST_F(InstalledUnit, RatesAtMostFourAndReachesOnlyItsOwnDevice) {
  const struct {
    std::string instance, device;
  } cases[] = {{"ttyUSB0", "/dev/ttyUSB0"},
               {"orvex-line3", "/dev/orvex-line3"},
               {kByIdInstance, kByIdPath}};
  const std::regex overall("Overall exposure level for [^:]*: ([0-9]+\\.[0-9]+)");
  const std::regex devices("DeviceAllow=[^\n]*devices: ([^\n]*?) +[0-9.]*\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    const Outcome r = analyze("security", c.instance, "--offline=true");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, overall)) << r.output;
    EXPECT_LE(std::stod(m[1]), 4.0) << r.output;
    ASSERT_TRUE(std::regex_search(r.output, m, devices)) << r.output;
    // The clock device comes with ProtectClock= (read only); no class of ttys, no other port.
    std::istringstream allowed(m[1].str());
    std::vector<std::string> entries;
    for (std::string e; allowed >> e;) entries.push_back(e);
    EXPECT_EQ(entries, (std::vector<std::string>{"char-rtc:r", c.device + ":rw"}));
  }
}
